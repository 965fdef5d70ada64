"""Unit tests of the analysis on small hand-made trajectory and geometry files, and its command."""
import json
import os
import subprocess
import unittest

import numpy as np

from zen import runner
from zen.analysis import measures
from zen.trajectory import read_trajectory

from ..fixtures import Files, trajectory_text

# The command as its launcher runs it.
ZENANALYSE = [runner.python(), "-m", "zen.analysis"]


class MeasuresTest(Files):
    def test_crossing_and_leaving_events(self):
        # agent 1 crosses the crossing at x = 5 between frames 1 and 2 and leaves after frame 3;
        # agent 2 stays in subroom 0
        frames = [[(1, 4.8, 2), (2, 1, 1)], [(1, 4.95, 2), (2, 1, 1)], [(1, 5.1, 2), (2, 1, 1)],
                  [(1, 9.9, 2), (2, 1, 1)], [(2, 1, 1)]]
        t = self.traj(frames)
        events = measures.door_events(t, self.geo.doors)
        names = [self.geo.doors[i].kind for _t, i, _p in events]
        self.assertEqual(names, ["crossing", "transition"])
        self.assertAlmostEqual(events[0][0], 0.2)
        self.assertAlmostEqual(events[1][0], 0.4)
        _t, inside, out = measures.evacuation_curve(t)
        self.assertEqual(list(inside), [2, 2, 2, 2, 1])
        self.assertEqual(list(out), [0, 0, 0, 0, 1])

    def test_agents_of_the_last_frame_leave_when_the_run_emptied_the_building(self):
        t = self.traj([[(1, 9.8, 2)], [(1, 9.9, 2)]])
        self.assertEqual(measures.door_events(t, self.geo.doors), [])
        events = measures.door_events(t, self.geo.doors, emptied=True)
        self.assertEqual(len(events), 1)
        self.assertAlmostEqual(events[0][0], 0.2)

    def test_steady_flow_between_ten_and_ninety_percent(self):
        self.assertAlmostEqual(measures.steady_flow(np.arange(100) * 0.5), 2.0)
        self.assertIsNone(measures.steady_flow([1.0, 2.0]))

    def test_rectangle_density_and_speed(self):
        # four agents walking at 0.5 m/s, three of them inside a 2 m x 1 m rectangle
        frames = [[(i + 1, 1.2 + 0.5 * i + 0.05 * k, 1.5) for i in range(4)] for k in range(3)]
        t = self.traj(frames)
        _t, rho, vel = measures.rectangle_series(t, (1.0, 1.0, 3.0, 2.0))
        np.testing.assert_allclose(rho, 2.0)
        np.testing.assert_allclose(vel, 0.5, atol=1e-6)

    def test_overlaps_of_ellipses(self):
        cases = [  # second ellipse (x, y, a, b, angle), overlapping
            ((1.35, 1.0, 0.2, 0.2, 0.0), True),     # circles 0.35 apart, radii 0.2 + 0.2
            ((1.45, 1.0, 0.2, 0.2, 0.0), False),
            ((1.45, 1.0, 0.3, 0.2, 0.0), True),     # long axis towards the first one
            ((1.45, 1.0, 0.3, 0.2, 90.0), False),   # long axis across
        ]
        for second, overlapping in cases:
            with self.subTest(second=second):
                t = self.traj([[(1, 1.0, 1.0, 0.2, 0.2, 0.0), (2,) + second]])
                counts, _depth = measures.overlaps(t)
                self.assertEqual(counts[0], int(overlapping))

    def test_stalls_near_a_jamb(self):
        # agent 1 stands 0.3 m from the jamb (10, 1.5) for 6 s, agent 2 for 4 s, agent 3 far away
        n = 61
        frames = [[(1, 9.7, 1.5), (2, 9.7, 2.5) if k < 41 else (2, 9.0 - 0.1 * (k - 41), 2.5), (3, 2, 1)]
                  for k in range(n)]
        t = self.traj(frames)
        st = measures.stalls(t, self.geo.jambs())
        self.assertEqual(sorted(st), [1])
        self.assertAlmostEqual(st[1], 6.0)

    def test_penetration_per_frame(self):
        t = self.traj([[(1, 1, 1)], [(1, 1, -0.05)]])
        frame_max, per_agent = measures.wall_penetration(t, self.geo)
        np.testing.assert_allclose(frame_max, [0.0, 0.05], atol=1e-9)
        self.assertEqual(list(per_agent), [1])


