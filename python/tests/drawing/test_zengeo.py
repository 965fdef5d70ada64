"""zengeo: the DXF import and its refusals, the SVG round trip, the check and the previews of every
bundled example."""
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from tests.drawing.office_dxf import make_office
from zen.drawing.plan import plan_to_xml, read_plan

BUILD = Path(os.environ.get("ZEN_BIN_DIR", Path(__file__).resolve().parents[3] / "build"))
ZENGEO = str(BUILD / "zengeo")
EXAMPLES = Path(os.environ.get("ZEN_EXAMPLES", Path(__file__).resolve().parents[3] / "examples"))
OFFICE = Path(__file__).resolve().parents[3] / "tests" / "data" / "office"
SVG = "{http://www.w3.org/2000/svg}"


def zengeo(*args, cwd=None):
    r = subprocess.run([ZENGEO] + [str(a) for a in args], capture_output=True, text=True, cwd=cwd)
    return r.returncode, r.stdout + r.stderr


class Scratch(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="zengeo_test_")
        self.dir = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()


class DxfImport(Scratch):
    def test_the_office_floor_becomes_a_geometry_in_metres_that_would_run(self):
        make_office(self.dir / "office.dxf")
        status, out = zengeo("import", self.dir / "office.dxf", "-o", self.dir / "geo.xml")
        self.assertEqual(status, 0, out)
        self.assertIn("units: millimetres, 0.001 m per drawing unit", out)
        self.assertRegex(out, r"end points within 0.01 m are joined .*doors and exits within 0.05 m of a boundary")
        plan = read_plan(self.dir / "geo.xml")
        self.assertEqual([r.caption for r in plan.rooms], ["office south", "office north", "corridor"])
        self.assertEqual(plan.bounds(), (0.0, 0.0, 20.0, 15.0))
        self.assertEqual(sorted(d.is_exit for d in plan.transitions()), [False, False, True, True])
        self.assertEqual([d.caption for d in plan.transitions()], ["door 0", "door 1", "exit 2", "exit east"])
        self.assertEqual(len(plan.rooms[0].subrooms[0].obstacles), 1)
        # Walls stop at the doors: every outline closes through its doors.
        for r, room in enumerate(plan.rooms):
            self.assertIsNotNone(plan.outline(r, 0), room.caption)
        text = (self.dir / "geo.xml").read_text()
        self.assertRegex(text, r"<!-- imported by zengeo from office.dxf \(sha256 [0-9a-f]{64}\)")
        status, out = zengeo("check", self.dir / "geo.xml")
        self.assertEqual(status, 0, out)

    def test_scale_overrides_the_units_of_the_drawing(self):
        make_office(self.dir / "office.dxf")
        status, out = zengeo("import", self.dir / "office.dxf", "-o", self.dir / "geo.xml", "--scale", "0.002")
        self.assertEqual(status, 0, out)
        self.assertEqual(read_plan(self.dir / "geo.xml").bounds(), (0.0, 0.0, 40.0, 30.0))

    def test_the_importer_refuses_what_it_cannot_place_by_handle_position_and_cause(self):
        cases = [
            ("door_off", r"handle \w+ on layer DOORS at \(9\.75, 6\.30\): a door on no boundary: 0\.300 m from the "
                         r"nearest area boundary \(at most 0\.050 m\)"),
            ("open_outline", r"handle \w+(,\w+)* on layer ROOMS at \([0-9., ]+\): an outline that does not close: open "
                             r"between \(0\.00, 9\.00\) and \(0\.00, 6\.00\)|open between \(0\.00, 6\.00\) and "
                             r"\(0\.00, 9\.00\)"),
            ("text_outside", r"handle \w+ on layer ROOMS at \(30\.00, 30\.00\): a text <garden> outside every area"),
            ("unknown_layer", r"handle \w+ on layer FURNITURE at \(1\.00, 1\.00\): on a layer zengeo does not know"),
            ("caption_of_no_door", r"handle \w+ on layer DOORS at \(15\.00, 3\.00\): a text <side door> that captions "
                                   r"no door \(none within 1 m without a caption\)"),
            ("exit_between_rooms", r"handle \w+ on layer EXITS at \(2\.50, 9\.00\): an exit on the boundary shared by "
                                   r"two areas \(<office north> and <corridor>\)"),
        ]
        for variant, message in cases:
            with self.subTest(variant):
                drawing = self.dir / (variant + ".dxf")
                make_office(drawing, variant)
                out_file = self.dir / (variant + ".xml")
                status, out = zengeo("import", drawing, "-o", out_file)
                self.assertEqual(status, 1, out)
                self.assertRegex(out, "ERROR: \tnot placed: " + message)
                self.assertIn("could not be placed; nothing written", out)
                self.assertFalse(out_file.exists())
                # --lenient writes the rest, still listing what was left out.
                status, out = zengeo("import", drawing, "-o", out_file, "--lenient")
                self.assertEqual(status, 0, out)
                self.assertRegex(out, "WARNING: \tnot placed: " + message)
                self.assertTrue(out_file.exists())

    def hall_and_stair(self, up_text=True):
        """A 10 m x 5 m hall (in metres, $INSUNITS unset) with a stair up to the east and its exit."""
        import ezdxf
        doc = ezdxf.new("R2010")
        doc.header["$INSUNITS"] = 0
        msp = doc.modelspace()
        msp.add_lwpolyline([(0, 0), (10, 0), (10, 5), (0, 5)], close=True, dxfattribs={"layer": "ROOMS"})
        msp.add_text("hall", dxfattribs={"layer": "ROOMS"}).set_placement((4, 2.5))
        msp.add_lwpolyline([(10, 2), (14, 2), (14, 3.5), (10, 3.5)], close=True, dxfattribs={"layer": "STAIRS"})
        if up_text:
            msp.add_text("up", dxfattribs={"layer": "STAIRS"}).set_placement((13.5, 2.7))
        msp.add_line((10, 2), (10, 3.5), dxfattribs={"layer": "DOORS"})
        msp.add_line((14, 2), (14, 3.5), dxfattribs={"layer": "EXITS"})
        doc.saveas(self.dir / "stair.dxf")
        return self.dir / "stair.dxf"

    def test_a_stair_gets_its_up_end_from_the_text_up(self):
        status, out = zengeo("import", self.hall_and_stair(), "-o", self.dir / "geo.xml")
        self.assertEqual(status, 0, out)
        self.assertIn("units: unitless, read as metres, 1 m per drawing unit", out)
        plan = read_plan(self.dir / "geo.xml")
        stair = plan.rooms[1].subrooms[0]
        self.assertEqual((plan.rooms[1].caption, stair.kind), ("stair 1", "stair"))
        self.assertEqual((stair.up, stair.down), ((14.0, 2.75), (10.0, 2.75)))
        self.assertEqual(zengeo("check", self.dir / "geo.xml")[0], 0)
        # Without the text the option gives the side; without either the stair is refused.
        stair_dxf = self.hall_and_stair(up_text=False)
        status, out = zengeo("import", stair_dxf, "-o", self.dir / "west.xml", "--stair-up", "west")
        self.assertEqual(status, 0, out)
        self.assertEqual(read_plan(self.dir / "west.xml").rooms[1].subrooms[0].up, (10.0, 2.75))
        status, out = zengeo("import", stair_dxf, "-o", self.dir / "none.xml")
        self.assertEqual(status, 1)
        self.assertRegex(out, r"on layer STAIRS at \(10\.00, 2\.00\): a stair without a text \"up\"")

    def test_one_room_joins_the_areas_by_crossings(self):
        status, out = zengeo("import", self.hall_and_stair(), "-o", self.dir / "geo.xml", "--one-room")
        self.assertEqual(status, 0, out)
        plan = read_plan(self.dir / "geo.xml")
        self.assertEqual([len(r.subrooms) for r in plan.rooms], [2])
        self.assertEqual([(d.sub1, d.sub2) for d in plan.crossings()], [(0, 1)])
        self.assertEqual([d.is_exit for d in plan.transitions()], [True])
        self.assertEqual(zengeo("check", self.dir / "geo.xml")[0], 0)

    def test_a_drawing_that_is_no_dxf_is_refused(self):
        (self.dir / "plan.dxf").write_text("this is no drawing\n")
        status, out = zengeo("import", self.dir / "plan.dxf", "-o", self.dir / "geo.xml")
        self.assertEqual(status, 1)
        self.assertIn("ERROR:", out)
        self.assertFalse((self.dir / "geo.xml").exists())


