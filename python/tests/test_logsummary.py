"""The log parser: status lines, removals and the summary lines, with their types."""
import unittest

from zen import logsummary
from zen.logsummary import last_error, parse_log

LOG = ("INFO: \tx\n"
       "t=0.000000\nupdate building\n>> Frames : 1\nt=12.340000\n"
       "WARNING: Building::update() pedestrian [3] left the room/subroom [r][0/0] via unknown exit[??4] "
       "Position: (1.000000, 2.000000)\n"
       "pedestrian 3 relocated from room/subroom [r] 0/0 to [r] 0/1 \n"
       "\tCRITICAL: one ped was removed due to high velocity\n"
       "WARNING: \tpedestrian [7] removed at t=12.30 s at (4.000000, 5.000000), not evacuated: "
       "faster than its desired speed + 0.5 m/s\n"
       "WARNING: \tpedestrian [8] removed at t=13.00 s at (4.000000, -0.100000), not evacuated: "
       "pushed out of its room\n"
       "WARNING: \tpedestrian [9] removed at t=14.00 s at (1.000000, 1.000000), not evacuated: no route\n"
       "DELETE 11\n"
       "ERROR: \tbad\n"
       "\nPedestrians not evacuated [6] threads [4]\nPedestrians removed [4]\n"
       "\nExec Time [s]     : 1.25\n"
       "Evac Time [s]     : 93\n"
       "Real Time Factor  : 74.40 X\n")


class LogSummaryTest(unittest.TestCase):
    def test_status_lines(self):
        out = parse_log(LOG)
        self.assertEqual(out.speed_removals, 1)  # the removal line, not the CRITICAL line besides it
        self.assertEqual(out.left_room, 1)       # pushed out of its room: lost through a wall
        self.assertEqual(out.left_subroom, 1)
        self.assertEqual(out.relocated, 1)
        self.assertEqual(out.removals, {logsummary.SPEED_REASON: 1, logsummary.WALL_REASON: 1, "no route": 1})
        self.assertEqual(out.deleted, 1)
        self.assertEqual(out.errors, ["ERROR: \tbad"])

    def test_summary_lines_and_their_types(self):
        out = parse_log(LOG)
        values = {"not_evacuated": (6, int), "threads": (4, int), "removed": (4, int), "exec_time": (1.25, float),
                  "evac_time": (93, int), "real_time_factor": (74.4, float), "last_step": (12.34, float)}
        for name, (value, kind) in values.items():
            with self.subTest(name):
                self.assertEqual(getattr(out, name), value)
                self.assertIs(type(getattr(out, name)), kind)
        self.assertTrue(out.finished)

    def test_without_removals_or_summary(self):
        out = parse_log("Pedestrians not evacuated [0] threads [1]\nEvac Time [s]     : 5\n")
        self.assertEqual((out.removed, out.speed_removals, out.left_room, out.removals), (0, 0, 0, {}))
        self.assertEqual((out.not_evacuated, out.evac_time, out.exec_time), (0, 5, None))
        cut = parse_log(LOG.split("\nPedestrians not evacuated")[0])
        self.assertFalse(cut.finished)
        self.assertIsNone(cut.not_evacuated)
        # A run shorter than the clock's resolution prints an infinite real-time factor.
        self.assertEqual(parse_log("Real Time Factor  : inf X\n").real_time_factor, float("inf"))

    def test_pre_movement_and_standing_still(self):
        text = ("INFO: \tpedestrian 3 starts after its pre-movement time of 6.23 s\n"
                "INFO: \tpedestrian 12 starts after its pre-movement time of 10.00 s\n"
                "Pedestrians not evacuated [0] threads [1]\nPedestrians standing still [2]\n"
                "Evac Time [s]     : 39\nEvac Time with pre-movement [s]: 39.76, travel time alone [s]: 36.06\n")
        out = parse_log(text)
        self.assertEqual(out.start_times, {3: 6.23, 12: 10.0})
        self.assertEqual((out.evac_time_with_premovement, out.travel_time), (39.76, 36.06))
        self.assertEqual(out.standing_still, 2)
        self.assertEqual(out.evac_time, 39)
        plain = parse_log(LOG)
        self.assertEqual((plain.start_times, plain.evac_time_with_premovement, plain.standing_still), ({}, None, 0))

    def test_last_error(self):
        cases = [  # log, error output, shown
            ("INFO: \tok\nERROR: \tfirst\nERROR: \tsecond\n", "", "ERROR: \tsecond"),
            ("ERROR: \tin the log\n", "Error!!! File [x] could not be opened!\n", "Error!!! File [x] could not be opened!"),
            ("INFO: \tok\n", "terminate called\nAborted\n\n", "Aborted"),
            ("", "", ""),
        ]
        for log, err, shown in cases:
            with self.subTest(shown=shown):
                self.assertEqual(last_error(log, err), shown)


if __name__ == "__main__":
    unittest.main()
