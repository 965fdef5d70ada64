"""zengeo import of a DXF drawing: the walkable areas, doors, exits, obstacles and stairs drawn on
their layers, turned into a geometry file.

Layers (names matched case-insensitively, each can be renamed by an option):
- ROOMS: every closed polyline (LWPOLYLINE, POLYLINE, or a closed chain of LINEs and open
  polylines) is the outline of one walkable area; a TEXT or MTEXT inside it is its caption.
- DOORS: a LINE (or two-point polyline) on the boundary shared by two areas: a door between them.
- EXITS: a LINE on the boundary of one area that borders no other: an exit to the outside.
  A TEXT within 1 m of a door or exit on its layer is its caption.
- OBSTACLES: a closed polyline inside an area: a closed obstacle of it.
- STAIRS: a closed four-corner polyline: a stair area; a TEXT "up" nearest to one of its short
  sides gives its upper end (or --stair-up).
Walls are derived: every area's outline less its doors and exits. End points closer than the snap
tolerance are joined; a door or exit counts as lying on a boundary within the door tolerance and
is moved onto it. Everything that cannot be placed is listed with its DXF handle and position.
"""
import hashlib
import math
from dataclasses import dataclass, field

from .plan import Door, Obstacle, Plan, Room, SubRoom

# $INSUNITS codes and their length in metres (0, unitless, is read as metres).
UNITS = {0: ("unitless, read as metres", 1.0), 1: ("inches", 0.0254), 2: ("feet", 0.3048), 3: ("miles", 1609.344),
         4: ("millimetres", 0.001), 5: ("centimetres", 0.01), 6: ("metres", 1.0), 7: ("kilometres", 1000.0),
         8: ("microinches", 2.54e-8), 9: ("mils", 2.54e-5), 10: ("yards", 0.9144), 14: ("decimetres", 0.1)}

SNAP = 0.01          # metres: end points this close are one point
DOOR_TOLERANCE = 0.05  # metres: a door this close to a boundary lies on it
CAPTION_REACH = 1.0    # metres: a text on the doors or exits layer this close to a door captions it
LAYERS = ("rooms", "doors", "exits", "obstacles", "stairs")


class ImportError_(Exception):
    """The drawing cannot be imported at all (no file, unknown units)."""


@dataclass
class Unplaced:
    handle: str
    layer: str
    where: tuple
    what: str

    def __str__(self):
        return "handle %s on layer %s at (%.2f, %.2f): %s" % (self.handle, self.layer, self.where[0],
                                                               self.where[1], self.what)


@dataclass
class Report:
    units: str = ""
    factor: float = 1.0
    snapped: float = 0.0          # the largest distance an end point was moved by snapping (m)
    moved_doors: float = 0.0      # the largest distance a door end was moved onto a boundary (m)
    unplaced: list = field(default_factory=list)
    notes: list = field(default_factory=list)


@dataclass
class _Entity:
    handle: str
    layer: str
    kind: str          # "polyline", "line", "text"
    points: list = None
    closed: bool = False
    text: str = ""


def _handle(e):
    return str(getattr(e.dxf, "handle", "?"))


def _entities(doc, scale, report):
    """Every modelspace entity as points in metres, with its handle and layer (upper case)."""
    out = []
    for e in doc.modelspace():
        layer = str(e.dxf.layer).upper()
        kind = e.dxftype()
        h = _handle(e)
        if kind == "LWPOLYLINE":
            pts = [(x * scale, y * scale) for x, y in e.get_points("xy")]
            out.append(_Entity(h, layer, "polyline", pts, bool(e.closed)))
        elif kind == "POLYLINE":
            pts = [(v.dxf.location.x * scale, v.dxf.location.y * scale) for v in e.vertices]
            out.append(_Entity(h, layer, "polyline", pts, bool(e.is_closed)))
        elif kind == "LINE":
            out.append(_Entity(h, layer, "line", [(e.dxf.start.x * scale, e.dxf.start.y * scale),
                                                  (e.dxf.end.x * scale, e.dxf.end.y * scale)]))
        elif kind in ("TEXT", "MTEXT"):
            text = e.plain_text() if kind == "MTEXT" else e.dxf.text
            p = e.dxf.insert
            out.append(_Entity(h, layer, "text", [(p.x * scale, p.y * scale)], text=str(text).strip()))
        else:
            where = (0.0, 0.0)
            try:
                p = e.dxf.insert if e.dxf.hasattr("insert") else e.dxf.center
                where = (p.x * scale, p.y * scale)
            except Exception:
                pass
            out.append(_Entity(h, layer, "other:" + kind, [where]))
    return out


