"""The reader of zensim's geometry files (root "geometry"): the walkable area as subroom outlines,
the doors and the exits.

A subroom's outline is its walls and doors chained end to end (ends meet within 0.03 m), as the
simulator builds it. Closed obstacles are holes. Rooms and subrooms are addressed by their position
in the file, as zensim addresses them. Lengths in metres.
"""
import xml.etree.ElementTree as ET

import numpy as np

CHAIN_TOLERANCE = 0.03


def _vertices(el):
    return [(float(v.get("px", 0)), float(v.get("py", 0))) for v in el.findall("vertex")]


def _walls_of(el):
    walls = []
    for poly in el.findall("polygon"):
        pts = _vertices(poly)
        walls.extend((pts[i], pts[i + 1]) for i in range(len(pts) - 1))
    return walls


def chain(segments):
    """Orders segments into one closed outline; returns its vertices, or None when it does not close."""
    if not segments:
        return None
    rest = [tuple(map(np.asarray, s)) for s in segments[1:]]
    start, end = np.asarray(segments[0][0], float), np.asarray(segments[0][1], float)
    outline = [start, end]
    while rest:
        for i, (p, q) in enumerate(rest):
            if np.linalg.norm(p - end) < CHAIN_TOLERANCE:
                end = q
                break
            if np.linalg.norm(q - end) < CHAIN_TOLERANCE:
                end = p
                break
        else:
            return None
        rest.pop(i)
        outline.append(end)
    if np.linalg.norm(outline[-1] - outline[0]) >= CHAIN_TOLERANCE:
        return None
    return np.array(outline[:-1], float)


def point_in_polygon(points, poly):
    """Even-odd test of many points (n, 2) against one polygon (m, 2)."""
    points = np.atleast_2d(points)
    x, y = points[:, 0][:, None], points[:, 1][:, None]
    x1, y1 = poly[:, 0][None, :], poly[:, 1][None, :]
    x2, y2 = np.roll(poly[:, 0], -1)[None, :], np.roll(poly[:, 1], -1)[None, :]
    crosses = (y1 > y) != (y2 > y)
    with np.errstate(divide="ignore", invalid="ignore"):
        xint = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
    return np.count_nonzero(crosses & (x < xint), axis=1) % 2 == 1


def distance_to_segments(points, a, b):
    """Distance of many points (n, 2) to many segments a (m, 2) – b (m, 2): array (n, m)."""
    points = np.atleast_2d(points)
    d = b - a
    len2 = np.maximum(np.einsum("ij,ij->i", d, d), 1e-18)
    rel = points[:, None, :] - a[None, :, :]
    t = np.clip(np.einsum("nmj,mj->nm", rel, d) / len2[None, :], 0.0, 1.0)
    nearest = a[None, :, :] + t[:, :, None] * d[None, :, :]
    return np.linalg.norm(points[:, None, :] - nearest, axis=2)


def _edges(poly):
    return poly, np.roll(poly, -1, axis=0)


class Door:
    """A door of the geometry file: a transition (between rooms or to the outside) or a crossing."""

    def __init__(self, kind, file_id, caption, p1, p2, sides, open_=True):
        self.kind = kind            # "transition" or "crossing"
        self.file_id = file_id
        self.caption = caption
        self.p1 = np.asarray(p1, float)
        self.p2 = np.asarray(p2, float)
        self.sides = sides          # list of (room, subroom) positions it links
        self.open = open_

    @property
    def is_exit(self):
        return self.kind == "transition" and len(self.sides) < 2

    @property
    def width(self):
        return float(np.linalg.norm(self.p2 - self.p1))


