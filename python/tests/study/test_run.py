"""zenstudy run and collect on the tiny scenario with GNU parallel."""

import csv
import json
import math
import tempfile
import unittest
from pathlib import Path

from .helpers import TINY, ZENSIM, write_study, zenstudy

SEEDS = 10

STUDY = f"""
name = "tiny"
scenario = "{TINY}"
seeds = {SEEDS}
output = "out $(touch pwned) 'quoted'"

[[variant]]
name = "base"

[[variant]]
name = "slow"
v0 = {{ mu = 0.7, sigma = 0.1 }}

# A time step of 0 cannot be run: every run of this variant fails.
[[variant]]
name = "broken"
stepsize = 0.6
"""


def hand_p95(times):
    """Smallest time that at least 95 % of the runs do not exceed."""
    for t in sorted(times):
        if sum(1 for x in times if x <= t) >= 0.95 * len(times):
            return t


class RunCollectTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="zen study ")
        cls.dir = Path(cls.tmp.name)
        cls.study = write_study(cls.dir, STUDY)
        cls.out = cls.dir / "out $(touch pwned) 'quoted'"
        cls.first = zenstudy("run", "-j", 4, "--zensim", ZENSIM, cls.study, cwd=cls.dir)
        cls.status = {p.parent.relative_to(cls.out / "runs").as_posix(): p.stat().st_mtime_ns
                      for p in (cls.out / "runs").glob("*/*/status.json")}
        cls.second = zenstudy("run", "-j", 4, "--zensim", ZENSIM, cls.study, cwd=cls.dir)
        cls.collected = zenstudy("collect", cls.study, cwd=cls.dir)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def rows(self, name):
        with open(self.out / "results" / name, newline="") as f:
            return list(csv.DictReader(f))

    def test_every_good_run_exits_zero_and_the_broken_ones_are_listed(self):
        self.assertEqual(self.first.returncode, 1, "failed runs must make 'run' fail")
        self.assertIn(f"runs {3 * SEEDS}/{3 * SEEDS} done, {SEEDS} failed", self.first.stderr)
        for variant in ("base", "slow"):
            for seed in range(1, SEEDS + 1):
                status = json.loads((self.out / "runs" / variant / f"seed-{seed}" / "status.json").read_text())
                self.assertEqual(status["exit"], 0, f"{variant}/seed-{seed}")
        failed = [line for line in self.first.stdout.splitlines() if line.startswith("FAILED ")]
        self.assertEqual(len(failed), SEEDS)
        for line in failed:
            self.assertRegex(line, r"^FAILED broken/seed-\d+: exit status 1: ERROR: \tthe time step dt <0.6> s has to be at most "
                                   r"the shortest reaction time .*$")
        self.assertFalse((self.dir / "pwned").exists(), "a folder name reached a shell")

    def test_second_run_skips_finished_runs(self):
        self.assertIn(f"{3 * SEEDS} runs, {2 * SEEDS} already finished, {SEEDS} to run", self.second.stdout)
        after = {p.parent.relative_to(self.out / "runs").as_posix(): p.stat().st_mtime_ns
                 for p in (self.out / "runs").glob("*/*/status.json")}
        for run, mtime in self.status.items():
            if run.startswith("broken/"):
                self.assertNotEqual(after[run], mtime, f"{run} was not tried again")
            else:
                self.assertEqual(after[run], mtime, f"{run} ran again")

    def test_collect_tables(self):
        self.assertEqual(self.collected.returncode, 0, self.collected.stderr)
        runs = self.rows("runs.csv")
        self.assertEqual(len(runs), 3 * SEEDS)
        self.assertEqual(sorted(r["run"] for r in runs),
                         sorted(f"{v}/seed-{s}" for v in ("base", "slow", "broken") for s in range(1, SEEDS + 1)))
        variants = {row["variant"]: row for row in self.rows("variants.csv")}
        for name in ("base", "slow"):
            mine = [r for r in runs if r["variant"] == name]
            self.assertTrue(all(r["state"] == "finished" and r["not_evacuated"] == "0" for r in mine))
            self.assertTrue(all(int(r["exit west exit"]) + int(r["exit east exit"]) == 8 for r in mine))
            times = [float(r["evac_time_s"]) for r in mine]
            self.assertAlmostEqual(float(variants[name]["evac_p95_imo_s"]), hand_p95(times), places=3)
            self.assertAlmostEqual(float(variants[name]["evac_max_s"]), max(times), places=3)
            self.assertAlmostEqual(float(variants[name]["evac_mean_s"]), sum(times) / len(times), places=3)
            self.assertEqual(int(variants[name]["finished"]), SEEDS)
        self.assertGreater(float(variants["slow"]["evac_mean_s"]), float(variants["base"]["evac_mean_s"]))
        self.assertEqual((variants["broken"]["finished"], variants["broken"]["failed"]), ("0", str(SEEDS)))
        self.assertEqual(variants["broken"]["evac_p95_imo_s"], "")
        broken = [r for r in runs if r["variant"] == "broken"]
        self.assertTrue(all(r["state"] == "failed" and "has to be at most the shortest reaction time" in r["error"] for r in broken))

    def test_collect_band_and_report(self):
        band = [r for r in self.rows("nt_band.csv") if r["variant"] == "base"]
        self.assertEqual(float(band[0]["time_s"]), 0.0)
        self.assertEqual(float(band[0]["median"]), 8)
        self.assertEqual((float(band[-1]["median"]), float(band[-1]["p95"])), (0, 0))
        step = float(band[1]["time_s"])
        self.assertAlmostEqual(step, 0.5)  # fps 2 in the scenario's ini
        times = [float(r["evac_time_s"]) for r in self.rows("runs.csv") if r["variant"] == "base"]
        self.assertLess(float(band[-1]["time_s"]) - step, max(times) + 1)
        self.assertGreaterEqual(float(band[-1]["time_s"]), max(times))
        report = (self.out / "results" / "report.md").read_text()
        self.assertIn("IMO 95th percentile", report)
        self.assertIn("broken/seed-1 | 1 |", report)
        for png in ("evacuation_times.png", "nt_band.png", "exit_usage.png"):
            self.assertEqual((self.out / "results" / png).read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
            self.assertIn(png, (self.out / "results" / "report.html").read_text())

    def test_every_run_keeps_its_log_and_outputs(self):
        folder = self.out / "runs" / "base" / "seed-3"
        for name in ("zensim.log", "zensim.err", "trajectories.xml", "pathway_p0", "ini.xml"):
            self.assertTrue((folder / name).is_file(), name)
        self.assertIn("Evac Time [s]     : ", (folder / "zensim.log").read_text())
        self.assertFalse(math.isnan(json.loads((folder / "status.json").read_text())["wall_time_s"]))


class DamagedOutputTest(unittest.TestCase):
    def test_cut_trajectories_or_a_missing_summary_fail_the_run_in_collect(self):
        with tempfile.TemporaryDirectory() as tmp:
            study = write_study(tmp, f'name = "cut"\nscenario = "{TINY}"\nseeds = 2\n')
            self.assertEqual(zenstudy("run", "--zensim", ZENSIM, study).returncode, 0)
            runs = Path(tmp) / "cut" / "runs" / "base"
            trajectories = runs / "seed-1" / "trajectories.xml"
            trajectories.write_bytes(trajectories.read_bytes()[:-200])
            log = runs / "seed-2" / "zensim.log"
            log.write_text(log.read_text().split("Pedestrians not evacuated")[0])
            self.assertEqual(zenstudy("collect", study).returncode, 1)
            with open(Path(tmp) / "cut" / "results" / "runs.csv", newline="") as f:
                rows = {r["run"]: r for r in csv.DictReader(f)}
            self.assertEqual(rows["base/seed-1"]["state"], "failed")
            self.assertIn("trajectory file trajectories.xml is missing or incomplete", rows["base/seed-1"]["error"])
            self.assertEqual(rows["base/seed-2"]["state"], "failed")
            self.assertIn("no summary lines", rows["base/seed-2"]["error"])


if __name__ == "__main__":
    unittest.main()
