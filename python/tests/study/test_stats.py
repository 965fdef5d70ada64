"""Statistics of a variant: the IMO 95th percentile and the N(t) band."""

import unittest

from zen.study.stats import imo_percentile, linear_percentile, nt_band, summary


class ImoPercentileTest(unittest.TestCase):
    def test_rank_by_number_of_runs(self):
        # n runs with the times 101 .. 100+n shuffled: the percentile is the time of rank ceil(0.95 n).
        cases = {1: 101, 10: 110, 19: 119, 20: 119, 21: 120, 50: 148, 100: 195}
        for n, expected in cases.items():
            with self.subTest(runs=n):
                times = [100 + i for i in range(1, n + 1)]
                times = times[1::2] + times[::2]
                self.assertEqual(imo_percentile(times), expected)

    def test_ties_and_empty(self):
        self.assertEqual(imo_percentile([90] * 19 + [300]), 90)
        self.assertIsNone(imo_percentile([]))
        self.assertEqual(summary([4, 1, 3, 2]),
                         {"min": 1, "mean": 2.5, "median": 2.5, "p95_imo": 4, "max": 4})

    def test_linear_percentile(self):
        self.assertEqual(linear_percentile([0, 10], 5), 0.5)
        self.assertEqual(linear_percentile([3, 1, 2], 50), 2)
        self.assertEqual(linear_percentile([7], 95), 7)


class BandTest(unittest.TestCase):
    def test_runs_that_end_early_or_between_frames(self):
        # Frames every 0.5 s. Run a ends at 1.2 s with nobody left; run b ends at 2.1 s with 1 left.
        a = ([0.0, 0.5, 1.0], [4, 2, 1], 1.2, 0)
        b = ([0.0, 0.5, 1.0, 1.5, 2.0], [4, 3, 3, 2, 2], 2.1, 1)
        rows = nt_band([a, b])
        self.assertEqual([r[0] for r in rows], [0.0, 0.5, 1.0, 1.5, 2.0, 2.5])
        self.assertEqual([r[1] for r in rows], [4, 2.5, 2, 1, 1, 0.5])
        self.assertEqual(rows[0][2:], (4, 4))
        self.assertAlmostEqual(rows[1][2], 2.05)
        self.assertAlmostEqual(rows[1][3], 2.95)

    def test_no_runs(self):
        self.assertEqual(nt_band([]), [])


if __name__ == "__main__":
    unittest.main()