def _geometries():
    return sorted(EXAMPLES.glob("*/geo.xml")) + [OFFICE / "geo.xml"]


def _body(path):
    """The geometry as zengeo writes it, without the comment naming its source."""
    plan = read_plan(path)
    plan.source = ""
    return plan_to_xml(plan)


class Preview(Scratch):
    def test_the_preview_of_every_bundled_example_parses_and_holds_every_door_id(self):
        for geo in _geometries():
            with self.subTest(str(geo)):
                svg = self.dir / (geo.parent.name + ".svg")
                status, out = zengeo("preview", geo, "-o", svg)
                self.assertEqual(status, 0, out)
                root = ET.parse(svg).getroot()
                labels = {(t.get("data-kind"), t.get("data-id")): t.text for t in root.iter(SVG + "text")
                          if t.get("class") == "door-label"}
                source = ET.parse(geo).getroot()
                doors = [("crossing", c.get("id")) for c in source.iter("crossing")] + \
                        [("transition", t.get("id")) for t in source.iter("transition")]
                self.assertTrue(doors)
                for kind, did in doors:
                    self.assertIn((kind, did), labels)
                    self.assertTrue(labels[(kind, did)].startswith(("T" if kind == "transition" else "C") + did))
                captions = {t.text for t in root.iter(SVG + "text") if t.get("class") == "room-label"}
                self.assertEqual(captions, {r.get("caption") for r in source.iter("room")})
                classes = [e.get("class") for e in root.iter()]
                for needed in ("scale-bar", "north-arrow", "wall"):
                    self.assertIn(needed, classes)
                self.assertNotIn("problem-mark", classes)

    def test_stairs_obstacles_and_png(self):
        geo = EXAMPLES / "building" / "geo.xml"
        status, out = zengeo("preview", geo, "-o", self.dir / "plan.svg")
        self.assertEqual(status, 0, out)
        root = ET.parse(self.dir / "plan.svg").getroot()
        classes = [e.get("class") for e in root.iter()]
        self.assertIn("stair-up", classes)
        self.assertEqual(classes.count("obstacle"), 1)
        status, out = zengeo("preview", geo, "-o", self.dir / "plan.png")
        self.assertEqual(status, 0, out)
        data = (self.dir / "plan.png").read_bytes()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        self.assertLess(len(data), 300_000)

    def test_every_problem_of_the_check_is_marked(self):
        geo = (OFFICE / "geo.xml").read_text()
        geo = geo.replace('<vertex px="20" py="6.5"/>\n      <vertex px="20" py="8.5"/>',
                          '<vertex px="20.05" py="6.5"/>\n      <vertex px="20.05" py="8.5"/>')
        (self.dir / "geo.xml").write_text(geo)
        status, out = zengeo("check", self.dir / "geo.xml", OFFICE / "persons.xml")
        self.assertEqual(status, 1)
        self.assertRegex(out, r"geo.xml:\d+: transition 3 <exit east>: lies on no outline .*0.050 m")
        status, out = zengeo("preview", self.dir / "geo.xml", OFFICE / "persons.xml", "-o", self.dir / "plan.svg")
        self.assertEqual(status, 0, out)
        root = ET.parse(self.dir / "plan.svg").getroot()
        marks = [c for c in root.iter(SVG + "circle") if c.get("class") == "problem-mark"]
        listed = [t.text for t in root.iter(SVG + "text") if t.get("class") == "problem"]
        self.assertEqual(len(marks), 1)
        self.assertEqual(len(listed), 1)
        self.assertIn("transition 3 <exit east>", listed[0])


    def test_the_readme_figure_is_the_preview_of_the_office_floor(self):
        # docs/office-floor.svg is regenerated by: zengeo preview tests/data/office/geo.xml --no-check -o docs/office-floor.svg
        root = OFFICE.parents[2]
        status, out = zengeo("preview", "tests/data/office/geo.xml", "--no-check", "-o", self.dir / "office.svg",
                             cwd=root)
        self.assertEqual(status, 0, out)
        self.assertEqual((self.dir / "office.svg").read_text(), (root / "docs" / "office-floor.svg").read_text())


