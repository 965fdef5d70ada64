"""Unit tests of the validation suite's own pieces: scenario writers, invariants, gating, reference data,
the cases and the parameter sets."""
import os
import re
import subprocess
import tempfile
import types
import unittest
import xml.etree.ElementTree as ET

from zen.geometry import read_geometry
from zen.logsummary import parse_log
from zen.validation import data, gating, layouts, report, scenario, suite
from zen.validation.cases import fd_steady, single_file, walkon


class ScenarioTest(unittest.TestCase):
    def test_rectangle_walls_leave_the_door_open(self):
        walls = scenario.rectangle_walls(0, 0, 10, 4, [((10, 1.5), (10, 2.5))])
        east = sorted(sorted(w) for w in walls if w[0][0] == 10 and w[1][0] == 10)
        self.assertEqual(east, [[(10, 0), (10, 1.5)], [(10, 2.5), (10, 4)]])
        self.assertAlmostEqual(sum(abs(a[0] - b[0]) + abs(a[1] - b[1]) for a, b in walls), 27.0)

    def test_generated_geometries_close(self):
        cases = {
            "room with door": layouts.room_with_door(10, 10, 0.8),
            "corridor bottleneck": layouts.room_with_corridor(10, 10, 1.2, 4),
            "corridor": layouts.corridor(40.5, 2),
        }
        with tempfile.TemporaryDirectory() as tmp:
            for name, building in cases.items():
                with self.subTest(name=name):
                    path = os.path.join(tmp, "geo.xml")
                    with open(path, "w") as f:
                        f.write(building.xml())
                    geo = read_geometry(path)
                    self.assertEqual(len(geo.subrooms), sum(len(r[1]) for r in building.rooms))

    def test_walk_on_geometries_keep_people_walking_beyond_the_measured_door(self):
        # the measured door leads into a room (or the corridor), and the exit lies 12 m beyond it
        with tempfile.TemporaryDirectory() as tmp:
            for kind, subrooms in (("door", 2), ("corridor", 3)):
                with self.subTest(kind=kind):
                    path = os.path.join(tmp, "geo.xml")
                    with open(path, "w") as f:
                        f.write(walkon.geometry(kind, 0.9))
                    geo = read_geometry(path)
                    self.assertEqual(len(geo.subrooms), subrooms)
                    door = next(d for d in geo.doors if d.caption == "measured")
                    self.assertFalse(door.is_exit)
                    self.assertAlmostEqual(door.width, 0.9)
                    exit_x = min(min(d.p1[0], d.p2[0]) for d in geo.exits())
                    last = max(max(d.p1[0], d.p2[0]) for d in geo.doors if not d.is_exit)
                    self.assertGreaterEqual(exit_x - last, 10.0)

    def test_steady_crowds_reach_beyond_what_can_arrive_in_the_window(self):
        # nothing from beyond the crowd's ends reaches the area before the window ends
        for case, runs in ((fd_steady, fd_steady.runs(True)), (single_file, single_file.runs(True))):
            for run in runs:
                with self.subTest(case=case.KEY, run=run.name):
                    root = ET.fromstring(run.files["persons.xml"])
                    xs = [float(p.get("startX")) for p in root.iter("person")]
                    area = case.AREA if case is fd_steady else (case.SECTION[0], 0, case.SECTION[1], 0)
                    reach = case.WAVE_SPEED * run.info["window"][1]
                    self.assertLessEqual(min(xs), area[0] - reach)
                    self.assertGreaterEqual(max(xs), area[2] + reach)
                    self.assertGreaterEqual(case.LENGTH, 150.0)

    def test_single_file_reference(self):
        # 1/ρ = 0.36 + 1.06 v: at 1 /m v = 0.64/1.06, at 0.5 /m capped at the free speed, 0 at 1/0.36 /m
        cases = [(1.0, 0.64 / 1.06), (2.0, 0.14 / 1.06), (0.5, 1.34), (1 / 0.36, 0.0), (3.0, 0.0)]
        for rho, v in cases:
            with self.subTest(rho=rho):
                self.assertAlmostEqual(float(single_file.reference_speed(rho)), v, places=6)

    def test_lattice_density(self):
        people = layouts.lattice(0, 0, 10, 4, 2.0, seed=1)
        self.assertAlmostEqual(len(people) / 40.0, 2.0, delta=0.2)
        self.assertEqual([p["id"] for p in people], list(range(1, len(people) + 1)))

    def test_ini_takes_the_set_and_the_run_settings(self):
        params = [ET.fromstring('<exitCrossingStrategy>4</exitCrossingStrategy>'), ET.fromstring('<tmax>5</tmax>')]
        root = ET.fromstring(scenario.ini_xml(params, seed=3, tmax=20, fps=5, traffic=True))
        self.assertEqual(root.findtext("seed"), "3")
        self.assertEqual(root.findtext("traffic"), "traffic.xml")
        self.assertEqual(root.find("parameters").findtext("tmax"), "20")
        self.assertEqual(len(root.find("parameters").findall("tmax")), 1)
        self.assertEqual(root.find("parameters").findtext("exitCrossingStrategy"), "4")

    def test_parameter_sets_parse(self):
        for name, path in suite.PARAMETER_SETS.items():
            with self.subTest(name=name):
                self.assertEqual(os.path.basename(os.path.dirname(path)), "validation")
                self.assertTrue(scenario.read_parameter_set(path))

    def test_the_readme_names_the_recommended_values(self):
        # the README's sentence on the recommended configuration quotes calibrated.xml's values
        params = {e.tag: e for e in scenario.read_parameter_set(suite.PARAMETER_SETS["calibrated"])}
        cfs = params["collision_free_speed"].attrib
        with open(os.path.join(os.path.dirname(suite.SET_DIR), "README.md"), encoding="utf-8") as f:
            text = " ".join(f.read().split())
        self.assertEqual(params["model"].text, "collision_free_speed")
        quoted = ("body diameter l = %s m, time gap T = %s s, repulsion a = %s, D = %s m, time step %s s, exit "
                  "strategy %s and desired speeds %s ± %s m/s" % (
                      cfs["diameter"], cfs["time_gap"], cfs["ped_strength"], cfs["ped_range"],
                      params["stepsize"].text, params["exitCrossingStrategy"].text,
                      params["v0"].get("mu"), params["v0"].get("sigma")))
        self.assertIn(quoted, text)

    def test_cases_load_by_name(self):
        cases = suite.load_cases()
        self.assertIn("bottleneck", cases)
        self.assertEqual([c.ID for c in cases.values()], list(cases))
        orders = [c.ORDER for c in cases.values()]
        self.assertEqual(orders, sorted(orders))
        self.assertEqual(set(suite.load_cases(["fd", "free_speed"])), {"fd", "free_speed"})


