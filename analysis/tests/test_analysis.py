"""Unit tests of the analysis module on small hand-made trajectory and geometry files."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zenanalysis import measures, read_geometry, read_trajectory  # noqa: E402
from zenanalysis.geometry import chain  # noqa: E402

# A 10 m x 4 m room: subroom 0 (x 0..5) and subroom 1 (x 5..10) joined by a crossing at x = 5,
# an exit at x = 10, y 1.5..2.5, and a closed 1 m x 1 m obstacle at (2, 2)-(3, 3).
GEO = """<?xml version="1.0"?>
<geometry version="0.5" caption="t">
  <rooms><room id="0" caption="room">
    <subroom id="0"><polygon><vertex px="5" py="0"/><vertex px="0" py="0"/><vertex px="0" py="4"/><vertex px="5" py="4"/></polygon>
      <obstacle id="0" caption="box" closed="1"><polygon><vertex px="2" py="2"/><vertex px="3" py="2"/>
        <vertex px="3" py="3"/><vertex px="2" py="3"/><vertex px="2" py="2"/></polygon></obstacle></subroom>
    <subroom id="1"><polygon><vertex px="10" py="2.5"/><vertex px="10" py="4"/><vertex px="5" py="4"/></polygon>
      <polygon><vertex px="5" py="0"/><vertex px="10" py="0"/><vertex px="10" py="1.5"/></polygon></subroom>
    <crossings><crossing id="0" subroom1_id="0" subroom2_id="1"><vertex px="5" py="0"/><vertex px="5" py="4"/></crossing></crossings>
  </room></rooms>
  <transitions><transition id="0" caption="exit" room1_id="0" subroom1_id="1" room2_id="-1" subroom2_id="-1">
    <vertex px="10" py="1.5"/><vertex px="10" py="2.5"/></transition></transitions>
</geometry>
"""


def trajectory_text(frames, fps=10.0, footer=True):
    """frames: list of lists of (id, x, y[, a, b, angle]) in metres and degrees."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<trajectoriesDataset>",
           '<header formatVersion = "1.0"><agents>%d</agents><seed>1</seed><frameRate>%f</frameRate></header>'
           % (len(frames[0]) if frames else 0, fps),
           "<geometry>",
           '<door ID="7" color="180" caption="0_7_exit"><point xPos="1000.00" yPos="150.00"/>'
           '<point xPos="1000.00" yPos="250.00"/></door>',
           "</geometry>"]
    for k, agents in enumerate(frames):
        out.append('<frame ID="%d">' % k)
        for ag in agents:
            pid, x, y = ag[:3]
            a, b, ang = ag[3:] if len(ag) > 3 else (0.2, 0.2, 0.0)
            out.append('<agent ID="%d"\txPos="%.2f"\tyPos="%.2f"\tradiusA="%.2f"\tradiusB="%.2f"\t'
                       'ellipseOrientation="%.2f" ellipseColor="0"/>' % (pid, x * 100, y * 100, a * 100, b * 100, ang))
        out.append("</frame>")
    if footer:
        out.append("</trajectoriesDataset>")
    return "\n".join(out) + "\n"


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.geo_path = self.write("geo.xml", GEO)
        self.geo = read_geometry(self.geo_path)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def traj(self, frames, **kw):
        return read_trajectory(self.write("t.xml", trajectory_text(frames, **kw)))


