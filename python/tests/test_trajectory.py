"""The trajectory reader: units, the geometry block, frame times, files cut short."""
import unittest

import numpy as np

from zen.trajectory import read_trajectory

from .fixtures import Files, trajectory_text


class TrajectoryTest(Files):
    def test_frame_period_follows_the_rounded_step_count(self):
        # fps 8 with steps of 0.01 s: a frame every 13 steps, as zensim writes them
        t = self.traj([[(1, 1, 1)], [(1, 1, 1)]], fps=8.0)
        self.assertAlmostEqual(t.period, 0.13)
        self.assertAlmostEqual(t.times()[1], 0.13)

    def test_the_run_time_step_gives_the_frame_times(self):
        # fps 10 with steps of 0.02 s: a frame every 5 steps, 0.1 s apart
        path = self.write("t.xml", trajectory_text([[(1, 1, 1)]] * 3, fps=10.0))
        np.testing.assert_allclose(read_trajectory(path, step=0.02).times(), [0.0, 0.1, 0.2])
        np.testing.assert_allclose(read_trajectory(path, step=0.03).times(), [0.0, 0.09, 0.18])

    def test_header_positions_in_metres_and_the_transition_caption(self):
        t = self.traj([[(1, 2.5, 1.25), (4, 1, 1)]])
        self.assertEqual(t.header, {"agents": 2, "seed": 1, "frameRate": 10.0})
        self.assertEqual((t.agents, t.seed, t.fps), (2, 1, 10.0))
        np.testing.assert_allclose(t.frames[0][1], [[2.5, 1.25], [1.0, 1.0]])
        np.testing.assert_array_equal(t.frames[0][0], [1, 4])
        self.assertEqual([d.caption for d in t.doors], ["exit"])
        self.assertAlmostEqual(t.doors[0].width, 1.0)
        self.assertTrue(t.complete)
        self.assertTrue(t.consecutive())

    def test_a_file_cut_inside_a_frame_keeps_the_complete_frames(self):
        text = trajectory_text([[(1, 1, 1)], [(1, 1.1, 1)]], footer=False)
        cases = {"inside a frame": text[: text.rindex("<agent")], "before the footer": text}
        for name, cut in cases.items():
            with self.subTest(name):
                t = read_trajectory(self.write("cut.xml", cut))
                self.assertEqual(len(t.frames), 1 if name == "inside a frame" else 2)
                self.assertFalse(t.complete)

    def test_counts_and_numbering(self):
        t = self.traj([[(1, 1, 1), (2, 2, 2)], [(2, 2.1, 2)], []])
        self.assertEqual(t.counts(), [2, 1, 0])
        t.frame_ids = [0, 2, 3]
        self.assertFalse(t.consecutive())

    def test_elevations_tell_the_floors_apart(self):
        # two people on the ground floor, two upstairs at 3 m, one on the stair between
        frames = [[(1, 1, 1), (2, 2, 1), (3, 1, 1), (4, 2, 1), (5, 5, 1)]] * 3
        z = [[0.0, 0.0, 3.0, 3.0, 1.37]] * 3
        t = self.traj(frames, elevations=z, floors=[0.0, 3.0])
        np.testing.assert_allclose(t.elevations[0], [0.0, 0.0, 3.0, 3.0, 1.37])
        self.assertEqual(t.floors(), [0.0, 3.0])
        self.assertEqual(t.header["floors"], [0.0, 3.0])
        np.testing.assert_array_equal(t.on_floor(0, 3.0), [False, False, True, True, False])
        one = self.traj(frames)
        self.assertIsNone(one.elevations)
        self.assertEqual(one.floors(), [0.0])
        self.assertTrue(one.on_floor(0, 0.0).all())

    def test_speeds_by_central_differences(self):
        t = self.traj([[(1, 1.0 + 0.1 * k, 1)] for k in range(5)])
        _ks, _ps, vs = t.tracks()[1]
        np.testing.assert_allclose(vs, 1.0, atol=1e-6)


if __name__ == "__main__":
    unittest.main()