class ExamplesTest(unittest.TestCase):
    """The bundled examples run the recommended configuration, all but one, which shows the built-in
    defaults: their parameters are the <parameters> children of the set they name, so that a change
    of validation/calibrated.xml fails here until the examples follow it."""

    SOURCE = os.path.dirname(suite.SET_DIR)
    EXAMPLES = os.path.join(SOURCE, "examples")
    DEFAULTS_EXAMPLE = "defaults"
    # Settings of a run that are not model parameters: an example keeps its own.
    RUN_SETTINGS = {"tmax"}

    @staticmethod
    def canonical(elements):
        return [(e.tag, sorted(e.attrib.items()), (e.text or "").strip()) for e in elements]

    def initialisation_files(self):
        files = []
        for folder in sorted(os.listdir(self.EXAMPLES)):
            path = os.path.join(self.EXAMPLES, folder)
            if os.path.isdir(path):
                files += [(folder, os.path.join(path, name)) for name in sorted(os.listdir(path))
                          if name.startswith("ini") and name.endswith(".xml")]
        return files

    def test_every_example_carries_the_parameters_of_the_set_it_names(self):
        recommended = self.canonical(scenario.read_parameter_set(suite.PARAMETER_SETS["calibrated"]))
        defaults = self.canonical(scenario.read_parameter_set(suite.PARAMETER_SETS["defaults"]))
        files = self.initialisation_files()
        self.assertGreaterEqual(len(files), 6)
        on_defaults = []
        for folder, path in files:
            with self.subTest(example=os.path.relpath(path, self.SOURCE)):
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                claim = " ".join(text[text.index("<!--"):text.index("-->")].split())
                params = ET.fromstring(text.encode("utf-8")).find("parameters")
                self.assertIsNotNone(params)
                model = self.canonical(e for e in params if e.tag not in self.RUN_SETTINGS)
                if folder == self.DEFAULTS_EXAMPLE:
                    on_defaults.append(path)
                    self.assertIn("on the built-in defaults", claim)
                    self.assertIn("validation/defaults.xml", claim)
                    self.assertEqual(model, defaults)
                else:
                    self.assertIn("the recommended configuration", claim)
                    self.assertIn("validation/calibrated.xml", claim)
                    self.assertEqual(model, recommended)
        self.assertEqual(len(on_defaults), 1, "exactly one example shows the built-in defaults")

    def test_the_readme_names_the_example_on_the_built_in_defaults(self):
        with open(os.path.join(self.SOURCE, "README.md"), encoding="utf-8") as f:
            text = " ".join(f.read().split())
        row = re.search(r"\| `%s` \| [^|]*on the built-in defaults" % self.DEFAULTS_EXAMPLE, text)
        self.assertTrue(row, "the README's table of examples no longer names the example on the built-in defaults")
        self.assertTrue("Every other example runs the recommended configuration" in text,
                        "the README no longer says that every other example runs the recommended configuration")


