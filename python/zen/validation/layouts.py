"""Geometries and populations shared by several cases (metres)."""
import random

from .scenario import Building, rectangle_walls


def corridor(length, width, exit_caption="exit"):
    """A corridor (0, 0)–(length, width) whose whole east end is the exit."""
    b = Building("corridor")
    door = ((length, 0.0), (length, width))
    r = b.room("corridor")
    s = b.subroom(r, rectangle_walls(0, 0, length, width, [door]))
    b.transition(exit_caption, (r, s), None, *door)
    return b


def room_with_door(length, depth, width, caption="exit"):
    """A room (0, 0)–(length, depth) with one exit of the given width in the middle of its east wall."""
    b = Building("room with door")
    y = depth / 2.0
    door = ((length, y - width / 2.0), (length, y + width / 2.0))
    r = b.room("room")
    s = b.subroom(r, rectangle_walls(0, 0, length, depth, [door]))
    b.transition(caption, (r, s), None, *door)
    return b


def room_with_corridor(length, depth, width, corridor_length):
    """A room as room_with_door followed by a corridor-shaped bottleneck of that width and length; its
    far end is the exit. Room and corridor are two subrooms joined by a crossing."""
    b = Building("corridor bottleneck")
    y = depth / 2.0
    entrance = ((length, y - width / 2.0), (length, y + width / 2.0))
    end = length + corridor_length
    exit_ = ((end, y - width / 2.0), (end, y + width / 2.0))
    r = b.room("room")
    s0 = b.subroom(r, rectangle_walls(0, 0, length, depth, [entrance]))
    s1 = b.subroom(r, rectangle_walls(length, y - width / 2.0, end, y + width / 2.0, [entrance, exit_]))
    b.crossing(r, s0, s1, *entrance)
    b.transition("exit", (r, s1), None, *exit_)
    return b


def lanes(n, x, y0, spacing, velocities=None):
    """n people at x, one per lane spaced in y: they walk side by side without meeting."""
    out = []
    for i in range(n):
        p = {"id": i + 1, "startX": float(x), "startY": float(y0 + i * spacing)}
        if velocities is not None:
            p["wishVelo"] = float(velocities[i])
        out.append(p)
    return out


def lattice(x1, y1, x2, y2, density, seed, first_id=1, jitter=0.05):
    """People on a square lattice of the given density (persons/m²) in the rectangle, each moved by up
    to jitter × spacing in x and y (fixed seed): person attribute dicts."""
    rng = random.Random(seed)
    step = density ** -0.5
    out = []
    y = y1 + step / 2.0
    while y < y2:
        x = x1 + step / 2.0
        while x < x2:
            dx, dy = (rng.uniform(-jitter, jitter) * step for _ in range(2))
            out.append({"id": first_id + len(out), "startX": round(x + dx, 3), "startY": round(y + dy, 3)})
            x += step
        y += step
    return out
