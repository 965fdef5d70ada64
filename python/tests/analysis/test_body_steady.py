"""Unit tests of the body and steady-state measures on constructed shapes and trajectories whose answers
are known."""
import unittest

import numpy as np

from zen.analysis import bodies, steady
from zen.analysis.bodies import _ellipse_support
from zen.geometry import read_geometry

from ..fixtures import Files


def brute_ellipse_depth(c1, a1, b1, f1, c2, a2, b2, f2, k=40000):
    th = np.linspace(0.0, 2 * np.pi, k, endpoint=False)[None, :]
    d = np.asarray(c1, float) - np.asarray(c2, float)
    h = (np.cos(th) * d[:, 0:1] + np.sin(th) * d[:, 1:2] + _ellipse_support(a1, b1, f1, th)
         + _ellipse_support(a2, b2, f2, th))
    return h.min(axis=1)


class EllipseDepthTest(unittest.TestCase):
    def test_known_pairs(self):
        r = 0.25
        cases = [  # name, (c1, a1, b1, phi1), (c2, a2, b2, phi2), depth
            # circles: r1 + r2 − d, overlapping or apart (minus the gap)
            ("circles 0.4 m apart", ((0, 0), r, r, 0), ((0.4, 0), r, r, 0), 0.1),
            ("circles 1 m apart", ((0, 0), r, r, 0), ((1, 0), r, r, 0), -0.5),
            ("circles touching", ((0, 0), r, r, 0), ((0, 0.5), r, r, 0), 0.0),
            # equal ellipses a 0.3, b 0.2 side by side along their long axis: 2a − d (the nearest way out
            # is along the axis as long as the depth is below the curvature radius 2b²/a of the sum ellipse)
            ("along the long axes", ((0, 0), 0.3, 0.2, 0), ((0.55, 0), 0.3, 0.2, 0), 0.05),
            ("along the short axes", ((0, 0), 0.3, 0.2, 0), ((0, 0.35), 0.3, 0.2, 0), 0.05),
            ("turned by 90°", ((0, 0), 0.3, 0.2, np.pi / 2), ((0.35, 0), 0.3, 0.2, np.pi / 2), 0.05),
            # a long ellipse nose to the side of a circle: a + r − d
            ("nose to side", ((0, 0), 0.5, 0.2, 0), ((0.7, 0), r, r, 0), 0.05),
            # one inside the other, concentric circles: the shorter way out is r1 + r2
            ("concentric", ((1, 1), 0.2, 0.2, 0), ((1, 1), 0.1, 0.1, 0), 0.3),
        ]
        for name, e1, e2, depth in cases:
            with self.subTest(name):
                got = bodies.ellipse_depth(*e1, *e2)[0]
                self.assertAlmostEqual(got, depth, places=6)
                self.assertAlmostEqual(bodies.ellipse_depth(*e2, *e1)[0], depth, places=6)

    def test_random_pairs_agree_with_a_fine_search(self):
        rng = np.random.default_rng(7)
        n = 500
        args = (rng.uniform(-0.3, 0.3, (n, 2)), rng.uniform(0.15, 0.7, n), rng.uniform(0.15, 0.3, n),
                rng.uniform(-3, 3, n), rng.uniform(-0.3, 0.3, (n, 2)), rng.uniform(0.15, 0.7, n),
                rng.uniform(0.15, 0.3, n), rng.uniform(-3, 3, n))
        np.testing.assert_allclose(bodies.ellipse_depth(*args), brute_ellipse_depth(*args), atol=1e-6)

    def test_a_t_shaped_overlap_that_the_radii_along_the_centre_line_miss(self):
        # a long ellipse along x and one along y with centres (0.5, 0.5) apart: the point (0.5, 0.1) lies
        # in both, yet their radii along the centre line sum to 0.54 m, less than the 0.71 m between them
        got = bodies.ellipse_depth((0, 0), 0.6, 0.2, 0, (0.5, 0.5), 0.6, 0.2, np.pi / 2)[0]
        self.assertGreater(got, 0.0)
        for c, phi in (((0, 0), 0.0), ((0.5, 0.5), np.pi / 2)):
            rel = np.array([0.5, 0.1]) - c
            along = rel @ [np.cos(phi), np.sin(phi)]
            across = rel @ [-np.sin(phi), np.cos(phi)]
            self.assertLess((along / 0.6) ** 2 + (across / 0.2) ** 2, 1.0)
        radius = 0.6 * 0.2 / np.hypot(0.2 * np.cos(np.pi / 4), 0.6 * np.sin(np.pi / 4))
        self.assertLess(2 * radius, np.hypot(0.5, 0.5))


