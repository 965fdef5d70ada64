"""The study report an engineer hands in: a small study of 20 runs per variant (the tiny scenario
with its own parameters, and a variant with the recommended set), collected into HTML and PDF."""

import hashlib
import html
import re
import xml.etree.ElementTree as ET
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from zen.study import provenance
from zen.study.stats import percentile_ci, runs_for_upper_bound

from .helpers import SOURCE, TINY, ZENSIM, write_study, zenstudy

CALIBRATED = SOURCE / "validation" / "calibrated.xml"


def recommended_scenario(folder):
    """The tiny scenario with the parameters of the recommended set (and the tiny scenario's tmax)."""
    shutil.copytree(TINY, folder)
    ini = ET.parse(folder / "ini.xml")
    parameters = ini.getroot().find("parameters")
    tmax = parameters.find("tmax")
    for child in list(parameters):
        parameters.remove(child)
    parameters.append(tmax)
    parameters.extend(ET.parse(CALIBRATED).getroot())
    ini.write(folder / "ini.xml")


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
        recommended_scenario(folder / "tiny")
        cls.study = write_study(folder, """name = "tiny-report"
scenario = "tiny"
seeds = 20
aset = 60

[[variant]]
name = "own"
v0 = { mu = 1.0 }

[[variant]]
name = "recommended"
aset = 2
""")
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
        # the recommended set with a slower desired speed is a custom set
        self.assertRegex(self.page, r"<td>own</td><td>[^<]*</td><td>custom: [^<]*v0\.mu = 1 \(built-in 1\.24\)")
        self.assertIn("<td>recommended (validation/calibrated.xml)</td>", self.page)
        self.assertIn("validation report", self.page)
        # the README section the report points to for the validation is one the README has
        # (named when no validation report is at hand to point to)
        if not provenance.VALIDATION_REPORT.is_file():
            section = re.search(r"the README's section '([^']+)' summarises it", html.unescape(self.page))
            self.assertIsNotNone(section, "the report names no README section for the validation")
            readme = (SOURCE / "README.md").read_text(encoding="utf-8")
            self.assertRegex(readme, r"(?m)^#+ " + re.escape(section.group(1)) + "$")
        model = ET.parse(CALIBRATED).getroot().findtext("model", "gcfm")
        self.assertIn("<td>" + provenance.MODEL_NAMES[model] + "</td>", self.page)
        # zensim draws the desired speed uniformly from mu - sigma to mu + sigma
        self.assertIn("uniform from 0.74 to 1.26 m/s (v0 mu 1, sigma 0.26)", self.page)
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
            # the tiny scenario's own set differs from the built-in one in two values
            self.assertEqual(provenance.parameter_set(TINY / "ini.xml").describe(),
                             "custom: exitCrossingStrategy = 3 (built-in 2), force_ped.nu = 0.3 (built-in 0.4)")
            shutil.copytree(TINY, Path(tmp) / "tiny")
            for value in ("0", "-3", "\"long\"", "true"):
                study = write_study(tmp, f"scenario = \"tiny\"\nseeds = 2\naset = {value}\n")
                run = zenstudy("plan", study)
                self.assertEqual(run.returncode, 1)
                self.assertRegex(run.stderr, re.escape("'aset' must be a number of seconds above 0"))


if __name__ == "__main__":
    unittest.main()
