"""The geometry reader: outlines, depth outside the walkable area, closed doors, exits."""
import unittest

import numpy as np

from zen.geometry import chain, read_geometry

from .fixtures import Files

# Two rooms whose ids are not their positions: rooms are addressed by position, as zensim does.
# The hall has the exit "main" and a door to the other room, which has the exit "side". The last
# transition names a room but no subroom on its second side: zensim leaves that side open, so it is
# an exit of the hall, captioned "side" too.
TWO_ROOMS = """<?xml version="1.0"?>
<geometry version="0.5">
  <rooms>
    <room id="7" caption="hall"><subroom id="0"><polygon><vertex px="0" py="0"/><vertex px="4" py="0"/></polygon></subroom></room>
    <room id="3"><subroom id="0"><polygon><vertex px="4" py="0"/><vertex px="8" py="0"/></polygon></subroom></room>
  </rooms>
  <transitions>
    <transition id="0" caption="main" room1_id="0" subroom1_id="0" room2_id="-1" subroom2_id="-1">
      <vertex px="0" py="1"/><vertex px="0" py="2"/></transition>
    <transition id="1" caption="between" room1_id="0" subroom1_id="0" room2_id="1" subroom2_id="0">
      <vertex px="4" py="1"/><vertex px="4" py="2"/></transition>
    <transition id="2" caption="side" room1_id="1" subroom1_id="0" room2_id="-1" subroom2_id="-1">
      <vertex px="8" py="1"/><vertex px="8" py="2"/></transition>
    <transition id="3" caption="side" room1_id="0" subroom1_id="0" room2_id="1">
      <vertex px="2" py="0"/><vertex px="3" py="0"/></transition>
  </transitions>
</geometry>
"""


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

    def test_exits_by_their_pathway_lines(self):
        self.assertEqual(self.geo.exit_lines(), {"room exit": "exit"})
        geo = read_geometry(self.write("two.xml", TWO_ROOMS))
        self.assertEqual(geo.rooms, ["hall", "room 3"])
        self.assertEqual([d.caption for d in geo.exits()], ["main", "side", "side"])
        # The two exits captioned "side" keep their whole pathway lines as labels.
        self.assertEqual(geo.exit_lines(), {"hall main": "main", "room 3 side": "room 3 side",
                                            "hall side": "hall side"})


if __name__ == "__main__":
    unittest.main()
