"""Small hand-made zensim files shared by the tests, and a test case with a scratch folder."""
import os
import tempfile
import unittest

from zen.geometry import read_geometry
from zen.trajectory import read_trajectory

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


def trajectory_text(frames, fps=10.0, footer=True, elevations=None, floors=None):
    """frames: list of lists of (id, x, y[, a, b, angle]) in metres and degrees; elevations: None, or
    per frame the elevation (m) of each agent, written as the attribute zPos; floors: None, or the
    floor elevations (m) of the header."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<trajectoriesDataset>",
           '<header formatVersion = "1.0"><agents>%d</agents><seed>1</seed><frameRate>%f</frameRate>%s</header>'
           % (len(frames[0]) if frames else 0, fps,
              "" if floors is None else "<floors>%s</floors>" % " ".join("%.2f" % (z * 100) for z in floors)),
           "<geometry>",
           '<door ID="7" color="180" caption="0_7_exit"><point xPos="1000.00" yPos="150.00"/>'
           '<point xPos="1000.00" yPos="250.00"/></door>',
           "</geometry>"]
    for k, agents in enumerate(frames):
        out.append('<frame ID="%d">' % k)
        for ag in agents:
            pid, x, y = ag[:3]
            a, b, ang = ag[3:] if len(ag) > 3 else (0.2, 0.2, 0.0)
            z = "" if elevations is None else '\tzPos="%.2f"' % (elevations[k][agents.index(ag)] * 100)
            out.append('<agent ID="%d"\txPos="%.2f"\tyPos="%.2f"\tradiusA="%.2f"\tradiusB="%.2f"\t'
                       'ellipseOrientation="%.2f" ellipseColor="0"%s/>' % (pid, x * 100, y * 100, a * 100, b * 100, ang, z))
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
