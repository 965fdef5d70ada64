"""The crowding maps (maximum density, Fruin's levels of service), the VTK time series read back
with VTK, and the header's own time step."""
import os
import subprocess
import unittest
import xml.etree.ElementTree as ET

import numpy as np

from zen import runner
from zen.analysis import maps
from zen.trajectory import read_trajectory

from ..fixtures import Files, trajectory_text

ZENANALYSE = [runner.python(), "-m", "zen.analysis"]
EXAMPLES = os.environ.get("ZEN_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples"))


class MapsTest(Files):
    def test_fruin_bands_by_area_per_person(self):
        # area per person 1/density; a bound falls into the better band
        cases = [(0.2, "A"), (0.4, "B"), (0.5, "C"), (1.0, "D"), (1.1, "D"), (1.7, "E"), (2.0, "E"),
                 (4.0, "F"), (0.0, "A"), (1 / 3.3, "A")]
        for density, letter in cases:
            with self.subTest(density=density):
                self.assertEqual(maps.FRUIN_BANDS[int(maps.level_of_service(density))][0], letter)
        self.assertEqual(int(maps.level_of_service(float("nan"))), -1)

    def test_max_density_is_the_highest_window_average_over_the_walkable_area(self):
        # four persons stand in cell (1, 1) for 3 frames of 0.1 s, then walk off; window 0.2 s = 2 frames
        still = [(i, 1.5, 1.5) for i in range(4)]
        t = self.traj([still, still, still, [(i, 7.5, 3.5) for i in range(4)]])
        grid = maps.Grid((0, 0, 10, 4), 1.0, self.geo)
        density = maps.max_density(t, grid, window=0.2)
        self.assertAlmostEqual(density[1, 1], 4.0)
        self.assertAlmostEqual(density[7, 3], 2.0)   # one frame of four in a two-frame window
        self.assertAlmostEqual(density[5, 0], 0.0)
        # the closed obstacle (2, 2)-(3, 3) is not walkable: no density there
        self.assertTrue(np.isnan(density[2, 2]))

    def test_cells_outside_half_a_metre_to_one_metre_are_refused(self):
        for cell in (0.4, 1.2):
            with self.assertRaises(ValueError):
                maps.Grid((0, 0, 10, 4), cell)

    def test_header_time_step_and_frame_interval_give_the_frame_times(self):
        text = trajectory_text([[(1, 1, 1)], [(1, 2, 1)], [(1, 3, 1)]], fps=3.333333)
        text = text.replace("</frameRate>", "</frameRate><timeStep>0.05</timeStep><frameInterval>6</frameInterval>")
        path = self.write("t.xml", text)
        t = read_trajectory(path, 0.01)
        self.assertAlmostEqual(t.dt, 0.3)
        self.assertEqual(list(t.times()), [0.0, 0.3, 0.6])
        self.assertAlmostEqual(t.frame_speeds()[1][0], 1 / 0.3)


class VtkSeriesTest(unittest.TestCase):
    """The building example as a VTK time series, read back with Debian's python3-vtk9."""

    @classmethod
    def setUpClass(cls):
        out = os.environ.get("ZEN_OUTPUT_DIR", "/tmp")
        cls.folder = os.path.join(out, "vtk-building")
        os.makedirs(cls.folder, exist_ok=True)
        cls.traj_file = os.path.join(cls.folder, "trajectories.xml")
        ini = os.path.join(EXAMPLES, "building", "ini.xml")
        subprocess.run([runner.find_zensim(None), "-q", ini, "-T", cls.traj_file], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.pvd = os.path.join(cls.folder, "building.pvd")
        cls.result = subprocess.run(ZENANALYSE + [cls.traj_file, "-g", os.path.join(EXAMPLES, "building", "geo.xml"),
                                               "--no-plots", "--maps", "--vtk", cls.pvd, "-o",
                                               os.path.join(cls.folder, "analysis")],
                                 capture_output=True, text=True)

    def test_time_steps_are_the_frames_with_the_people_of_each(self):
        import vtk
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        traj = read_trajectory(self.traj_file)
        sets = ET.parse(self.pvd).getroot().findall("Collection/DataSet")
        people = [d for d in sets if d.get("part") == "0"]
        self.assertEqual(len(people), len(traj.frames))
        self.assertEqual([float(d.get("timestep")) for d in people], [round(t, 6) for t in traj.times()])

        def read(entry):
            reader = vtk.vtkXMLPolyDataReader()
            reader.SetFileName(os.path.join(self.folder, entry.get("file")))
            reader.Update()
            return reader.GetOutput()

        for k in (0, len(people) - 1):
            data = read(people[k])
            self.assertEqual(data.GetNumberOfPoints(), len(traj.frames[k][0]))
            ids = data.GetPointData().GetArray("id")
            self.assertEqual(sorted(ids.GetValue(i) for i in range(ids.GetNumberOfTuples())),
                             sorted(int(i) for i in traj.frames[k][0]))
            for name, components in (("speed", 1), ("orientation", 1), ("axes", 2)):
                self.assertEqual(data.GetPointData().GetArray(name).GetNumberOfComponents(), components)
        self.assertEqual(read(people[0]).GetNumberOfPoints(), 60)
        walls = read([d for d in sets if d.get("part") == "1"][0])
        self.assertGreater(walls.GetNumberOfLines(), 10)

    def test_the_maps_name_the_highest_density_and_its_band(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertRegex(self.result.stdout, r"highest density \(1\.0 m cells, 10 s window\): [0-9.]+ persons/m², "
                                          r"level of service [A-F]")
        self.assertTrue(os.path.getsize(os.path.join(self.folder, "analysis", "max_density.csv")) > 0)

    def test_vtk_needs_a_pvd_name(self):
        run = subprocess.run(ZENANALYSE + [self.traj_file, "--vtk", os.path.join(self.folder, "x.vtp")],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("ERROR: --vtk needs a file name ending in .pvd", run.stderr)


if __name__ == "__main__":
    unittest.main()