class Check(Scratch):
    def test_a_bundled_example_would_run(self):
        status, out = zengeo("check", EXAMPLES / "closed-door" / "geo.xml", EXAMPLES / "closed-door" / "persons.xml",
                             EXAMPLES / "closed-door" / "traffic.xml")
        self.assertEqual(status, 0, out)
        self.assertIn("no problem found", out)

    def test_a_file_that_breaks_its_schema_is_refused_with_its_line(self):
        geo = (OFFICE / "geo.xml").read_text().replace('<vertex px="20" py="15"/>', '<vertex px="20" y="15"/>')
        (self.dir / "geo.xml").write_text(geo)
        line = geo[:geo.index('y="15"')].count("\n") + 1
        status, out = zengeo("check", self.dir / "geo.xml")
        self.assertEqual(status, 1)
        self.assertIn("geo.xml:%d: does not follow geometry.xsd" % line, out)
        self.assertIn("The attribute 'py' is required but missing", out)


class SvgRoundTrip(Scratch):
    def test_the_plan_svg_imports_back_into_the_same_geometry(self):
        for geo in _geometries():
            with self.subTest(str(geo)):
                svg = self.dir / "plan.svg"
                back = self.dir / "back.xml"
                self.assertEqual(zengeo("preview", geo, "-o", svg, "--no-check")[0], 0)
                status, out = zengeo("import", svg, "-o", back)
                self.assertEqual(status, 0, out)
                self.assertEqual(_body(back), _body(geo))
                self.assertRegex(back.read_text(), r"imported by zengeo from plan.svg \(sha256 [0-9a-f]{64}\)")
                self.assertEqual(zengeo("check", back)[0], 0)


if __name__ == "__main__":
    unittest.main()