class SegmentDepthTest(unittest.TestCase):
    def test_known_cases(self):
        cases = [  # name, body (c, a, b, phi), segment (p, q), depth
            ("flat wall, short axis across", ((0, 0.15), 0.3, 0.2, 0), ((-5, 0), (5, 0)), 0.05),
            ("flat wall, long axis across", ((0, 0.25), 0.3, 0.2, np.pi / 2), ((-5, 0), (5, 0)), 0.05),
            ("wall 0.5 m off", ((0, 0.5), 0.25, 0.25, 0), ((-5, 0), (5, 0)), -0.25),
            # the end point of a wall 5 cm inside a circle: r − distance
            ("jamb in the body", ((0, 0), 0.25, 0.25, 0), ((0.2, 0), (5, 0)), 0.05),
            ("jamb cut sideways", ((0, 0), 0.25, 0.25, 0), ((0, 0.2), (0, 5)), 0.05),
            # a body passing through a door opening beside the wall's end, not touching it
            ("beside the jamb", ((0, 0), 0.25, 0.25, 0), ((0.3, 0), (0.3, 5)), -0.05),
            # a wall at 45°, body centre 0.1 m from its line: support √((a² + b²)/2) − 0.1
            ("tilted wall", ((0, 0), 0.3, 0.2, 0), ((-5 + 0.1 * 2 ** 0.5, -5), (5 + 0.1 * 2 ** 0.5, 5)),
             np.sqrt((0.09 + 0.04) / 2) - 0.1),
        ]
        for name, body, (p, q), depth in cases:
            with self.subTest(name):
                self.assertAlmostEqual(bodies.segment_depth(*body, p, q)[0], depth, places=5)
                self.assertAlmostEqual(bodies.segment_depth(*body, q, p)[0], depth, places=5)


# A corridor 10 m x 2 m along x (walls at y = 0 and y = 2) with its exit at x = 10.
CORRIDOR = """<?xml version="1.0"?>
<geometry version="0.5" caption="c"><rooms><room id="0" caption="corridor"><subroom id="0">
  <polygon><vertex px="10" py="0"/><vertex px="0" py="0"/><vertex px="0" py="2"/><vertex px="10" py="2"/></polygon>
</subroom></room></rooms>
<transitions><transition id="0" caption="exit" room1_id="0" subroom1_id="0" room2_id="-1" subroom2_id="-1">
  <vertex px="10" py="0"/><vertex px="10" py="2"/></transition></transitions></geometry>
"""


class BodyMeasuresTest(Files):
    def test_overlaps_and_wall_reach_of_a_constructed_run(self):
        geo = read_geometry(self.write("c.xml", CORRIDOR))
        # frame 0: circles r 0.2 at x 2 and 2.35 overlap by 0.05; a third at y 0.17 lets the south wall
        # cut 3 cm into it; frame 1: all apart, the third 0.1 m off the wall (near it), the others not
        frames = [[(1, 2.0, 1.0, 0.2, 0.2, 0), (2, 2.35, 1.0, 0.2, 0.2, 0), (3, 6.0, 0.17, 0.2, 0.2, 0)],
                  [(1, 2.0, 1.0, 0.2, 0.2, 0), (2, 3.0, 1.0, 0.2, 0.2, 0), (3, 6.0, 0.3, 0.2, 0.2, 0)]]
        t = self.traj(frames)
        s = bodies.summary(bodies.body_measures(t, geo.walls))
        self.assertEqual(s["person_frames"], 6)
        self.assertEqual(s["overlap_pairs"], 1)
        self.assertAlmostEqual(s["pairs_per_person_frame"], 1 / 6)
        self.assertAlmostEqual(s["overlap"]["max"], 0.05, places=4)
        self.assertEqual(s["near_wall"], 2)            # body 3 in both frames
        self.assertAlmostEqual(s["beyond_share"], 0.5)
        self.assertAlmostEqual(s["beyond"]["max"], 0.03, places=4)
        # only the agents the selection keeps count
        sel = bodies.summary(bodies.body_measures(t, geo.walls, select=lambda k, time, ids, xy: ids != 2))
        self.assertEqual((sel["person_frames"], sel["overlap_pairs"]), (4, 0))

    def test_pooled_quantiles_of_several_runs(self):
        runs = [{"person_frames": 10, "depths": np.array([0.01, 0.02]), "reaches": np.zeros(4)},
                {"person_frames": 30, "depths": np.array([0.03, 0.04]), "reaches": np.array([0.0, 0.05])}]
        s = bodies.summary(runs)
        self.assertEqual((s["person_frames"], s["overlap_pairs"], s["near_wall"]), (40, 4, 6))
        self.assertAlmostEqual(s["overlap"]["p50"], 0.025)
        self.assertAlmostEqual(s["overlap"]["max"], 0.04)
        self.assertAlmostEqual(s["beyond_share"], 1 / 6)
        self.assertIsNone(bodies.summary([]))


