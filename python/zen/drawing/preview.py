"""zengeo preview: the plan of a geometry file as a picture (SVG, or PNG through matplotlib): the
walkable areas with their room captions, the walls, doors and exits with their ids and captions,
obstacles, stairs with their up direction, a scale bar, a north arrow (the plan's +y), and a
numbered mark at every problem the check found.

The SVG keeps the plan itself in data attributes (metres), so `zengeo import plan.svg` reads the
geometry back."""
import math
from xml.sax.saxutils import escape, quoteattr

from .plan import chain

PIXELS_PER_METRE = 40.0
MARGIN = 2.0               # metres round the plan
LEGEND_LINE = 16           # pixels per line of the problem list

COLOURS = {"floor": "#eef3f8", "stair": "#f6efdc", "wall": "#1b1b1b", "crossing": "#2f7d32",
           "transition": "#1565c0", "exit": "#c62828", "obstacle": "#8d8d8d", "problem": "#d50000",
           "text": "#222222", "stairline": "#b08a3c"}


def _nice_length(target):
    """1, 2 or 5 times a power of ten, not above target."""
    power = 10 ** math.floor(math.log10(max(target, 1e-9)))
    for f in (5, 2, 1):
        if f * power <= target:
            return f * power
    return power


def _centroid(points):
    if not points:
        return None
    area = cx = cy = 0.0
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        c = x1 * y2 - x2 * y1
        area += c
        cx += (x1 + x2) * c
        cy += (y1 + y2) * c
    if abs(area) < 1e-12:
        return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))
    return (cx / (3 * area), cy / (3 * area))


def _fmt(v):
    return ("%.4f" % v).rstrip("0").rstrip(".")


def _data_points(points):
    return " ".join("%s,%s" % (_fmt(x), _fmt(y)) for x, y in points)


