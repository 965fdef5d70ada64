"""Writers of zensim input files for the validation scenarios (lengths in metres)."""
import os
import xml.etree.ElementTree as ET

EPS = 1e-9


def _fmt(v):
    return ("%.4f" % v).rstrip("0").rstrip(".") if "." in ("%.4f" % v) else "%.4f" % v


def rectangle_walls(x1, y1, x2, y2, gaps=()):
    """Walls of the rectangle (x1, y1)–(x2, y2) with openings where the door segments of gaps lie on
    its sides: a list of wall segments."""
    corners = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
    walls = []
    for i in range(4):
        a, b = corners[i], corners[(i + 1) % 4]
        length = abs(b[0] - a[0]) + abs(b[1] - a[1])
        ux, uy = (b[0] - a[0]) / length, (b[1] - a[1]) / length
        cuts = []
        for p, q in gaps:
            on = all(abs((pt[0] - a[0]) * uy - (pt[1] - a[1]) * ux) < EPS for pt in (p, q))
            if on:
                s = sorted(((p[0] - a[0]) * ux + (p[1] - a[1]) * uy, (q[0] - a[0]) * ux + (q[1] - a[1]) * uy))
                if s[1] > EPS and s[0] < length - EPS:
                    cuts.append(s)
        cuts.sort()
        pos = 0.0
        for s0, s1 in cuts + [[length, length]]:
            if s0 - pos > EPS:
                walls.append(((a[0] + ux * pos, a[1] + uy * pos), (a[0] + ux * s0, a[1] + uy * s0)))
            pos = max(pos, s1)
    return walls


class Building:
    """A geometry file under construction: rooms of subrooms with walls, crossings and transitions."""

    def __init__(self, caption="validation"):
        self.caption = caption
        self.rooms = []          # [caption, [subroom dict], [crossing dict]]
        self.transitions = []

    def room(self, caption):
        self.rooms.append([caption, [], []])
        return len(self.rooms) - 1

    def subroom(self, room, walls, stair=None, obstacles=()):
        """walls: list of segments; stair: (up, down) points for a stair; obstacles: closed outlines."""
        subs = self.rooms[room][1]
        subs.append({"walls": walls, "stair": stair, "obstacles": list(obstacles)})
        return len(subs) - 1

    def crossing(self, room, sub1, sub2, p, q):
        crossings = self.rooms[room][2]
        cid = sum(len(r[2]) for r in self.rooms)
        crossings.append({"id": cid, "s1": sub1, "s2": sub2, "p": p, "q": q})
        return cid

    def transition(self, caption, side1, side2, p, q):
        """side: (room, subroom) or None for the outside. Returns the transition id."""
        tid = len(self.transitions)
        self.transitions.append({"id": tid, "caption": caption, "s1": side1, "s2": side2, "p": p, "q": q})
        return tid

    def xml(self):
        root = ET.Element("geometry", version="0.5", caption=self.caption)
        rooms = ET.SubElement(root, "rooms")
        for r, (caption, subs, crossings) in enumerate(self.rooms):
            room = ET.SubElement(rooms, "room", id=str(r), caption=caption, zpos="0")
            for s, sub in enumerate(subs):
                el = ET.SubElement(room, "subroom", id=str(s), **{"class": "stair" if sub["stair"] else "subroom"})
                for p, q in sub["walls"]:
                    _polygon(el, [p, q])
                if sub["stair"]:
                    up, down = sub["stair"]
                    ET.SubElement(el, "up", px=_fmt(up[0]), py=_fmt(up[1]))
                    ET.SubElement(el, "down", px=_fmt(down[0]), py=_fmt(down[1]))
                for k, outline in enumerate(sub["obstacles"]):
                    obs = ET.SubElement(el, "obstacle", id=str(k), caption="obstacle %d" % k, closed="1", height="1")
                    _polygon(obs, list(outline) + [outline[0]])
            if crossings:
                cel = ET.SubElement(room, "crossings")
                for c in crossings:
                    x = ET.SubElement(cel, "crossing", id=str(c["id"]), subroom1_id=str(c["s1"]), subroom2_id=str(c["s2"]))
                    _vertex(x, c["p"])
                    _vertex(x, c["q"])
        tel = ET.SubElement(root, "transitions")
        for t in self.transitions:
            s1, s2 = t["s1"] or (-1, -1), t["s2"] or (-1, -1)
            x = ET.SubElement(tel, "transition", id=str(t["id"]), caption=t["caption"], type="emergency",
                              room1_id=str(s1[0]), subroom1_id=str(s1[1]), room2_id=str(s2[0]), subroom2_id=str(s2[1]))
            _vertex(x, t["p"])
            _vertex(x, t["q"])
        return _tostring(root)