class Geometry:
    def __init__(self):
        self.rooms = []             # captions by position
        self.subrooms = {}          # (room, subroom) -> outline (m, 2)
        self.obstacles = []         # closed obstacles: outlines (m, 2)
        self.doors = []             # Door
        self.walls = []             # every wall segment (p1, p2), obstacles included

    def transitions(self):
        return [d for d in self.doors if d.kind == "transition"]

    def exits(self):
        return [d for d in self.doors if d.is_exit]

    def exit_lines(self):
        """The exits as the pathway file names them: {pathway line: exit label}. A pathway line is
        the caption of the room a pedestrian left, a blank and the caption of the door; the label is
        the door's caption, or the whole line where two exits of different rooms share a caption."""
        lines = {}
        for door in self.exits():
            if door.sides and 0 <= door.sides[0][0] < len(self.rooms):
                lines["%s %s" % (self.rooms[door.sides[0][0]], door.caption)] = door.caption
        labels = list(lines.values())
        return {line: (label if labels.count(label) == 1 else line) for line, label in lines.items()}

    def jambs(self):
        """End points of every door, (n, 2)."""
        pts = [d.p1 for d in self.doors] + [d.p2 for d in self.doors]
        return np.array(pts, float).reshape(-1, 2)

    def inside(self, points):
        """True for points in some subroom and in no closed obstacle."""
        points = np.atleast_2d(points)
        inside = np.zeros(len(points), bool)
        for poly in self.subrooms.values():
            inside |= point_in_polygon(points, poly)
        for poly in self.obstacles:
            inside &= ~point_in_polygon(points, poly)
        return inside

    def depth_outside(self, points):
        """How far each point lies outside the walkable area (0 inside), metres."""
        points = np.atleast_2d(points)
        depth = np.zeros(len(points))
        if len(points) == 0:
            return depth
        in_sub = np.zeros(len(points), bool)
        for poly in self.subrooms.values():
            in_sub |= point_in_polygon(points, poly)
        out = ~in_sub
        if out.any():
            dmin = np.full(out.sum(), np.inf)
            for poly in self.subrooms.values():
                a, b = _edges(poly)
                dmin = np.minimum(dmin, distance_to_segments(points[out], a, b).min(axis=1))
            depth[out] = dmin
        for poly in self.obstacles:
            hit = point_in_polygon(points, poly) & in_sub
            if hit.any():
                a, b = _edges(poly)
                depth[hit] = np.maximum(depth[hit], distance_to_segments(points[hit], a, b).min(axis=1))
        return depth


def read_geometry(path, traffic=None):
    """Reads a geometry file; a traffic file (root "traffic") closes the doors it names."""
    root = ET.parse(path).getroot()
    geo = Geometry()
    segments = {}
    rooms = root.find("rooms")
    for r, room in enumerate(rooms.findall("room") if rooms is not None else []):
        geo.rooms.append(room.get("caption", "room %s" % room.get("id", "-1")))
        for s, sub in enumerate(room.findall("subroom")):
            walls = _walls_of(sub)
            segments[(r, s)] = list(walls)
            geo.walls.extend(walls)
            for obs in sub.findall("obstacle"):
                owalls = _walls_of(obs)
                geo.walls.extend(owalls)
                if obs.get("closed", "0").strip() == "1":
                    outline = chain(owalls)
                    if outline is not None:
                        geo.obstacles.append(outline)
        crossings = room.find("crossings")
        for c in crossings.findall("crossing") if crossings is not None else []:
            pts = _vertices(c)
            sides = [(r, int(c.get("subroom1_id", -1))), (r, int(c.get("subroom2_id", -1)))]
            door = Door("crossing", int(c.get("id", -1)), "", pts[0], pts[-1], sides)
            geo.doors.append(door)
            for side in sides:
                segments.setdefault(side, []).append((pts[0], pts[-1]))
    transitions = root.find("transitions")
    for t in transitions.findall("transition") if transitions is not None else []:
        pts = _vertices(t)
        sides = []
        for k in ("1", "2"):
            room_id, sub_id = int(t.get("room%s_id" % k, -1)), int(t.get("subroom%s_id" % k, -1))
            if room_id != -1 and sub_id != -1:
                sides.append((room_id, sub_id))
        tid = int(t.get("id", -1))
        door = Door("transition", tid, t.get("caption", "door %d" % tid), pts[0], pts[-1], sides)
        geo.doors.append(door)
        for side in sides:
            segments.setdefault(side, []).append((pts[0], pts[-1]))
    for key, segs in segments.items():
        outline = chain(segs)
        if outline is not None:
            geo.subrooms[key] = outline
    if traffic:
        _apply_traffic(geo, traffic)
    return geo


def _apply_traffic(geo, path):
    root = ET.parse(path).getroot()
    doors = root.find("doors")
    for d in doors.findall("door") if doors is not None else []:
        tid = int(d.get("trans_id", -1))
        state = d.get("state", "open")
        if tid != -1:
            for door in geo.transitions():
                if door.file_id == tid and state in ("open", "close"):
                    door.open = state == "open"
        elif state == "close":
            for door in sorted(geo.transitions(), key=lambda t: t.file_id):
                if door.caption == d.get("caption"):
                    door.open = False
                    break