def _ring(points, snap):
    """A closed ring (no repeated last vertex) from polyline points."""
    pts = list(points)
    if len(pts) > 1 and math.dist(pts[0], pts[-1]) <= snap:
        pts = pts[:-1]
    return pts


def _chains(pieces, snap, report):
    """Joins open pieces (lists of points, each with its handles) end to end within snap: closed
    loops, and the pieces that stay open."""
    pieces = [(list(p), list(h)) for p, h in pieces]
    loops, open_ = [], []
    while pieces:
        pts, handles = pieces.pop(0)
        grown = True
        while grown and math.dist(pts[0], pts[-1]) > snap:
            grown = False
            for i, (q, hq) in enumerate(pieces):
                for rev in (False, True):
                    cand = q[::-1] if rev else q
                    if math.dist(pts[-1], cand[0]) <= snap:
                        report.snapped = max(report.snapped, math.dist(pts[-1], cand[0]))
                        pts = pts + cand[1:]
                    elif math.dist(cand[-1], pts[0]) <= snap:
                        report.snapped = max(report.snapped, math.dist(cand[-1], pts[0]))
                        pts = cand[:-1] + pts
                    else:
                        continue
                    handles += hq
                    pieces.pop(i)
                    grown = True
                    break
                if grown:
                    break
        if len(pts) > 2 and math.dist(pts[0], pts[-1]) <= snap:
            report.snapped = max(report.snapped, math.dist(pts[0], pts[-1]))
            loops.append((pts[:-1], handles))
        else:
            open_.append((pts, handles))
    return loops, open_


def _corners(ring, tolerance=1e-3):
    """The ring's vertices where it turns (collinear ones dropped)."""
    out = []
    n = len(ring)
    for i in range(n):
        a, b, c = ring[i - 1], ring[i], ring[(i + 1) % n]
        cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])
        if abs(cross) > tolerance * max(math.dist(a, b), math.dist(b, c), 1e-9):
            out.append(b)
    return out


@dataclass
class _Area:
    ring: list
    handles: list
    stair: bool = False
    caption: str = ""
    caption_handle: str = ""
    up: tuple = None
    down: tuple = None
    doors: list = field(default_factory=list)        # (door index, p1, p2) on this area's boundary
    obstacles: list = field(default_factory=list)
    polygon: object = None


def _arc(ring_line, length, s_from, s_to):
    """The ring's vertices strictly between positions s_from and s_to, going forward (with wrap)."""
    coords = list(ring_line.coords)[:-1]
    positions = [ring_line.project(_pt(c)) for c in coords]
    span = (s_to - s_from) % length
    inner = []
    for c, s in zip(coords, positions):
        d = (s - s_from) % length
        if 1e-9 < d < span - 1e-9:
            inner.append((d, (c[0], c[1])))
    return [c for _, c in sorted(inner)]


def _pt(p):
    from shapely.geometry import Point
    return Point(p)