class CommandLineTest(Files):
    def test_writes_csv_and_plots(self):
        frames = [[(1, 9.0 + 0.1 * k, 2)] for k in range(10)] + [[]]
        traj = self.write("t.xml", trajectory_text(frames))
        out = os.path.join(self.dir.name, "out")
        proc = subprocess.run(ZENANALYSE + [traj, "-g", self.geo_path, "-a", "8", "1", "10", "3",
                               "-o", out], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("door exit: 1 passages", proc.stdout)
        for name in ["evacuation.csv", "door_flow.csv", "area_0.csv", "overlaps.csv", "penetration.csv",
                     "evacuation.png", "door_flow.png", "area_0.png", "summary.json"]:
            self.assertTrue(os.path.isfile(os.path.join(out, name)), name)

    def test_a_building_of_two_floors_gets_one_panel_and_one_column_per_floor(self):
        # two people downstairs, one upstairs at 3 m who walks down the stair (z falls to 0)
        frames = [[(1, 1, 1), (2, 2, 1), (3, 5, 1)] for _k in range(6)]
        z = [[0.0, 0.0, max(0.0, 3.0 - 0.75 * k)] for k in range(6)]
        traj = self.write("t.xml", trajectory_text(frames, elevations=z, floors=[0.0, 3.0]))
        out = os.path.join(self.dir.name, "floors")
        proc = subprocess.run(ZENANALYSE + [traj, "-o", out], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("floor 0.00 m: 2 at start, 3 at the end", proc.stdout)
        self.assertIn("floor 3.00 m: 1 at start, 0 at the end", proc.stdout)
        self.assertTrue(os.path.isfile(os.path.join(out, "floors.png")))
        with open(os.path.join(out, "floors.csv")) as f:
            rows = [line.split(",") for line in f.read().splitlines()]
        self.assertEqual(rows[0], ["t_s", "floor 0.00 m", "floor 3.00 m", "between floors"])
        # frame 2 (z 1.5): on neither floor
        self.assertEqual(rows[3][1:], ["2", "0", "1"])
        one = os.path.join(self.dir.name, "one")
        flat = self.write("flat.xml", trajectory_text(frames))
        proc = subprocess.run(ZENANALYSE + [flat, "-o", one, "--no-plots"], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertFalse(os.path.isfile(os.path.join(one, "floors.csv")))

    def test_a_log_of_an_emptied_run_counts_the_last_frame_as_leaving(self):
        traj = self.write("t.xml", trajectory_text([[(1, 9.5, 2)], [(1, 9.9, 2)]]))
        log = self.write("run.log", "INFO: \tx\nPedestrians not evacuated [0] threads [0]\n")
        for extra, passages in (([], 0), (["-l", log], 1)):
            with self.subTest(extra=extra):
                out = os.path.join(self.dir.name, "out%d" % passages)
                proc = subprocess.run(ZENANALYSE + [traj, "-g", self.geo_path, "--no-plots", "-o", out]
                                      + extra, capture_output=True, text=True)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                with open(os.path.join(out, "door_passages.csv")) as f:
                    self.assertEqual(len(f.read().splitlines()) - 1, passages)

    def test_refuses_a_missing_file_and_an_empty_area(self):
        for args in (["nothere.xml"], [self.geo_path, "-a", "2", "2", "1", "3"]):
            with self.subTest(args=args):
                proc = subprocess.run(ZENANALYSE + args, capture_output=True, text=True)
                self.assertEqual(proc.returncode, 1)
                self.assertIn("ERROR:", proc.stderr)


    def test_refuses_cut_non_finite_and_repeated_frame_files(self):
        frames = [[(1, 9.0 + 0.1 * k, 2), (2, 1, 1)] for k in range(6)]
        whole = trajectory_text(frames)
        cases = [
            ("cut", whole[: len(whole) * 2 // 3], "ends before its closing tag"),
            ("no footer", trajectory_text(frames, footer=False), "ends before its closing tag"),
            ("nan", whole.replace('xPos="920.00"', 'xPos="nan"', 1), "is not a finite number"),
            ("inf", whole.replace('yPos="100.00"', 'yPos="inf"', 1), "is not a finite number"),
            ("repeated", whole.replace('<frame ID="3">', '<frame ID="2">', 1), "frame 2 appears twice"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                traj = self.write(name.replace(" ", "_") + ".xml", text)
                out = os.path.join(self.dir.name, "refused_" + name.replace(" ", "_"))
                proc = subprocess.run(ZENANALYSE + [traj, "-o", out, "--no-plots"], capture_output=True, text=True)
                self.assertEqual(proc.returncode, 1, proc.stdout)
                self.assertIn("ERROR: ", proc.stderr)
                self.assertIn(message, proc.stderr)

    def test_summary_is_valid_json_without_nan(self):
        # one agent standing: no passages, so no flow; every value is a number or null
        frames = [[(1, 5, 2)] for _k in range(4)]
        traj = self.write("t.xml", trajectory_text(frames))
        out = os.path.join(self.dir.name, "json")
        proc = subprocess.run(ZENANALYSE + [traj, "-g", self.geo_path, "-o", out, "--no-plots"],
                              capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(os.path.join(out, "summary.json")) as f:
            text = f.read()
        json.loads(text, parse_constant=lambda name: self.fail("not JSON: %s" % name))
        self.assertNotIn("NaN", text)

    def test_the_header_time_step_and_interval_time_the_frames(self):
        # frames every 25 steps of 0.005 s: 0.125 s apart, whatever --ini would have said
        frames = [[(1, 1 + 0.1 * k, 2)] for k in range(4)]
        text = trajectory_text(frames, fps=8.0).replace(
            "</frameRate>", "</frameRate><timeStep>0.005</timeStep><frameInterval>25</frameInterval>")
        traj = read_trajectory(self.write("t.xml", text))
        self.assertAlmostEqual(traj.step, 0.005)
        np.testing.assert_allclose(traj.times(), [0, 0.125, 0.25, 0.375])


if __name__ == "__main__":
    unittest.main()