class TrajectoryTest(Files):
    def test_frame_period_follows_the_rounded_step_count(self):
        # fps 8 with steps of 0.01 s: a frame every 13 steps, as zensim writes them
        t = self.traj([[(1, 1, 1)], [(1, 1, 1)]], fps=8.0)
        self.assertAlmostEqual(t.period, 0.13)
        self.assertAlmostEqual(t.times()[1], 0.13)

    def test_positions_in_metres_and_the_transition_caption(self):
        t = self.traj([[(1, 2.5, 1.25)]])
        np.testing.assert_allclose(t.frames[0][1], [[2.5, 1.25]])
        self.assertEqual([d.caption for d in t.doors], ["exit"])
        self.assertAlmostEqual(t.doors[0].width, 1.0)

    def test_a_file_cut_inside_a_frame_keeps_the_complete_frames(self):
        text = trajectory_text([[(1, 1, 1)], [(1, 1.1, 1)]], footer=False)
        cut = text[: text.rindex("<agent")]
        t = read_trajectory(self.write("cut.xml", cut))
        self.assertEqual(len(t.frames), 1)

    def test_speeds_by_central_differences(self):
        t = self.traj([[(1, 1.0 + 0.1 * k, 1)] for k in range(5)])
        _ks, _ps, vs = t.tracks()[1]
        np.testing.assert_allclose(vs, 1.0, atol=1e-6)


class GeometryTest(Files):
    def test_subroom_outlines_close_through_their_doors(self):
        self.assertEqual(sorted(self.geo.subrooms), [(0, 0), (0, 1)])
        self.assertIsNone(chain([((0, 0), (1, 0)), ((1, 0), (1, 1))]))

    def test_depth_outside(self):
        cases = [  # point, depth
            ((1.0, 1.0), 0.0),      # in subroom 0
            ((7.0, 3.0), 0.0),      # in subroom 1
            ((1.0, -0.2), 0.2),     # beyond the south wall
            ((2.5, 2.4), 0.4),      # inside the closed obstacle
            ((10.3, 2.0), 0.3),     # beyond the exit
        ]
        for point, depth in cases:
            with self.subTest(point=point):
                self.assertAlmostEqual(self.geo.depth_outside(np.array([point]))[0], depth, places=6)

    def test_traffic_closes_a_door(self):
        traffic = self.write("traffic.xml", '<traffic version="0.5"><doors><door trans_id="0" state="close"/>'
                                            "</doors></traffic>")
        geo = read_geometry(self.geo_path, traffic)
        self.assertFalse(geo.transitions()[0].open)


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
        script = os.path.join(os.path.dirname(HERE), "zenanalyse.py")
        proc = subprocess.run([sys.executable, script, traj, "-g", self.geo_path, "-a", "8", "1", "10", "3",
                               "-o", out], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("door exit: 1 passages", proc.stdout)
        for name in ["evacuation.csv", "door_flow.csv", "area_0.csv", "overlaps.csv", "penetration.csv",
                     "evacuation.png", "door_flow.png", "area_0.png", "summary.json"]:
            self.assertTrue(os.path.isfile(os.path.join(out, name)), name)

    def test_a_log_of_an_emptied_run_counts_the_last_frame_as_leaving(self):
        traj = self.write("t.xml", trajectory_text([[(1, 9.5, 2)], [(1, 9.9, 2)]]))
        log = self.write("run.log", "INFO: \tx\nPedestrians not evacuated [0] threads [0]\n")
        script = os.path.join(os.path.dirname(HERE), "zenanalyse.py")
        for extra, passages in (([], 0), (["-l", log], 1)):
            with self.subTest(extra=extra):
                out = os.path.join(self.dir.name, "out%d" % passages)
                proc = subprocess.run([sys.executable, script, traj, "-g", self.geo_path, "--no-plots", "-o", out]
                                      + extra, capture_output=True, text=True)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                with open(os.path.join(out, "door_passages.csv")) as f:
                    self.assertEqual(len(f.read().splitlines()) - 1, passages)

    def test_refuses_a_missing_file_and_an_empty_area(self):
        script = os.path.join(os.path.dirname(HERE), "zenanalyse.py")
        for args in (["nothere.xml"], [self.geo_path, "-a", "2", "2", "1", "3"]):
            with self.subTest(args=args):
                proc = subprocess.run([sys.executable, script] + args, capture_output=True, text=True)
                self.assertEqual(proc.returncode, 1)
                self.assertIn("ERROR:", proc.stderr)


if __name__ == "__main__":
    unittest.main()