def _vertex(parent, p):
    ET.SubElement(parent, "vertex", px=_fmt(p[0]), py=_fmt(p[1]))


def _polygon(parent, pts):
    poly = ET.SubElement(parent, "polygon")
    for p in pts:
        _vertex(poly, p)


def _tostring(root):
    ET.indent(root)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode") + "\n"


def persons_xml(total, dists=(), persons=(), router_method="local_shortest", routers=None, stairs=None):
    """dists: (room caption, number[, subroom]); persons: dicts of person attributes (id required);
    routers: (id, method) pairs of the routers section (default one router, id 1, of router_method);
    stairs: None, or the attributes of the element that makes stairs slow walkers ({} for the
    defaults)."""
    root = ET.Element("persons")
    header = ET.SubElement(root, "header")
    ET.SubElement(header, "number").text = str(total)
    dist = ET.SubElement(root, "distribution")
    for d in dists:
        attrs = {"room_caption": d[0], "number": str(d[1])}
        if len(d) > 2:
            attrs["subroom_id"] = str(d[2])
        ET.SubElement(dist, "dist", **attrs)
    for p in persons:
        ET.SubElement(root, "person", **{k: (_fmt(v) if isinstance(v, float) else str(v)) for k, v in p.items()})
    if stairs is not None:
        ET.SubElement(root, "stairs", **{k: _fmt(v) if isinstance(v, float) else str(v) for k, v in stairs.items()})
    routers_el = ET.SubElement(root, "routers")
    for rid, method in routers or [(1, router_method)]:
        ET.SubElement(routers_el, "router", id=str(rid), method=method)
    return _tostring(root)


def traffic_xml(closed_ids):
    root = ET.Element("traffic", version="0.5")
    doors = ET.SubElement(root, "doors")
    for tid in closed_ids:
        ET.SubElement(doors, "door", trans_id=str(tid), state="close")
    return _tostring(root)


def ini_xml(parameters, seed, tmax, fps, traffic=False):
    """An initialisation file next to geo.xml and persons.xml: the parameter set's <parameters>
    children, with tmax set for this run."""
    root = ET.Element("ZENgcfm")
    ET.SubElement(root, "seed").text = str(seed)
    ET.SubElement(root, "geometry").text = "geo.xml"
    ET.SubElement(root, "person").text = "persons.xml"
    if traffic:
        ET.SubElement(root, "traffic").text = "traffic.xml"
    traj = ET.SubElement(root, "trajectories", format="xml-plain", fps=_fmt(fps))
    ET.SubElement(traj, "file", location="trajectories.xml")
    params = ET.SubElement(root, "parameters")
    t = ET.SubElement(params, "tmax", unit="s")
    t.text = _fmt(tmax)
    for child in parameters:
        if child.tag != "tmax":
            params.append(child)
    return _tostring(root)


def read_parameter_set(path):
    """The children of the <parameters> element of a parameter set file."""
    root = ET.parse(path).getroot()
    params = root if root.tag == "parameters" else root.find("parameters")
    if params is None:
        raise ValueError("%s: no <parameters> element" % path)
    return list(params)


def write_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
