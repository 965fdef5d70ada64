"""The study report an engineer hands in: a small study of 20 runs per variant (the tiny scenario
with its own parameters, and a variant with the recommended set), collected into HTML and PDF."""

import hashlib
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from zen.study import provenance
from zen.study.stats import percentile_ci, runs_for_upper_bound

from .helpers import SOURCE, TINY, ZENSIM, write_study, zenstudy

RECOMMENDED = """exitCrossingStrategy = 3
v0 = { mu = 1.34, sigma = 0.26 }
bmax = { mu = 0.235, sigma = 0.001 }
bmin = { mu = 0.19, sigma = 0.001 }
amin = { mu = 0.165, sigma = 0.001 }
atau = { mu = 0.25, sigma = 0.001 }
force_ped = { nu = 0.22, dist_max = 3, disteff_max = 2, interpolation_width = 0.1 }
"""


class ConfidenceIntervalTest(unittest.TestCase):
    def test_order_statistic_interval_of_the_95th_percentile(self):
        # n = 100: ranks 90 and 99 enclose the 95th percentile with 95.1 %; n = 20: open above,
        # from the 17th (P(B >= 17) = 0.984, P(B >= 18) = 0.925); n = 1: open above, from the run itself (P = 0.95)
        low, high, coverage, ranks = percentile_ci(list(range(1, 101)))
        self.assertEqual((low, high, ranks), (90, 99, (90, 99)))
        self.assertGreaterEqual(coverage, 0.95)
        self.assertEqual(percentile_ci([float(i) for i in range(1, 21)])[:2], (17.0, None))
        self.assertEqual(percentile_ci([5.0])[:2], (5.0, None))
        self.assertEqual(percentile_ci([])[:2], (None, None))
        self.assertEqual(runs_for_upper_bound(), 59)


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = Path(cls.tmp.name)
        shutil.copytree(TINY, folder / "tiny")
        cls.study = write_study(folder, f"""name = "tiny-report"
scenario = "tiny"
seeds = 20
aset = 60

[[variant]]
name = "own"

[[variant]]
name = "recommended"
aset = 5
{RECOMMENDED}""")
        cls.ran = zenstudy("run", cls.study, "--zensim", ZENSIM, "-j", "4")
        cls.collect = zenstudy("collect", cls.study)
        cls.results = folder / "tiny-report" / "results"
        cls.page = (cls.results / "report.html").read_text() if (cls.results / "report.html").is_file() else ""

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_runs_and_collect_succeed(self):
        self.assertEqual(self.ran.returncode, 0, self.ran.stdout + self.ran.stderr)
        self.assertEqual(self.collect.returncode, 0, self.collect.stdout + self.collect.stderr)

    def test_header_names_the_commit_and_hashes_every_input(self):
        # the commit zensim states, and the whole hash of the source tree where there is one
        version = subprocess.run([ZENSIM, "--version"], capture_output=True, text=True)
        self.assertEqual(version.returncode, 0)
        stated = re.search(r"source commit ([0-9a-f]{7,40})", version.stdout).group(1)
        self.assertIn(f"<td>{stated} (stated by zensim --version)", self.page)
        commit = subprocess.run(["git", "-C", str(SOURCE), "rev-parse", "HEAD"], capture_output=True, text=True)
        if commit.returncode == 0:
            self.assertIn("source tree at " + commit.stdout.strip(), self.page)
        self.assertIn("zenstudy version", self.page)
        self.assertRegex(self.page, r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC")
        for path in [self.study] + sorted((self.study.parent / "tiny-report" / "inputs").rglob("*.xml")):
            self.assertIn(hashlib.sha256(path.read_bytes()).hexdigest(), self.page, path)

    def test_parameter_sets_by_name(self):
        # the tiny scenario's own set differs from the built-in one in two values
        self.assertIn("custom: exitCrossingStrategy = 3 (built-in 2), force_ped.nu = 0.3 (built-in 0.4)", self.page)
        self.assertIn("recommended (validation/calibrated.xml)", self.page)
        self.assertIn("validation report", self.page)
        self.assertIn("generalized centrifugal force model", self.page)
        # zensim draws the desired speed uniformly from mu - sigma to mu + sigma
        self.assertIn("uniform from 0.98 to 1.5 m/s (v0 mu 1.24, sigma 0.26)", self.page)
        self.assertIn("<td>8</td>", self.page)   # the tiny scenario's pedestrians
        self.assertIn("none given (0 s)", self.page)

    def test_percentile_with_its_confidence_interval_and_the_imo_warning(self):
        self.assertIn("95 % confidence interval", self.page)
        self.assertIn("order-statistic", self.page)
        self.assertRegex(self.page, r"<td>[0-9.]+ to open \(above the largest run\)</td>")
        self.assertEqual(self.page.count("<div class=\"warning\"><b>WARNING:</b> variant"), 2 + 1)  # + RSET > ASET
        self.assertIn("20 runs (each with its own population: 20 populations); the IMO guideline", self.page)
        self.assertIn("RSET exceeds ASET", self.page)

    def test_figures_are_written_and_shown(self):
        for name in ("convergence.png", "crowding_own.png", "crowding_recommended.png", "plan_own.png",
                     "door_flows_own.png", "population_own.png", "exit_usage.png"):
            self.assertTrue((self.results / name).stat().st_size > 1000, name)
            self.assertIn(f"<img src=\"{name}\"", self.page)
        self.assertIn("Fruin", self.page)
        self.assertIn("1 m x 1 m", self.page)

    def test_evacuation_times_are_the_precise_ones(self):
        lines = (self.results / "runs.csv").read_text().splitlines()[1:]
        times = [float(line.split(",")[5]) for line in lines]
        self.assertTrue(any(abs(t - round(t)) > 1e-6 for t in times), times)

    def test_pdf_first_page_renders(self):
        pdf = self.results / "report.pdf"
        if shutil.which("chromium") is None:
            self.assertIn("WARNING: no PDF of the report", self.collect.stdout)
            self.skipTest("no chromium")
        if shutil.which("pdftoppm") is None:
            self.skipTest("no pdftoppm (Debian package poppler-utils)")
        out = Path(self.tmp.name) / "page"
        subprocess.run(["pdftoppm", "-png", "-r", "40", "-f", "1", "-l", "1", str(pdf), str(out)], check=True)
        pages = list(Path(self.tmp.name).glob("page*.png"))
        self.assertEqual(len(pages), 1)
        self.assertGreater(pages[0].stat().st_size, 2000)


class ParameterSetTest(unittest.TestCase):
    def test_built_in_defaults_and_a_bad_aset(self):
        with tempfile.TemporaryDirectory() as tmp:
            ini = Path(tmp) / "ini.xml"
            ini.write_text("<ZENgcfm><parameters><tmax>9</tmax><v0 mu=\"1.24\" sigma=\"0.26\"/></parameters></ZENgcfm>")
            self.assertEqual(provenance.parameter_set(ini).describe(), "built-in defaults")
            shutil.copytree(TINY, Path(tmp) / "tiny")
            for value in ("0", "-3", "\"long\"", "true"):
                study = write_study(tmp, f"scenario = \"tiny\"\nseeds = 2\naset = {value}\n")
                run = zenstudy("plan", study)
                self.assertEqual(run.returncode, 1)
                self.assertRegex(run.stderr, re.escape("'aset' must be a number of seconds above 0"))


if __name__ == "__main__":
    unittest.main()