class InvariantsTest(unittest.TestCase):
    def test_invariants_read_the_removal_lines(self):
        cases = [("speed", "faster than its desired speed + 0.5 m/s", {"speed": False, "outside": True}),
                 ("wall", "pushed out of its room", {"speed": True, "outside": False}),
                 ("no route", "no route", {"speed": True, "outside": True})]
        for name, reason, parts in cases:
            with self.subTest(name=name):
                log = parse_log("WARNING: \tpedestrian [2] removed at t=1.00 s at (0.000000, 0.000000), "
                                       "not evacuated: %s\nPedestrians removed [1]\n" % reason)
                row = report.invariants("x", {"run": (None, {"status": 0, "log": log, "summary": {}})})
                self.assertFalse(row["passed"])
                for part, ok in parts.items():
                    self.assertEqual(row["parts"][part], ok)
                self.assertTrue(row["parts"]["aborts"])


class WalkOnEvaluationTest(unittest.TestCase):
    class NoPlots:
        def save(self, fig, name):
            import matplotlib.pyplot as plt
            plt.close(fig)
            return ""

    @staticmethod
    def result(js, w, n=100):
        """A run whose n first passages come evenly at the flow js·w (None: nobody passes, a clog)."""
        times = [] if js is None else [k / (js * w) for k in range(n)]
        return {"status": 0, "extra": {"passages": times}}

    def test_js_slope_and_a_clogged_run(self):
        # door: Js 1.61 at 0.8 m in one seed, a clog in the other; 1.97 at 1.2 m in both seeds.
        # corridor: Js 1.40 at both widths. Slopes: door (1.97 - 1.61)/0.4 = 0.9, corridor 0.
        results = {}
        for kind, values in (("door", {0.8: [1.61, None], 1.2: [1.97, 1.97]}),
                             ("corridor", {0.8: [1.40, 1.40], 1.2: [1.40, 1.40]})):
            for w, per_seed in values.items():
                for seed, js in enumerate(per_seed, 1):
                    run = types.SimpleNamespace(name="%s%.1f%d" % (kind, w, seed),
                                                info={"kind": kind, "w": w, "n": 100})
                    results[run.name] = (run, self.result(js, w))
        rows = {r["key"]: r for r in walkon.evaluate(results, self.NoPlots())}
        self.assertFalse(rows["walkon.door_js_w0.8_n100"]["passed"])
        self.assertIn("1 of 2 runs", rows["walkon.door_js_w0.8_n100"]["value"])
        self.assertTrue(rows["walkon.door_js_w1.2_n100"]["passed"])
        self.assertAlmostEqual(rows["walkon.door_js_w1.2_n100"]["score"], 0.0, places=6)
        self.assertIn("slope +0.90", rows["walkon.door_js_slope"]["value"])
        self.assertTrue(rows["walkon.door_js_slope"]["passed"])
        self.assertIn("without steady flow left out: 1 at 0.8 m", rows["walkon.door_js_slope"]["value"])
        self.assertIn("slope +0.00", rows["walkon.corridor_js_slope"]["value"])
        self.assertTrue(rows["walkon.corridor_js_w0.8_n100"]["passed"])    # 1.40 is 13 % below 1.61
        self.assertFalse(rows["walkon.corridor_js_w1.2_n100"]["passed"])   # and 29 % below 1.97
        self.assertTrue(rows["rimea12.flow_rises_with_width"]["passed"])


