"""zenstudy plan: run folders, ini overrides, inputs, and the study files it rejects."""

import json
import tempfile
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from .helpers import SOURCE, TINY, tree_digest, write_study, zenstudy

TWO_ROUTERS = SOURCE / "examples" / "building" / "persons.xml"

STUDY = f"""
name = "two-by-three"
scenario = "{TINY}"
seeds = 3
first_seed = 11

[common]
tmax = 20

[[variant]]
name = "slow"
exitCrossingStrategy = 2
v0.mu = 0.8
force_wall = {{ nu = 0.5 }}

[[variant]]
name = "global"
router = "global_shortest"
traffic = "{TINY / 'traffic.xml'}"
solver = "verlet"
"""


class PlanTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = Path(self.tmp.name)
        self.before = tree_digest(TINY)

    def tearDown(self):
        self.tmp.cleanup()

    def plan(self, text=STUDY, name="study.toml", folder="two-by-three"):
        """Plans a study file; returns the result and the study folder it should write."""
        study = write_study(self.dir, text, name)
        return zenstudy("plan", study), self.dir / folder

    def test_folders_overrides_and_untouched_scenario(self):
        done, out = self.plan()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(tree_digest(TINY), self.before, "the base scenario changed")
        runs = [f"{v}/seed-{s}" for v in ("slow", "global") for s in (11, 12, 13)]
        self.assertEqual((out / "jobs.txt").read_text().splitlines(), runs)
        self.assertEqual(sorted(str(p.relative_to(out / "runs")) for p in (out / "runs").glob("*/*")), sorted(runs))

        for run in runs:
            folder = out / "runs" / run
            root = ET.parse(folder / "ini.xml").getroot()
            self.assertEqual(root.findtext("seed"), run.split("-")[-1])
            self.assertIsNone(root.find("logfile"), "the log must go to the run's own log")
            self.assertEqual(root.find("trajectories/file").get("location"), "trajectories.xml")
            self.assertEqual(root.findtext("parameters/tmax"), "20")
            # Every file the ini names resolves from the run folder, and none is an original.
            for key in ("geometry", "person", "routing", "traffic"):
                name = root.findtext(key)
                if name is None:
                    continue
                target = (folder / name).resolve()
                self.assertTrue(target.is_file(), f"{run}: {key} {name}")
                self.assertTrue(target.is_relative_to(out / "inputs"), f"{run}: {key} {name}")

        slow = ET.parse(out / "runs/slow/seed-12/ini.xml").getroot().find("parameters")
        self.assertEqual(slow.findtext("exitCrossingStrategy"), "2")
        self.assertEqual((slow.find("v0").get("mu"), slow.find("v0").get("sigma")), ("0.8", "0.26"))
        self.assertEqual(slow.find("force_wall").attrib,
                         {"nu": "0.5", "dist_max": "3", "disteff_max": "2", "interpolation_width": "0.1"})
        self.assertEqual(slow.findtext("solver"), "euler")
        self.assertEqual((out / "inputs/slow/persons.xml").read_bytes(), (TINY / "persons.xml").read_bytes())

        glob = ET.parse(out / "runs/global/seed-11/ini.xml").getroot()
        self.assertEqual(glob.findtext("parameters/solver"), "verlet")
        self.assertEqual(glob.findtext("parameters/exitCrossingStrategy"), "3")
        self.assertEqual(glob.findtext("traffic"), "../../../inputs/global/traffic.xml")
        self.assertIsNone(ET.parse(out / "runs/slow/seed-11/ini.xml").getroot().find("traffic"))
        persons = ET.parse(out / "inputs/global/persons.xml").getroot()
        self.assertEqual([r.attrib for r in persons.iter("router")], [{"id": "1", "method": "global_shortest"}])

    def test_replan_keeps_results_and_refuses_changed_inputs(self):
        done, out = self.plan()
        self.assertEqual(done.returncode, 0, done.stderr)
        marker = out / "runs/slow/seed-11/status.json"
        marker.write_text('{"exit": 0}\n')
        again, _ = self.plan()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertTrue(marker.exists(), "an unchanged run lost its results")
        changed, _ = self.plan(STUDY.replace("v0.mu = 0.8", "v0.mu = 0.9"))
        self.assertEqual(changed.returncode, 1)
        self.assertIn("slow/seed-11", changed.stderr)
        self.assertIn("other inputs", changed.stderr)
        self.assertEqual(ET.parse(out / "runs/slow/seed-11/ini.xml").getroot().find("parameters/v0").get("mu"), "0.8")

    def test_routers_by_id(self):
        text = (f'scenario = "{TINY}"\nseeds = 1\n[[variant]]\nname = "r"\nperson = "{TWO_ROUTERS}"\n'
                'routers = { 2 = "dummy", 3 = "quickest" }\n')
        done, out = self.plan(text, folder="study")
        self.assertEqual(done.returncode, 0, done.stderr)
        persons = ET.parse(out / "inputs/r/persons.xml").getroot()
        self.assertEqual([(r.get("id"), r.get("method")) for r in persons.findall("routers/router")],
                         [("1", "local_shortest"), ("2", "dummy"), ("3", "quickest")])
        self.assertEqual(persons.find("groups/dist/members").text, "21,22,23,24,25")

    def test_command_line_errors(self):
        study = write_study(self.dir, f'scenario = "{TINY}"\nseeds = 1\n')
        cases = {
            "no command": ((), "required: COMMAND"),
            "unknown command": (("simulate", study), "invalid choice"),
            "zero jobs": (("run", "-j", "0", study), "must be at least 1"),
            "run outside the job list": (("task", "--zensim", "zensim", self.dir, "../../etc/seed-1"), "not a run"),
            "unknown simulator": (("run", "--zensim", self.dir / "none", study), "not an executable file"),
        }
        for label, (args, message) in cases.items():
            with self.subTest(label):
                done = zenstudy(*args)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("ERROR: ", done.stderr)
                self.assertIn(message, done.stderr)

    def test_json_study_file(self):
        study = {"scenario": str(TINY), "seeds": [5, 9], "variant": [{"name": "fast", "v0": {"mu": 1.5}}]}
        done, out = self.plan(json.dumps(study), "fast.json", "fast")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual((out / "jobs.txt").read_text(), "fast/seed-5\nfast/seed-9\n")

    def test_rejected_study_files(self):
        base = f'scenario = "{TINY}"\nseeds = 2\n'
        cases = {
            "unknown top-level key": (base + "sedes = 3\n", "unknown key 'sedes'"),
            "unknown variant key": (base + '[[variant]]\nname = "a"\nexitStrategy = 2\n', "unknown key 'exitStrategy'"),
            "unknown attribute": (base + '[[variant]]\nname = "a"\nv0.median = 1\n', "unknown attribute 'median'"),
            "missing scenario": ('scenario = "nowhere"\nseeds = 2\n', "does not exist"),
            "scenario without ini": (f'scenario = "{TINY.parent}"\nseeds = 2\n', "has no ini.xml"),
            "no scenario key": ("seeds = 2\n", "'scenario' is missing"),
            "no seeds": (f'scenario = "{TINY}"\n', "'seeds' is missing"),
            "zero seeds": (f'scenario = "{TINY}"\nseeds = 0\n', "must be from 1 to 10000"),
            "too many seeds": (f'scenario = "{TINY}"\nseeds = 100000000\n', "must be from 1 to 10000"),
            "negative fps": (base + '[common]\nfps = -1\n', "'fps': -1 is out of range: it has to be above 0"),
            "zero tmax": (base + '[common]\ntmax = 0\n', "'tmax': 0 is out of range"),
            "exit strategy 5": (base + '[common]\nexitCrossingStrategy = 5\n', "it has to be at least 1 and at most 4"),
            "nu above 1": (base + '[common]\nforce_ped.nu = 1.5\n', "'force_ped'.nu: 1.5 is out of range"),
            "negative sigma": (base + '[common]\nv0.sigma = -0.1\n', "'v0'.sigma: -0.1 is out of range"),
            "not a geometry file": (base + '[[variant]]\nname = "a"\ngeometry = "/etc/passwd"\n', "cannot be read"),
            "persons file as geometry": (base + f'[[variant]]\nname = "a"\ngeometry = "{TINY}/persons.xml"\n',
                                         "has the root element <persons>, not <geometry>"),
            "variant name with slash": (base + '[[variant]]\nname = "../up"\n', "must be 1 to 64"),
            "variant name with blank": (base + '[[variant]]\nname = "a b"\n', "must be 1 to 64"),
            "two variants of one name": (base + '[[variant]]\nname = "a"\n[[variant]]\nname = "a"\n', "two variants"),
            "one method for two routers": (base + f'[[variant]]\nname = "a"\nperson = "{TWO_ROUTERS}"\n'
                                           'router = "dummy"\n', "lists 2 routers"),
            "wrong router": (base + '[[variant]]\nname = "a"\nrouter = "fastest"\n', "unknown router method"),
            "missing override file": (base + '[[variant]]\nname = "a"\ngeometry = "no.xml"\n', "does not exist"),
            "text for a number": (base + '[[variant]]\nname = "a"\ntmax = "100"\n', "expected a number"),
            "broken toml": (base + "[[variant]\n", "study file"),
            "output over the scenario": (base + f'output = "{TINY.parent}"\n', "would hold the base scenario"),
        }
        for label, (text, message) in cases.items():
            with self.subTest(label):
                done, out = self.plan(text, folder="study")
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertTrue(done.stderr.startswith("ERROR: "), done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(out.exists(), "a rejected study wrote a study folder")
        self.assertEqual(tree_digest(TINY), self.before)


    def test_version(self):
        done = zenstudy("--version")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^zenstudy \d+\.\d+\.\d+ \(source commit ([0-9a-f]{12}|unknown)\)\n$")

    def test_a_second_command_on_a_locked_study_folder_is_refused(self):
        study = write_study(self.dir, f'scenario = "{TINY}"\nseeds = 1\n')
        out = Path(self.dir) / "locked"
        out.mkdir()
        # Another zenstudy holds the folder's lock (here a process that takes it and waits).
        holder = subprocess.Popen([sys.executable, "-c", "import sys, time\nsys.path.insert(0, sys.argv[2])\n"
                                   "from zen.study.lock import StudyLock\nwith StudyLock(sys.argv[1]):\n"
                                   "    print('locked', flush=True)\n    time.sleep(60)\n",
                                   str(out), str(SOURCE / "python")], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(holder.stdout.readline().strip(), "locked")
            for command in ("plan", "run"):
                with self.subTest(command):
                    done = zenstudy(command, study, "-o", out)
                    self.assertEqual(done.returncode, 1, done.stdout)
                    self.assertIn("ERROR: the study folder %s is in use by another zenstudy (process %d)"
                                  % (out, holder.pid), done.stderr)
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertFalse((out / "jobs.txt").exists())
        finally:
            holder.kill()
            holder.wait()
        done = zenstudy("plan", study, "-o", out)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main()
