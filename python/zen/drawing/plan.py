"""The plan of a geometry file as zengeo handles it: rooms of subrooms (walls as open polylines,
obstacles, stairs), crossings and transitions, with every element's id and caption, read from and
written to zensim's geometry format. Lengths in metres."""
import math
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field

CHAIN_TOLERANCE = 0.03   # wall and door ends meet within this (metres), as zensim chains them


@dataclass
class Obstacle:
    id: int
    caption: str
    outline: list            # closed: first vertex repeated at the end
    closed: bool = True
    line: int = 0


@dataclass
class SubRoom:
    id: int
    kind: str = "subroom"    # "subroom" or "stair"
    walls: list = field(default_factory=list)       # polylines, each a list of (x, y)
    obstacles: list = field(default_factory=list)
    up: tuple = None         # stairs: the upper and the lower end
    down: tuple = None
    line: int = 0

    def wall_segments(self):
        return [(p[i], p[i + 1]) for p in self.walls for i in range(len(p) - 1)]


@dataclass
class Room:
    id: int
    caption: str
    subrooms: list = field(default_factory=list)
    zpos: float = 0.0
    line: int = 0


@dataclass
class Door:
    kind: str                # "crossing" (inside a room) or "transition"
    id: int
    caption: str
    p1: tuple
    p2: tuple
    room1: int = -1          # crossings: room1 is their room
    sub1: int = -1
    room2: int = -1
    sub2: int = -1
    line: int = 0

    @property
    def is_exit(self):
        return self.kind == "transition" and (self.room2 == -1 or self.room1 == -1)

    def name(self):
        return "%s %d" % (self.kind, self.id)


@dataclass
class Plan:
    caption: str = "virtual building"
    rooms: list = field(default_factory=list)
    doors: list = field(default_factory=list)
    source: str = ""         # a comment naming where the plan came from

    def crossings(self):
        return [d for d in self.doors if d.kind == "crossing"]

    def transitions(self):
        return [d for d in self.doors if d.kind == "transition"]

    def subroom(self, room, sub):
        if 0 <= room < len(self.rooms) and 0 <= sub < len(self.rooms[room].subrooms):
            return self.rooms[room].subrooms[sub]
        return None

    def outline(self, room, sub):
        """The subroom's outline as zensim builds it: its walls and doors chained end to end;
        None when they do not close."""
        s = self.subroom(room, sub)
        if s is None:
            return None
        segments = s.wall_segments()
        for d in self.doors:
            if (d.kind == "crossing" and d.room1 == room and sub in (d.sub1, d.sub2)) or \
               (d.kind == "transition" and ((d.room1, d.sub1) == (room, sub) or (d.room2, d.sub2) == (room, sub))):
                segments.append((d.p1, d.p2))
        return chain(segments)

    def bounds(self):
        xs, ys = [], []
        for r in self.rooms:
            for s in r.subrooms:
                for a, b in s.wall_segments():
                    xs += [a[0], b[0]]
                    ys += [a[1], b[1]]
        for d in self.doors:
            xs += [d.p1[0], d.p2[0]]
            ys += [d.p1[1], d.p2[1]]
        if not xs:
            return 0.0, 0.0, 1.0, 1.0
        return min(xs), min(ys), max(xs), max(ys)


def chain(segments):
    """Chains segments end to end as zensim does (the first segment that meets the running end);
    the closed outline's vertices, or None when it does not close."""
    if not segments:
        return None
    rest = list(segments[1:])
    outline = [segments[0][0]]
    end = segments[0][1]
    while rest:
        for i, (p, q) in enumerate(rest):
            if math.dist(p, end) < CHAIN_TOLERANCE:
                outline.append(p)
                end = q
                break
            if math.dist(q, end) < CHAIN_TOLERANCE:
                outline.append(q)
                end = p
                break
        else:
            break
        rest.pop(i)
    if math.dist(outline[0], end) > CHAIN_TOLERANCE:
        return None
    return outline


def _number(text, default=0.0):
    try:
        return float(text)
    except (TypeError, ValueError):
        return default


def _integer(text, default=-1):
    try:
        return int(float(text))
    except (TypeError, ValueError):
        return default


def _point(el):
    return (_number(el.get("px")), _number(el.get("py")))


def _polylines(el):
    return [[_point(v) for v in poly.findall("vertex")] for poly in el.findall("polygon")]


LINE = "{zengeo}line"


def line_of(el):
    return int(el.get(LINE, 0))


def parse_xml(path):
    """The document's root element; line_of(element) is each element's line in the file."""
    import xml.parsers.expat
    builder = ET.TreeBuilder()
    parser = xml.parsers.expat.ParserCreate()

    def start(tag, attrs):
        attrs[LINE] = str(parser.CurrentLineNumber)
        builder.start(tag, attrs)

    parser.StartElementHandler = start
    parser.EndElementHandler = builder.end
    parser.CharacterDataHandler = builder.data
    with open(path, "rb") as f:
        parser.ParseFile(f)
    return builder.close()


