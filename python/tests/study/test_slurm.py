"""zenstudy slurm: the job-array script, its array tasks run by hand (and by Slurm where one runs
here), and a collect that reads the result like a local run's."""

import csv
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from .helpers import TINY, ZENSIM, write_study, zenstudy

STUDY = f"""
name = "array"
scenario = "{TINY}"
seeds = 5
output = "{{output}}"

[[variant]]
name = "base"
"""


def slurm_running():
    """True when a Slurm controller answers here and has a node to run on."""
    if shutil.which("sbatch") is None or shutil.which("sinfo") is None:
        return False
    try:
        done = subprocess.run(["sinfo", "-h", "-o", "%t"], capture_output=True, text=True, timeout=3)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0 and any(s.strip("*~#") in ("idle", "mix") for s in done.stdout.split())


def results(folder):
    """runs.csv without the machine-dependent execution time."""
    with open(Path(folder) / "results" / "runs.csv", newline="") as f:
        return [{k: v for k, v in row.items() if k != "exec_time_s"} for row in csv.DictReader(f)]


class SlurmTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = Path(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, output):
        return write_study(self.dir, STUDY.format(output=output), f"{output}.toml")

    def script(self, output, *options):
        study = self.write(output)
        done = zenstudy("slurm", "--zensim", ZENSIM, *options, study)
        self.assertEqual(done.returncode, 0, done.stderr)
        return study, self.dir / output / "slurm" / "zenstudy-array.sh"

    def task(self, script, task_id):
        env = {k: v for k, v in os.environ.items() if not k.startswith("SLURM_")}
        if task_id is not None:
            env["SLURM_ARRAY_TASK_ID"] = task_id
        return subprocess.run(["bash", str(script)], env=env, capture_output=True, text=True)

    def local_reference(self):
        study = self.write("local")
        self.assertEqual(zenstudy("run", "--zensim", ZENSIM, study).returncode, 0)
        self.assertEqual(zenstudy("collect", study).returncode, 0)
        return results(self.dir / "local")

    def test_array_tasks_by_hand_match_a_local_run(self):
        study, script = self.script("hand", "--chunk", "2", "--time", "00:10:00")
        text = script.read_text()
        self.assertEqual(subprocess.run(["bash", "-n", str(script)]).returncode, 0)
        self.assertIn("#SBATCH --array=0-2\n", text)
        self.assertIn("#SBATCH --time=00:10:00\n", text)
        self.assertIn(f"#SBATCH --output={self.dir}/hand/slurm/%A_%a.out\n", text)
        for task_id in ("0", "1", "2"):
            done = self.task(script, task_id)
            self.assertEqual(done.returncode, 0, done.stderr)
        runs = sorted(p.parent.name for p in (self.dir / "hand" / "runs" / "base").glob("*/status.json"))
        self.assertEqual(runs, [f"seed-{s}" for s in range(1, 6)])
        self.assertEqual(zenstudy("collect", study).returncode, 0)
        self.assertEqual(results(self.dir / "hand"), self.local_reference())

    def test_task_number_and_job_list_are_checked(self):
        _, script = self.script("checks")
        for task_id in (None, "", "x", "1;touch pwned", "-1"):
            with self.subTest(task_id=task_id):
                done = self.task(script, task_id)
                self.assertEqual(done.returncode, 1)
                self.assertIn("ERROR: SLURM_ARRAY_TASK_ID", done.stderr)
        self.assertEqual(self.task(script, "7").returncode, 0, "a task past the job list runs nothing")
        self.assertFalse(list((self.dir / "checks" / "runs").glob("*/*/status.json")))
        with open(self.dir / "checks" / "jobs.txt", "a") as f:
            f.write("base/seed-6\n")
        done = self.task(script, "0")
        self.assertEqual(done.returncode, 1)
        self.assertIn("job list", done.stderr)

    def test_study_folder_that_cannot_go_into_sbatch_lines(self):
        study = self.write("with blank")
        done = zenstudy("slurm", "--zensim", ZENSIM, study)
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stderr, r"^ERROR: the study folder .* only letters, digits")
        done = zenstudy("slurm", "--zensim", ZENSIM, "--partition", "debug\n#SBATCH --x", self.write("p"))
        self.assertEqual(done.returncode, 1)

    @unittest.skipUnless(slurm_running(), "no Slurm controller with a free node on this machine")
    def test_submitted_to_slurm(self):
        study, script = self.script("submitted", "--chunk", "2")
        done = subprocess.run(["sbatch", "--wait", str(script)], capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        job = re.search(r"Submitted batch job (\d+)", done.stdout).group(1)
        logs = sorted(p.name for p in (self.dir / "submitted" / "slurm").glob(f"{job}_*.out"))
        self.assertEqual(logs, [f"{job}_{i}.out" for i in range(3)])
        self.assertEqual(zenstudy("collect", study).returncode, 0)
        self.assertEqual(results(self.dir / "submitted"), self.local_reference())


if __name__ == "__main__":
    unittest.main()