class Scene:
    """Drawing primitives in pixels (y downwards), shared by the SVG and the PNG writer."""

    def __init__(self, plan, problems, title):
        self.plan = plan
        self.problems = list(problems or [])
        xmin, ymin, xmax, ymax = plan.bounds()
        self.xmin, self.ymax = xmin - MARGIN, ymax + MARGIN
        width_m = xmax - xmin + 2 * MARGIN
        height_m = ymax - ymin + 2 * MARGIN
        # Large plans are drawn smaller, so the picture stays about 1600 pixels wide at most.
        self.scale = min(PIXELS_PER_METRE, 1600.0 / width_m)
        self.width = width_m * self.scale
        self.plan_height = height_m * self.scale
        self.height = self.plan_height + 30 + LEGEND_LINE * (len(self.problems) + 1)
        self.items = []     # (kind, dict)
        self.title = title

    def xy(self, p):
        return ((p[0] - self.xmin) * self.scale, (self.ymax - p[1]) * self.scale)

    def add(self, kind, **kw):
        self.items.append((kind, kw))

    def build(self):
        plan = self.plan
        # Walkable areas: each subroom's outline filled, its walls drawn.
        for r, room in enumerate(plan.rooms):
            label_at = None
            for s, sub in enumerate(room.subrooms):
                outline = plan.outline(r, s)
                data = {"class": "subroom", "data-room": room.id, "data-subroom": sub.id, "data-kind": sub.kind,
                        "data-room-caption": room.caption}
                if room.zpos:
                    data["data-zpos"] = _fmt(room.zpos)
                if sub.kind == "stair":
                    data["data-up"] = _data_points([sub.up])
                    data["data-down"] = _data_points([sub.down])
                self.add("group_start", data=data)
                if outline:
                    self.add("polygon", points=[self.xy(p) for p in outline],
                             fill=COLOURS["stair" if sub.kind == "stair" else "floor"], stroke="none", width=0)
                    if label_at is None and sub.kind != "stair":
                        label_at = _centroid(outline)
                for poly in sub.walls:
                    self.add("polyline", points=[self.xy(p) for p in poly], stroke=COLOURS["wall"], width=3,
                             data={"class": "wall", "data-points": _data_points(poly)})
                for o in sub.obstacles:
                    self.add("polygon", points=[self.xy(p) for p in o.outline], fill=COLOURS["obstacle"],
                             stroke=COLOURS["wall"], width=1.5,
                             data={"class": "obstacle", "data-id": o.id, "data-caption": o.caption,
                                   "data-closed": 1 if o.closed else 0, "data-points": _data_points(o.outline)})
                    c = _centroid(o.outline[:-1] if len(o.outline) > 1 and o.outline[0] == o.outline[-1]
                                  else o.outline)
                    if c:
                        self.add("text", at=self.xy(c), text=o.caption, size=10, colour="#ffffff", anchor="middle",
                                 data={"class": "obstacle-label"})
                if sub.kind == "stair" and sub.up and sub.down:
                    self.stair(sub, outline)
                self.add("group_end")
            if label_at is None and room.subrooms:
                segs = room.subrooms[0].wall_segments()
                if segs:
                    label_at = _centroid([a for a, _ in segs])
            if label_at:
                self.add("text", at=self.xy(label_at), text=room.caption, size=14, colour=COLOURS["text"],
                         anchor="middle", bold=True, data={"class": "room-label", "data-room": room.id})
        # Doors over the walls: crossings green, transitions blue, exits red; each with its id.
        for d in plan.doors:
            colour = COLOURS["exit" if d.is_exit else d.kind]
            self.add("polyline", points=[self.xy(d.p1), self.xy(d.p2)], stroke=colour, width=5,
                     data={"class": d.kind, "data-id": d.id, "data-caption": d.caption, "data-room1": d.room1,
                           "data-subroom1": d.sub1, "data-room2": d.room2, "data-subroom2": d.sub2,
                           "data-points": _data_points([d.p1, d.p2])})
            mx, my = self.xy(((d.p1[0] + d.p2[0]) / 2, (d.p1[1] + d.p2[1]) / 2))
            label = ("T%d" if d.kind == "transition" else "C%d") % d.id
            if d.caption:
                label += " " + d.caption
            self.add("text", at=(mx + 6, my - 6), text=label, size=11, colour=colour, anchor="start",
                     data={"class": "door-label", "data-kind": d.kind, "data-id": d.id})
        self.scale_bar()
        self.north_arrow()
        self.marks()

    def stair(self, sub, outline):
        # Treads across the stair, and an arrow from its lower to its upper end.
        down, up = self.xy(sub.down), self.xy(sub.up)
        dx, dy = up[0] - down[0], up[1] - down[1]
        length = math.hypot(dx, dy) or 1.0
        ux, uy = dx / length, dy / length
        half = 0.4 * self.scale
        for k in range(1, 8):
            cx, cy = down[0] + dx * k / 8, down[1] + dy * k / 8
            self.add("polyline", points=[(cx - uy * half, cy + ux * half), (cx + uy * half, cy - ux * half)],
                     stroke=COLOURS["stairline"], width=1)
        self.add("arrow", start=down, end=up, colour=COLOURS["stairline"], data={"class": "stair-up"})
        self.add("text", at=(up[0] + 4, up[1] - 4), text="up", size=11, colour=COLOURS["stairline"], anchor="start",
                 data={"class": "stair-label"})

    def scale_bar(self):
        length = _nice_length((self.width / self.scale) / 4)
        x0, y0 = 0.5 * MARGIN * self.scale, self.plan_height - 0.4 * MARGIN * self.scale
        x1 = x0 + length * self.scale
        self.add("polyline", points=[(x0, y0), (x1, y0)], stroke=COLOURS["text"], width=3,
                 data={"class": "scale-bar", "data-metres": _fmt(length)})
        for x in (x0, x1):
            self.add("polyline", points=[(x, y0 - 5), (x, y0 + 5)], stroke=COLOURS["text"], width=2)
        self.add("text", at=((x0 + x1) / 2, y0 - 8), text="%s m" % _fmt(length), size=11, colour=COLOURS["text"],
                 anchor="middle", data={"class": "scale-label"})

    def north_arrow(self):
        x = self.width - 0.5 * MARGIN * self.scale
        y1 = 0.3 * MARGIN * self.scale + 14
        y0 = y1 + 0.9 * MARGIN * self.scale
        self.add("arrow", start=(x, y0), end=(x, y1), colour=COLOURS["text"], data={"class": "north-arrow"})
        self.add("text", at=(x, y1 - 4), text="N", size=13, colour=COLOURS["text"], anchor="middle", bold=True,
                 data={"class": "north-label"})

    def marks(self):
        y = self.plan_height + 20
        if self.title:
            self.add("text", at=(8, y), text=self.title, size=12, colour=COLOURS["text"], anchor="start",
                     data={"class": "title"})
        for n, p in enumerate(self.problems, 1):
            if p.x is not None and p.y is not None:
                cx, cy = self.xy((p.x, p.y))
                self.add("circle", at=(cx, cy), r=11, colour=COLOURS["problem"], data={"class": "problem-mark"})
                self.add("text", at=(cx, cy + 4), text=str(n), size=11, colour=COLOURS["problem"], anchor="middle",
                         bold=True)
            self.add("text", at=(8, y + LEGEND_LINE * n), text="%d  %s" % (n, p), size=11, colour=COLOURS["problem"],
                     anchor="start", data={"class": "problem"})