def import_dxf(path, layers=None, scale=None, snap=SNAP, door_tolerance=DOOR_TOLERANCE, one_room=False,
               stair_up=None):
    """Reads the drawing; returns (plan, report). The plan is None when nothing could be read."""
    import ezdxf
    from shapely.geometry import LineString, LinearRing, Polygon

    names = {k: (layers or {}).get(k, k).upper() for k in LAYERS}
    try:
        doc = ezdxf.readfile(str(path))
    except (IOError, OSError) as e:
        raise ImportError_("cannot read %s: %s" % (path, e))
    except ezdxf.DXFStructureError as e:
        raise ImportError_("%s is not a DXF drawing ezdxf can read: %s" % (path, e))
    report = Report()
    code = int(doc.header.get("$INSUNITS", 0))
    if scale is not None:
        report.units, report.factor = "given by --scale", float(scale)
    elif code in UNITS:
        report.units, report.factor = UNITS[code]
    else:
        raise ImportError_("%s: $INSUNITS %d is not a length unit zengeo knows: give the metres per drawing unit "
                           "with --scale" % (path, code))
    entities = _entities(doc, report.factor, report)
    by_layer = {}
    for e in entities:
        role = next((k for k in LAYERS if names[k] == e.layer), None)
        if role is None:
            if e.kind != "text" or e.layer not in ("0", "DEFPOINTS"):
                report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "on a layer zengeo does not know "
                                                "(the layers are %s)" % ", ".join(names[k] for k in LAYERS)))
            continue
        if e.kind.startswith("other:"):
            report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "a %s, which zengeo does not read on "
                                            "this layer" % e.kind[6:]))
            continue
        by_layer.setdefault(role, []).append(e)

    # Areas: closed polylines, and closed chains of lines and open polylines.
    areas = []
    pieces = []
    for e in by_layer.get("rooms", []):
        if e.kind == "text":
            continue
        if e.kind == "polyline" and (e.closed or (len(e.points) > 2 and math.dist(e.points[0], e.points[-1]) <= snap)):
            areas.append(_Area(_ring(e.points, snap), [e.handle]))
        else:
            pieces.append((e.points, [e.handle]))
    loops, open_ = _chains(pieces, snap, report)
    areas += [_Area(ring, handles) for ring, handles in loops]
    for pts, handles in open_:
        report.unplaced.append(Unplaced(",".join(handles), names["rooms"], pts[-1],
                                        "an outline that does not close: open between (%.2f, %.2f) and (%.2f, %.2f)"
                                        % (pts[0][0], pts[0][1], pts[-1][0], pts[-1][1])))
    for e in by_layer.get("stairs", []):
        if e.kind == "text":
            continue
        ring = _ring(e.points, snap)
        closed = e.kind == "polyline" and (e.closed or len(ring) < len(e.points))
        if not closed or len(_corners(ring)) != 4:
            report.unplaced.append(Unplaced(e.handle, names["stairs"], e.points[0],
                                            "a stair has to be a closed polyline with four corners"))
            continue
        areas.append(_Area(_corners(ring), [e.handle], stair=True))
    kept = []
    for a in areas:
        a.polygon = Polygon(a.ring)
        if len(a.ring) < 3 or not a.polygon.is_valid or a.polygon.area <= 0:
            report.unplaced.append(Unplaced(a.handles[0], names["stairs" if a.stair else "rooms"], a.ring[0],
                                            "an outline that crosses itself or has no area"))
            continue
        kept.append(a)
    areas = kept

    # Captions: the text inside an area (the smallest area holding it).
    for e in by_layer.get("rooms", []) + by_layer.get("stairs", []):
        if e.kind != "text":
            continue
        holders = [a for a in areas if a.polygon.contains(_pt(e.points[0]))]
        role = "stairs" if e.layer == names["stairs"] else "rooms"
        if role == "stairs" and e.text.lower() == "up":
            continue
        if not holders:
            report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0],
                                            "a text <%s> outside every area" % e.text))
            continue
        area = min(holders, key=lambda a: a.polygon.area)
        if area.caption:
            report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "a second caption <%s> of the area "
                                            "captioned <%s>" % (e.text, area.caption)))
            continue
        area.caption, area.caption_handle = e.text, e.handle

    # Stairs: the short side nearest to a text "up" is the upper end.
    ups = [e for e in by_layer.get("stairs", []) if e.kind == "text" and e.text.lower() == "up"]
    for a in [a for a in areas if a.stair]:
        c = a.ring
        sides = [((c[i][0] + c[(i + 1) % 4][0]) / 2, (c[i][1] + c[(i + 1) % 4][1]) / 2, math.dist(c[i], c[(i + 1) % 4]))
                 for i in range(4)]
        short = sorted(range(4), key=lambda i: sides[i][2])[:2]
        ends = [(sides[i][0], sides[i][1]) for i in short]
        near = [u for u in ups if a.polygon.buffer(max(sides[i][2] for i in range(4))).contains(_pt(u.points[0]))]
        if near:
            u = min(near, key=lambda u: min(math.dist(u.points[0], e) for e in ends))
            up = min(ends, key=lambda e: math.dist(u.points[0], e))
            ups.remove(u)
        elif stair_up:
            direction = {"north": (0, 1), "south": (0, -1), "east": (1, 0), "west": (-1, 0)}[stair_up]
            up = max(ends, key=lambda e: e[0] * direction[0] + e[1] * direction[1])
        else:
            report.unplaced.append(Unplaced(a.handles[0], names["stairs"], a.ring[0], "a stair without a text \"up\" "
                                            "near one of its short sides (or give --stair-up)"))
            continue
        a.up = up
        a.down = ends[1] if up == ends[0] else ends[0]
    for u in ups:
        report.unplaced.append(Unplaced(u.handle, names["stairs"], u.points[0], "a text \"up\" near no stair"))
    areas = [a for a in areas if not a.stair or a.up is not None]

    # Doors and exits: on the boundaries of two areas, or of one.
    rings = [LinearRing(a.ring) for a in areas]
    placed_doors = []   # (role, handle, p1, p2, [area indices])
    texts = []          # captions of doors and exits: (role, text entity)
    for role in ("doors", "exits"):
        for e in by_layer.get(role, []):
            if e.kind == "text":
                texts.append((role, e))
                continue
            if len(e.points) != 2 or (e.kind == "polyline" and e.closed):
                report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "a door or exit has to be a line "
                                                "(or a polyline of two points)"))
                continue
            p1, p2 = e.points
            line = LineString([p1, p2])
            on = [i for i, r in enumerate(rings)
                  if max(r.distance(_pt(p1)), r.distance(_pt(p2)), r.distance(line.interpolate(0.5, normalized=True)))
                  <= door_tolerance]
            nearest = min((r.distance(line) for r in rings), default=float("inf"))
            mid = ((p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2)
            wanted = 2 if role == "doors" else 1
            if line.length <= snap:
                report.unplaced.append(Unplaced(e.handle, e.layer, mid, "a door of no length"))
            elif not on:
                report.unplaced.append(Unplaced(e.handle, e.layer, mid, "a %s on no boundary: %.3f m from the "
                                                "nearest area boundary (at most %.3f m)"
                                                % ("door" if role == "doors" else "exit",
                                                   max(nearest, _far_end(rings, p1, p2)), door_tolerance)))
            elif len(on) != wanted:
                if role == "doors" and len(on) == 1:
                    what = "a door on the boundary of one area only (%s): a door to the outside belongs on the " \
                           "%s layer" % (_area_name(areas, on[0]), names["exits"])
                elif role == "exits" and len(on) == 2:
                    what = "an exit on the boundary shared by two areas (%s and %s): a door between areas belongs " \
                           "on the %s layer" % (_area_name(areas, on[0]), _area_name(areas, on[1]), names["doors"])
                else:
                    what = "a %s on the boundaries of %d areas" % (role[:-1], len(on))
                report.unplaced.append(Unplaced(e.handle, e.layer, mid, what))
            else:
                r = rings[on[0]]
                q1, q2 = (r.interpolate(r.project(_pt(p))) for p in (p1, p2))
                q1, q2 = (q1.x, q1.y), (q2.x, q2.y)
                report.moved_doors = max(report.moved_doors, math.dist(p1, q1), math.dist(p2, q2))
                placed_doors.append((role, e.handle, q1, q2, on))
                for i in on:
                    areas[i].doors.append((len(placed_doors) - 1, q1, q2))

    # A text on the doors or exits layer within CAPTION_REACH of a door of its layer is its caption.
    captions = {}
    for role, e in texts:
        near = [(LineString([d[2], d[3]]).distance(_pt(e.points[0])), k) for k, d in enumerate(placed_doors)
                if d[0] == role]
        best = min(near, default=None)
        if best is None or best[0] > CAPTION_REACH or best[1] in captions:
            report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "a text <%s> that captions no %s (none "
                                            "within %g m without a caption)" % (e.text, role[:-1], CAPTION_REACH)))
            continue
        captions[best[1]] = e.text

    # Obstacles: closed polylines inside an area.
    next_obstacle = 0
    for e in by_layer.get("obstacles", []):
        ring = _ring(e.points, snap)
        closed = e.kind == "polyline" and (e.closed or len(ring) < len(e.points))
        if e.kind == "text" or not closed or len(ring) < 3:
            report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "an obstacle has to be a closed "
                                            "polyline"))
            continue
        poly = Polygon(ring)
        holders = [a for a in areas if a.polygon.contains(poly)]
        if not holders:
            report.unplaced.append(Unplaced(e.handle, e.layer, e.points[0], "an obstacle inside no area"))
            continue
        min(holders, key=lambda a: a.polygon.area).obstacles.append((next_obstacle, ring))
        next_obstacle += 1

    # The plan: one room per area (or all areas one room), walls = outline less doors and exits.
    plan = Plan(caption=str(path.name) if hasattr(path, "name") else str(path))
    room_of, sub_of = [], []
    for i, a in enumerate(areas):
        caption = a.caption or ("stair %d" % i if a.stair else "room %d" % i)
        if one_room:
            if not plan.rooms:
                plan.rooms.append(Room(0, "floor"))
            room = plan.rooms[0]
        else:
            room = Room(len(plan.rooms), caption)
            plan.rooms.append(room)
        sub = SubRoom(len(room.subrooms), "stair" if a.stair else "subroom", walls=_walls(a, rings[i]))
        if a.stair:
            sub.up, sub.down = a.up, a.down
        for oid, ring in a.obstacles:
            sub.obstacles.append(Obstacle(oid, "obstacle %d" % oid, ring + [ring[0]]))
        room.subrooms.append(sub)
        room_of.append(room.id)
        sub_of.append(sub.id)
    transitions = crossings = 0
    for k, (role, handle, q1, q2, on) in enumerate(placed_doors):
        if role == "exits":
            plan.doors.append(Door("transition", transitions, captions.get(k, "exit %d" % transitions), q1, q2,
                                   room_of[on[0]], sub_of[on[0]], -1, -1))
            transitions += 1
        elif one_room:
            plan.doors.append(Door("crossing", crossings, captions.get(k, ""), q1, q2, 0, sub_of[on[0]], 0,
                                   sub_of[on[1]]))
            crossings += 1
        else:
            plan.doors.append(Door("transition", transitions, captions.get(k, "door %d" % transitions), q1, q2,
                                   room_of[on[0]], sub_of[on[0]], room_of[on[1]], sub_of[on[1]]))
            transitions += 1
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    plan.source = ("imported by zengeo from %s (sha256 %s); units: %s (%g m per drawing unit); end points "
                   "snapped within %g m, doors within %g m of a boundary" % (getattr(path, "name", path), digest,
                                                                              report.units, report.factor, snap,
                                                                              door_tolerance))
    return plan, report


