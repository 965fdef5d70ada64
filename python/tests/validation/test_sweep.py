"""Unit tests of the calibration sweep: its grids give parameter sets the simulator accepts, and people
removed count against a set."""
import os
import subprocess
import tempfile
import types
import unittest

from zen.logsummary import parse_log
from zen.validation import scenario, suite, sweep
from zen.validation.cases import walkon


def check(zensim, folder, params):
    """Status and output of zensim --check on a walk-on run with the parameter elements params."""
    run = walkon.runs(True, widths=[1.0])[0]
    files = dict(run.files)
    files["ini.xml"] = scenario.ini_xml(params, run.seed, run.tmax, run.fps)
    scenario.write_files(folder, files)
    done = subprocess.run([zensim, "--check", "-q", os.path.join(folder, "ini.xml")], cwd=folder,
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


@unittest.skipUnless(os.environ.get("ZENSIM"), "ZENSIM names the simulator (set by CTest)")
class GridTest(unittest.TestCase):
    def test_every_set_of_every_grid_is_accepted_by_the_simulator(self):
        # an override the simulator does not know (a misspelt attribute, a value out of its range, a
        # stiffness too large for the time step) ends the check with status 1
        zensim = os.environ["ZENSIM"]
        with tempfile.TemporaryDirectory() as tmp:
            for name, grid in sweep.GRIDS.items():
                base = scenario.read_parameter_set(os.path.join(suite.SET_DIR, grid["base"]))
                for k, (labels, overrides) in enumerate(sweep.combinations(grid)):
                    with self.subTest(grid=name, set=k, labels=labels):
                        params = sweep.apply(base, overrides)
                        for key, value in overrides.items():
                            tag, _dot, attr = key.partition(".")
                            el = next(e for e in params if e.tag == tag)
                            self.assertEqual(el.get(attr) if attr else el.text, str(value))
                        status, out = check(zensim, os.path.join(tmp, "%s%03d" % (name, k)), params)
                        self.assertEqual(status, 0, out)

    def test_the_check_refuses_a_misspelt_mend(self):
        # the control of the test above: the same check ends with status 1 on an unknown attribute
        base = scenario.read_parameter_set(os.path.join(suite.SET_DIR, "gcfm-calibrated.xml"))
        with tempfile.TemporaryDirectory() as tmp:
            status, out = check(os.environ["ZENSIM"], tmp, sweep.apply(base, {"force_options.wall_end": "true"}))
        self.assertEqual(status, 1)
        self.assertIn("unknown attribute 'wall_end'", out)

    @staticmethod
    def _mends_on(overrides):
        return overrides.get("force_options.wall_ends") == "true" or float(overrides.get("force_options.contact", 0)) > 0

    def test_the_mend_grids_switch_the_mends_on(self):
        # every set of the mend grids switches a mend on, but the base of the one-at-a-time grid
        for name in ("gcfm-mends-alone", "gcfm-mends", "gcfm-mends-refine"):
            sets = sweep.combinations(sweep.GRIDS[name])
            with_mends = [o for _labels, o in sets if self._mends_on(o)]
            self.assertEqual(len(with_mends), len(sets) - (1 if name == "gcfm-mends-alone" else 0), name)

    def test_the_one_at_a_time_grid_changes_the_mends_only(self):
        # its sets are its first (the written model, mends off) with other force options only
        base = scenario.read_parameter_set(os.path.join(suite.SET_DIR, "gcfm-calibrated.xml"))
        sets = [sweep.apply(base, o) for _labels, o in sweep.combinations(sweep.GRIDS["gcfm-mends-alone"])]
        first = {e.tag: e.attrib for e in sets[0] if e.tag != "force_options"}
        self.assertEqual(dict(next(e for e in sets[0] if e.tag == "force_options").attrib),
                         {"wall_ends": "false", "contact": "0"})
        for params in sets[1:]:
            self.assertEqual({e.tag: e.attrib for e in params if e.tag != "force_options"}, first)
            self.assertNotEqual(dict(next(e for e in params if e.tag == "force_options").attrib),
                                {"wall_ends": "false", "contact": "0"})


class RemovalScoreTest(unittest.TestCase):
    @staticmethod
    def _runs_and_results(removed):
        runs = [("walkon", types.SimpleNamespace(info={"agents": 100})),
                ("fd_steady", types.SimpleNamespace(info={"agents": 300}))]
        logs = ["Pedestrians removed [%d]\n" % removed, ""]
        return runs, [{"log": parse_log(text)} for text in logs]

    def test_one_percent_of_the_people_removed_scores_one(self):
        runs, results = self._runs_and_results(4)
        row = sweep.removal_row(runs, results)
        self.assertEqual(row["group"], "removed")
        self.assertAlmostEqual(row["score"], 1.0)
        self.assertEqual(row["value"], "4 of 400 people")

    def test_the_removal_lines_count_when_the_summary_line_is_missing(self):
        runs, results = self._runs_and_results(0)
        line = ("WARNING: \tpedestrian [7] removed at t=0.17 s at (4.0, 2.9), not evacuated: faster than its "
                "desired speed + 0.5 m/s\n")
        results[0] = {"log": parse_log(line * 2)}
        self.assertAlmostEqual(sweep.removal_row(runs, results)["score"], 0.5)

    def test_a_set_that_removes_people_costs_more(self):
        measured = [{"key": "a", "group": "Js", "score": 0.5}, {"key": "b", "group": "bodies", "score": 0.2}]
        kept = sweep.score(measured + [sweep.removal_row(*self._runs_and_results(0))])
        lost = sweep.score(measured + [sweep.removal_row(*self._runs_and_results(8))])
        self.assertTrue(kept[1])
        self.assertFalse(lost[1])
        self.assertGreater(lost[0], kept[0])
        self.assertAlmostEqual(lost[2]["removed"], 2.0)


class WriteTest(unittest.TestCase):
    def test_the_markdown_shows_the_measured_values_of_the_best_sets(self):
        rows = [{"set": "g001", "mend": "contact=10", "cost": 1.5, "meets": False, "removed": 1.0},
                {"set": "g000", "mend": "-", "cost": 3.0, "meets": False, "removed": 0.0}]
        values = {"g001": [("removed", "4 of 400 people")], "g000": [("removed", "0 of 400 people")]}
        with tempfile.TemporaryDirectory() as tmp:
            sweep.write(tmp, ["mend"], rows, values)
            with open(os.path.join(tmp, "sweep.md"), encoding="utf-8") as f:
                text = f.read()
            with open(os.path.join(tmp, "sweep.csv"), encoding="utf-8") as f:
                header = f.readline().strip()
        best, other = text.index("## g001: contact=10 (cost 1.50)"), text.index("## g000: - (cost 3.00)")
        self.assertLess(best, other)
        self.assertLess(best, text.index("- removed: 4 of 400 people"), text)
        self.assertLess(text.index("- removed: 4 of 400 people"), other)
        self.assertEqual(header, "set,mend,cost,meets,removed")


if __name__ == "__main__":
    unittest.main()
