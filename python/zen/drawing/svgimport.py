"""zengeo import of a plan exported by `zengeo preview` (SVG): the geometry comes back from the
data attributes (metres) the preview writes on every subroom, wall, obstacle and door."""
import xml.etree.ElementTree as ET

from .plan import Door, Obstacle, Plan, Room, SubRoom

SVG = "{http://www.w3.org/2000/svg}"


def _points(text):
    return [tuple(float(v) for v in pair.split(",")) for pair in (text or "").split()]


def import_svg(path):
    root = ET.parse(str(path)).getroot()
    if root.get("data-zengeo") != "plan":
        raise ValueError("%s is not a plan written by zengeo preview (no data-zengeo attribute)" % path)
    plan = Plan(caption=root.get("data-caption", "virtual building"))
    rooms = {}
    for g in root.iter(SVG + "g"):
        if g.get("class") != "subroom":
            continue
        rid = int(g.get("data-room"))
        room = rooms.setdefault(rid, Room(rid, g.get("data-room-caption", "room %d" % rid),
                                          zpos=float(g.get("data-zpos", 0))))
        sub = SubRoom(int(g.get("data-subroom")), g.get("data-kind", "subroom"))
        if sub.kind == "stair":
            sub.up = _points(g.get("data-up"))[0]
            sub.down = _points(g.get("data-down"))[0]
        for el in g:
            cls = el.get("class")
            if cls == "wall":
                sub.walls.append(_points(el.get("data-points")))
            elif cls == "obstacle":
                sub.obstacles.append(Obstacle(int(el.get("data-id")), el.get("data-caption", ""),
                                              _points(el.get("data-points")), el.get("data-closed") == "1"))
        room.subrooms.append(sub)
    plan.rooms = [rooms[k] for k in sorted(rooms)]
    for r in plan.rooms:
        r.subrooms.sort(key=lambda s: s.id)
    for el in root.iter(SVG + "polyline"):
        if el.get("class") in ("crossing", "transition"):
            p1, p2 = _points(el.get("data-points"))
            plan.doors.append(Door(el.get("class"), int(el.get("data-id")), el.get("data-caption", ""), p1, p2,
                                   int(el.get("data-room1")), int(el.get("data-subroom1")), int(el.get("data-room2")),
                                   int(el.get("data-subroom2"))))
    return plan