def read_plan(path):
    """Reads a geometry file (root "geometry")."""
    root = parse_xml(path)
    if root.tag != "geometry":
        raise ValueError("%s: the root element is <%s>, not <geometry>" % (path, root.tag))
    plan = Plan(caption=root.get("caption", "virtual building"))
    rooms = root.find("rooms")
    for r in (rooms.findall("room") if rooms is not None else []):
        rid = _integer(r.get("id"))
        room = Room(rid, r.get("caption", "room %s" % r.get("id", "-1")), zpos=_number(r.get("zpos")),
                    line=line_of(r))
        for s in r.findall("subroom"):
            sub = SubRoom(_integer(s.get("id")), "stair" if s.get("class") == "stair" else "subroom",
                          walls=_polylines(s), line=line_of(s))
            for o in s.findall("obstacle"):
                outline = [p for poly in _polylines(o) for p in poly]
                sub.obstacles.append(Obstacle(_integer(o.get("id")), o.get("caption", "-1"), outline,
                                              _number(o.get("closed")) == 1, line_of(o)))
            if s.find("up") is not None:
                sub.up = _point(s.find("up"))
            if s.find("down") is not None:
                sub.down = _point(s.find("down"))
            room.subrooms.append(sub)
        crossings = r.find("crossings")
        for c in (crossings.findall("crossing") if crossings is not None else []):
            v = c.findall("vertex")
            if v:
                plan.doors.append(Door("crossing", _integer(c.get("id")), c.get("caption", ""), _point(v[0]),
                                       _point(v[-1]), rid, _integer(c.get("subroom1_id")), rid,
                                       _integer(c.get("subroom2_id")), line_of(c)))
        plan.rooms.append(room)
    transitions = root.find("transitions")
    for t in (transitions.findall("transition") if transitions is not None else []):
        v = t.findall("vertex")
        if v:
            tid = _integer(t.get("id"))
            plan.doors.append(Door("transition", tid, t.get("caption", "door %d" % tid), _point(v[0]),
                                   _point(v[-1]), _integer(t.get("room1_id")), _integer(t.get("subroom1_id")),
                                   _integer(t.get("room2_id")), _integer(t.get("subroom2_id")), line_of(t)))
    return plan


def _fmt(value):
    text = "%.4f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _vertex(p, indent):
    return '%s<vertex px="%s" py="%s"/>\n' % (indent, _fmt(p[0]), _fmt(p[1]))


def _attr(text):
    return (str(text).replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;"))


def plan_to_xml(plan):
    """The geometry file's text."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n']
    if plan.source:
        out.append("<!-- %s -->\n" % plan.source.replace("--", "- -"))
    out.append('<geometry version="0.5" caption="%s">\n  <rooms>\n' % _attr(plan.caption))
    for room in plan.rooms:
        out.append('    <room id="%d" caption="%s"%s>\n' % (room.id, _attr(room.caption),
                                                          ' zpos="%s"' % _fmt(room.zpos) if room.zpos else ""))
        for s in room.subrooms:
            out.append('      <subroom id="%d" class="%s">\n' % (s.id, s.kind))
            for poly in s.walls:
                out.append('        <polygon caption="wall">\n')
                out.extend(_vertex(p, "          ") for p in poly)
                out.append('        </polygon>\n')
            for o in s.obstacles:
                out.append('        <obstacle id="%d" caption="%s" closed="%d">\n          <polygon>\n'
                           % (o.id, _attr(o.caption), 1 if o.closed else 0))
                out.extend(_vertex(p, "            ") for p in o.outline)
                out.append('          </polygon>\n        </obstacle>\n')
            if s.kind == "stair":
                out.append('        <up px="%s" py="%s"/>\n' % (_fmt(s.up[0]), _fmt(s.up[1])))
                out.append('        <down px="%s" py="%s"/>\n' % (_fmt(s.down[0]), _fmt(s.down[1])))
            out.append('      </subroom>\n')
        crossings = [d for d in plan.crossings() if d.room1 == room.id]
        if crossings:
            out.append('      <crossings>\n')
            for d in crossings:
                out.append('        <crossing id="%d" subroom1_id="%d" subroom2_id="%d">\n' % (d.id, d.sub1, d.sub2))
                out.extend(_vertex(p, "          ") for p in (d.p1, d.p2))
                out.append('        </crossing>\n')
            out.append('      </crossings>\n')
        out.append('    </room>\n')
    out.append('  </rooms>\n  <transitions>\n')
    for d in plan.transitions():
        out.append('    <transition id="%d" caption="%s" room1_id="%d" subroom1_id="%d" room2_id="%d" '
                   'subroom2_id="%d">\n' % (d.id, _attr(d.caption), d.room1, d.sub1, d.room2, d.sub2))
        out.extend(_vertex(p, "      ") for p in (d.p1, d.p2))
        out.append('    </transition>\n')
    out.append('  </transitions>\n</geometry>\n')
    return "".join(out)