def _far_end(rings, p1, p2):
    """The larger distance of the door's two ends to the nearest boundary."""
    return min((max(r.distance(_pt(p1)), r.distance(_pt(p2))) for r in rings), default=float("inf"))


def _area_name(areas, i):
    return "<%s>" % areas[i].caption if areas[i].caption else "area %d" % i


def _walls(area, ring_line):
    """The area's outline less its doors: open polylines from one door end round to the next."""
    length = ring_line.length
    if not area.doors:
        return [area.ring + [area.ring[0]]]
    spans = []
    for _, q1, q2 in area.doors:
        s1, s2 = ring_line.project(_pt(q1)), ring_line.project(_pt(q2))
        # The door covers the shorter way between its ends.
        if (s2 - s1) % length > (s1 - s2) % length:
            s1, s2, q1, q2 = s2, s1, q2, q1
        spans.append((s1, s2, q1, q2))
    spans.sort(key=lambda s: s[0])
    walls = []
    for k, (s1, s2, q1, q2) in enumerate(spans):
        n1, _, nq1, _ = spans[(k + 1) % len(spans)]
        # From this door's far end to the next door's near end.
        if math.dist(q2, nq1) > 1e-9 or len(spans) == 1:
            walls.append([q2] + _arc(ring_line, length, s2, n1) + [nq1])
    return walls