def _attrs(data):
    return "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in (data or {}).items())


def _pts(points):
    return " ".join("%.1f,%.1f" % p for p in points)


def to_svg(scene):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%.0f" height="%.0f" viewBox="0 0 %.0f %.0f" '
           'data-zengeo="plan" data-caption=%s font-family="DejaVu Sans, Arial, sans-serif">\n'
           % (scene.width, scene.height, scene.width, scene.height, quoteattr(scene.plan.caption)),
           '<rect width="100%" height="100%" fill="#ffffff"/>\n',
           '<defs><marker id="arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" '
           'orient="auto-start-reverse"><path d="M0,0 L10,5 L0,10 z" fill="context-stroke"/></marker></defs>\n']
    for kind, kw in scene.items:
        data = _attrs(kw.get("data"))
        if kind == "group_start":
            out.append("<g%s>\n" % data)
        elif kind == "group_end":
            out.append("</g>\n")
        elif kind == "polygon":
            out.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="%g"%s/>\n'
                       % (_pts(kw["points"]), kw["fill"], kw["stroke"], kw["width"], data))
        elif kind == "polyline":
            out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round"%s/>\n'
                       % (_pts(kw["points"]), kw["stroke"], kw["width"], data))
        elif kind == "arrow":
            (x0, y0), (x1, y1) = kw["start"], kw["end"]
            out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" stroke-width="2.5" '
                       'marker-end="url(#arrow)"%s/>\n' % (x0, y0, x1, y1, kw["colour"], data))
        elif kind == "circle":
            out.append('<circle cx="%.1f" cy="%.1f" r="%g" fill="#ffffff" fill-opacity="0.8" stroke="%s" '
                       'stroke-width="2.5"%s/>\n' % (kw["at"][0], kw["at"][1], kw["r"], kw["colour"], data))
        elif kind == "text":
            out.append('<text x="%.1f" y="%.1f" font-size="%g" fill="%s" text-anchor="%s"%s%s>%s</text>\n'
                       % (kw["at"][0], kw["at"][1], kw["size"], kw["colour"], kw["anchor"],
                          ' font-weight="bold"' if kw.get("bold") else "", data, escape(kw["text"])))
    out.append("</svg>\n")
    return "".join(out)


def to_png(scene, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.patches import Circle, FancyArrowPatch, Polygon

    dpi = 100
    fig = plt.figure(figsize=(scene.width / dpi, scene.height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, scene.width)
    ax.set_ylim(scene.height, 0)
    ax.axis("off")
    points_per_pixel = 72.0 / dpi
    for kind, kw in scene.items:
        if kind == "polygon":
            ax.add_patch(Polygon(kw["points"], closed=True, facecolor=kw["fill"],
                                 edgecolor=kw["stroke"] if kw["stroke"] != "none" else "none",
                                 linewidth=kw["width"] * points_per_pixel))
        elif kind == "polyline":
            xs, ys = zip(*kw["points"])
            ax.plot(xs, ys, color=kw["stroke"], linewidth=kw["width"] * points_per_pixel, solid_capstyle="round")
        elif kind == "arrow":
            ax.add_patch(FancyArrowPatch(kw["start"], kw["end"], arrowstyle="-|>", mutation_scale=14,
                                         color=kw["colour"], linewidth=2.5 * points_per_pixel))
        elif kind == "circle":
            ax.add_patch(Circle(kw["at"], kw["r"], facecolor="white", edgecolor=kw["colour"],
                                linewidth=2.5 * points_per_pixel))
        elif kind == "text":
            ax.text(kw["at"][0], kw["at"][1], kw["text"], fontsize=kw["size"] * points_per_pixel * 1.0,
                    color=kw["colour"], ha={"start": "left", "middle": "center"}[kw["anchor"]], va="baseline",
                    fontweight="bold" if kw.get("bold") else "normal")
    fig.savefig(path, dpi=dpi, facecolor="white")
    plt.close(fig)


def render(plan, output, problems=(), title=""):
    """Writes the preview to output (.svg or .png)."""
    scene = Scene(plan, problems, title)
    scene.build()
    if str(output).lower().endswith(".png"):
        to_png(scene, output)
    else:
        with open(output, "w", encoding="utf-8") as f:
            f.write(to_svg(scene))
    return scene
