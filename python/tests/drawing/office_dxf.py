"""Makes the DXF drawing of a 20 m x 15 m office floor with ezdxf, as an engineer would draw it (in
millimetres): two offices on both sides of a corridor, a door from each office into the corridor,
an exit at each end of the corridor (the east one captioned), a cabinet in the south office, room
captions.

    office_dxf.py out.dxf [variant]

The variants each add one mistake the importer has to refuse (see VARIANTS)."""
import sys

import ezdxf

VARIANTS = ("good", "door_off", "open_outline", "text_outside", "unknown_layer", "exit_between_rooms",
            "caption_of_no_door")


def make_office(path, variant="good"):
    if variant not in VARIANTS:
        raise ValueError("unknown variant %s" % variant)
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4          # millimetres
    msp = doc.modelspace()
    # The south office: one closed lightweight polyline, its caption a TEXT.
    msp.add_lwpolyline([(0, 0), (20000, 0), (20000, 6000), (0, 6000)], close=True, dxfattribs={"layer": "ROOMS"})
    msp.add_text("office south", dxfattribs={"layer": "ROOMS", "height": 500}).set_placement((8000, 3500))
    # The corridor: four lines that close (layer name in lower case: layers match in any case).
    corners = [(0, 6000), (20000, 6000), (20000, 9000), (0, 9000)]
    lines = list(zip(corners, corners[1:] + corners[:1]))
    if variant == "open_outline":
        lines = lines[:-1]
    for a, b in lines:
        msp.add_line(a, b, dxfattribs={"layer": "rooms"})
    msp.add_mtext("corridor", dxfattribs={"layer": "ROOMS", "char_height": 400}).set_location((15000, 7800))
    # The north office: an old-style closed POLYLINE.
    msp.add_polyline2d([(0, 9000), (20000, 9000), (20000, 15000), (0, 15000)], close=True,
                       dxfattribs={"layer": "ROOMS"})
    msp.add_text("office north", dxfattribs={"layer": "ROOMS", "height": 500}).set_placement((8000, 12000))
    # Doors 1.5 m wide between the offices and the corridor; exits 2 m wide at both corridor ends.
    south_door = ((9000, 6000), (10500, 6000)) if variant != "door_off" else ((9000, 6300), (10500, 6300))
    msp.add_line(*south_door, dxfattribs={"layer": "Doors"})
    msp.add_line((9000, 9000), (10500, 9000), dxfattribs={"layer": "DOORS"})
    msp.add_line((0, 6500), (0, 8500), dxfattribs={"layer": "EXITS"})
    msp.add_line((20000, 6500), (20000, 8500), dxfattribs={"layer": "EXITS"})
    msp.add_text("exit east", dxfattribs={"layer": "EXITS", "height": 300}).set_placement((19500, 7500))
    if variant == "exit_between_rooms":
        msp.add_line((2000, 9000), (3000, 9000), dxfattribs={"layer": "EXITS"})
    # A cabinet in the south office.
    msp.add_lwpolyline([(4000, 2000), (6000, 2000), (6000, 3000), (4000, 3000)], close=True,
                       dxfattribs={"layer": "OBSTACLES"})
    if variant == "text_outside":
        msp.add_text("garden", dxfattribs={"layer": "ROOMS", "height": 500}).set_placement((30000, 30000))
    if variant == "caption_of_no_door":
        msp.add_text("side door", dxfattribs={"layer": "DOORS", "height": 300}).set_placement((15000, 3000))
    if variant == "unknown_layer":
        msp.add_line((1000, 1000), (2000, 1000), dxfattribs={"layer": "FURNITURE"})
    doc.saveas(path)


if __name__ == "__main__":
    make_office(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "good")
