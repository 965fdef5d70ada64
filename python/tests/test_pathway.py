"""The pathway reader: records per line and per exit."""
import unittest

from zen.pathway import exit_counts, read_pathway

from .fixtures import Files

PATHWAY = ("##pedestrian ways\n#nomenclature roomid  caption\n#data room exit_id\n"
           "hall main\nhall main\nhall inner door\nroom 3 side\n")


class PathwayTest(Files):
    def test_records_and_exits(self):
        path = self.write("p_p0", PATHWAY)
        self.assertEqual(read_pathway(path), {"hall main": 2, "hall inner door": 1, "room 3 side": 1})
        exits = {"hall main": "main", "room 3 side": "room 3 side", "hall side": "hall side"}
        self.assertEqual(exit_counts(path, exits), {"main": 2, "room 3 side": 1, "hall side": 0})


if __name__ == "__main__":
    unittest.main()