class SuiteTest(unittest.TestCase):
    def test_quick_sets_limit_a_case_in_the_quick_subset_only(self):
        limited = types.SimpleNamespace(QUICK_SETS=("calibrated",))
        everywhere = types.SimpleNamespace()
        sets = ["defaults", "calibrated"]
        self.assertEqual(suite.case_sets(limited, sets, quick=True), ["calibrated"])
        self.assertEqual(suite.case_sets(limited, sets, quick=False), sets)
        self.assertEqual(suite.case_sets(everywhere, sets, quick=True), sets)

    def test_source_commit_names_the_commit_and_uncommitted_changes(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assertIn("unknown", suite.source_commit(tmp))
            git = ["git", "-C", tmp, "-c", "user.name=t", "-c", "user.email=t@t"]
            subprocess.run(git + ["init", "-q"], check=True)
            with open(os.path.join(tmp, "f"), "w") as f:
                f.write("a")
            subprocess.run(git + ["add", "f"], check=True)
            subprocess.run(git + ["commit", "-qm", "c"], check=True)
            sha = subprocess.run(git + ["rev-parse", "HEAD"], capture_output=True, text=True).stdout.strip()
            self.assertEqual(suite.source_commit(tmp), sha)
            with open(os.path.join(tmp, "f"), "w") as f:
                f.write("b")
            self.assertEqual(suite.source_commit(tmp), sha + " with uncommitted changes")


class CalibrationTableTest(unittest.TestCase):
    ROWS = {("calibrated", "a"): [{"key": "a.x", "table": [{"order": 2, "row": "later", "data": "d2", "cell": "c2"},
                                                          {"order": 1, "row": "first", "data": "d1", "cell": "c1"}]}],
            ("defaults", "a"): [{"key": "a.x", "table": [{"order": 1, "row": "first", "data": "d1", "cell": "e1"}]}],
            ("defaults", None): [{"key": "suite.walls"}]}

    def test_one_line_per_target_in_order_with_a_column_per_set(self):
        lines = report.calibration_table(["calibrated", "defaults"], self.ROWS, "abc123")
        self.assertEqual(lines[0], "| target | data | recommended (calibrated.xml) | built-in defaults |")
        self.assertEqual(lines[2:4], ["| first | d1 | c1 | e1 |", "| later | d2 | c2 | – |"])
        self.assertIn("abc123", lines[-1])
        self.assertEqual(report.calibration_table(["defaults"], {("defaults", None): []}, "x"), [])

    def test_readme_block_is_replaced_between_its_markers_only(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "README.md")
            with open(path, "w") as f:
                f.write("before\n%s\nold table\n%s\nafter\n" % (report.README_BEGIN, report.README_END))
            self.assertTrue(report.update_readme(path, ["| new |"]))
            with open(path) as f:
                self.assertEqual(f.read(), "before\n%s\n| new |\n%s\nafter\n" % (report.README_BEGIN, report.README_END))
            with open(path, "w") as f:
                f.write("no markers\n")
            self.assertFalse(report.update_readme(path, ["| new |"]))


class GatingTest(unittest.TestCase):
    def test_gated_keys_are_unique(self):
        for name, keys in gating.CI_GATED.items():
            with self.subTest(set=name):
                self.assertEqual(len(keys), len(set(keys)))

    def test_broken_lists_failed_and_missing_gated_criteria(self):
        key = gating.CI_GATED["defaults"][0]
        ok = {"defaults": {k: {"passed": True, "value": "v"} for k in gating.CI_GATED["defaults"]}}
        self.assertEqual(gating.broken(ok, ["defaults"]), [])
        failed = {"defaults": dict(ok["defaults"], **{key: {"passed": False, "value": "bad"}})}
        self.assertEqual(len(gating.broken(failed, ["defaults"])), 1)
        missing = {"defaults": {k: v for k, v in ok["defaults"].items() if k != key}}
        self.assertIn("not measured", gating.broken(missing, ["defaults"])[0])

    def test_invariants_fail_on_depth_lost_and_abort(self):
        def result(status=0, depth=0.0, lost=0):
            log = parse_log("")
            log.left_room = lost
            log.removed = lost
            return (None, {"status": status, "log": log, "summary": {"outside_deepest_m": depth}})
        cases = [({}, True), ({"depth": 0.02}, False), ({"lost": 1}, False), ({"status": 1}, False)]
        for kw, passed in cases:
            with self.subTest(**kw):
                self.assertEqual(report.invariants("x", {"run": result(**kw)})["passed"], passed)


class DataTest(unittest.TestCase):
    def test_reference_speed_points(self):
        for rho, v in [(1, 1.06), (2, 0.60), (3, 0.33), (4, 0.16)]:
            with self.subTest(rho=rho):
                self.assertAlmostEqual(float(data.reference_speed(rho)), v, delta=0.02)


if __name__ == "__main__":
    unittest.main()