class SteadyTest(Files):
    def test_stationary_window(self):
        t = np.arange(0, 40.01, 0.5)
        cases = [  # name, density, speed, window, stationary, mean speed
            ("constant", np.full_like(t, 2.0), np.full_like(t, 0.6), (10, 30), True, 0.6),
            # accelerating from 0.5 to 1.1 m/s over the window: halves 0.65 and 0.95 apart by more than 10 %
            ("accelerating", np.full_like(t, 1.0), 0.5 + 0.6 * np.clip((t - 10) / 20, 0, 1), (10, 30), False, 0.8),
            # density falling 5.25 -> 4.75 (a release wave arrives): halves 5.12 and 4.88, within 10 %
            # of 5 by density, but the speed rises 0.04 -> 0.15: halves 0.068 and 0.123, beyond 0.05 m/s
            ("release wave", 5.25 - 0.5 * np.clip((t - 10) / 20, 0, 1), 0.04 + 0.11 * np.clip((t - 10) / 20, 0, 1),
             (10, 30), False, 0.095),
            # slow jam: speeds 0.02 and 0.05 differ by 150 % but by less than the 0.05 m/s floor
            ("slow", np.full_like(t, 5.0), np.where(t < 20, 0.02, 0.05), (10, 30), True, None),
            ("run too short", np.full_like(t, 2.0), np.full_like(t, 0.6), (10, 45), False, 0.6),
        ]
        for name, rho, v, window, ok, mean in cases:
            with self.subTest(name):
                w = steady.steady_window(t, rho, v, window)
                self.assertEqual(w["stationary"], ok)
                if mean is not None:
                    self.assertAlmostEqual(w["speed"], mean, delta=0.01)

    def test_area_and_line_series_of_a_constructed_crowd(self):
        # four agents 0.5 m apart in x walking at 1 m/s, one of them also 1 m/s in y: frames 0.1 s apart
        frames = []
        for k in range(6):
            frames.append([(1, 1.0 + 0.1 * k, 1.0), (2, 1.5 + 0.1 * k, 1.0), (3, 2.0 + 0.1 * k, 1.0 + 0.1 * k),
                           (4, 5.0 + 0.1 * k, 0.5)])
        t = self.traj(frames)
        times, rho, v, count = steady.area_series(t, (0.5, 0.0, 3.5, 2.0))
        self.assertEqual(list(count), [3] * 6)
        np.testing.assert_allclose(rho, 3 / 6.0)
        np.testing.assert_allclose(v, 1.0, atol=1e-6)            # along x only
        _t, lam, vx, lateral = steady.line_series(t, 0.5, 3.5)
        np.testing.assert_allclose(lam, 1.0)
        np.testing.assert_allclose(vx, 1.0, atol=1e-6)
        self.assertAlmostEqual(lateral[0], 0.0)
        self.assertAlmostEqual(lateral[5], np.std([1.0, 1.0, 1.5]), places=6)

    def test_first_passages_and_slope(self):
        # the line (5, 0)->(5, 4), crossed eastwards from its left to its right; frames 0.1 s apart.
        # Agent 1 crosses between frames 1 and 2 (4.9 -> 5.3: a quarter of the way, t = 0.125 s), walks
        # back (crossing westwards at t = 0.26 s) and east again (not counted: first passages only);
        # agent 2 crosses at t = 0.05 s beyond the segment's end (the whole line counts); agent 3 walks
        # west across it at t = 0.05 s (a passage only of the reversed line); agent 4 never reaches it
        frames = [[(1, 4.7, 1), (2, 4.9, 6), (3, 5.5, 1), (4, 1, 1)],
                  [(1, 4.9, 1), (2, 5.1, 6), (3, 4.5, 1), (4, 1, 1)],
                  [(1, 5.3, 1), (2, 5.3, 6), (3, 4.0, 1), (4, 1, 1)],
                  [(1, 4.8, 1), (2, 5.5, 6), (3, 3.5, 1), (4, 1, 1)],
                  [(1, 5.2, 1), (2, 5.7, 6), (3, 3.0, 1), (4, 1, 1)]]
        t = self.traj(frames)
        got = steady.first_passages(t, (5, 0), (5, 4))
        np.testing.assert_allclose(got, [0.05, 0.125])
        np.testing.assert_allclose(steady.first_passages(t, (5, 4), (5, 0)), [0.05, 0.26])  # agents 3 and 1
        self.assertAlmostEqual(steady.slope([0.8, 1.0, 1.2], [1.61, 1.81, 2.01]), 1.0)
        self.assertIsNone(steady.slope([1.0], [2.0]))


if __name__ == "__main__":
    unittest.main()
