"""The study example's figures in the README come from a run of the example: run it and compare."""

import csv
import re
import tempfile
import unittest
from pathlib import Path

from tests.study.helpers import SOURCE, zenstudy

STUDY = SOURCE / "study" / "examples" / "bottleneck-widths" / "study.toml"
README = SOURCE / "README.md"
QUOTE = re.compile(r"gives an IMO 95th-percentile evacuation time of\s+([\d.]+) / ([\d.]+) / ([\d.]+) s")
CLOGGED = re.compile(r"at 0\.8 m, (\d+) of the 20 runs clogs? for good \((\d+) people are still inside at")


class ReadmeFigures(unittest.TestCase):
    def test_the_95th_percentiles_quoted_for_the_example_are_those_of_a_run(self):
        text = README.read_text(encoding="utf-8").replace("\n", " ")
        match = QUOTE.search(text)
        self.assertIsNotNone(match, "the README no longer quotes the study example's percentiles")
        quoted = [float(v) for v in match.groups()]
        clogged = CLOGGED.search(text)
        self.assertIsNotNone(clogged, "the README no longer quotes the study example's clogged runs")
        with tempfile.TemporaryDirectory(prefix="zen_readme_study_") as tmp:
            out = Path(tmp) / "study"
            for command in ("run", "collect"):
                done = zenstudy(command, "-o", out, STUDY)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            with open(out / "results" / "variants.csv", newline="") as f:
                rows = {row["variant"]: row for row in csv.DictReader(f)}
        measured = [float(rows[name]["evac_p95_imo_s"]) for name in ("door-0.8m", "door-1.0m", "door-1.2m")]
        self.assertEqual(["%.1f" % v for v in measured], ["%.1f" % v for v in quoted])
        narrow = rows["door-0.8m"]
        self.assertEqual([int(narrow["runs_not_fully_evacuated"]), int(narrow["not_evacuated_max"])],
                         [int(v) for v in clogged.groups()])


if __name__ == "__main__":
    unittest.main()
