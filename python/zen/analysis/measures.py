"""Measures of a run: evacuation curve, door flows, rectangle density and speed, overlaps,
penetration of walls and closed obstacles, and stalls at door jambs.

Every function takes a Trajectory (and, where the walkable area matters, a Geometry) and returns
plain numbers or numpy arrays in metres, seconds and persons.
"""
import numpy as np

from ..geometry import distance_to_segments


def evacuation_curve(traj):
    """Times of the frames, people still inside, and people out (agents of frame 0 minus inside)."""
    t = traj.times()
    inside = np.array([len(f[0]) for f in traj.frames], int)
    start = inside[0] if len(inside) else 0
    return t, inside, start - inside


def floor_curves(traj):
    """Per floor (elevation in m, from traj.floors()) the people on it in every frame, and the people
    on none (on a stair between floors)."""
    floors = traj.floors()
    on = {z: np.zeros(len(traj.frames), int) for z in floors}
    between = np.zeros(len(traj.frames), int)
    for k in range(len(traj.frames)):
        placed = np.zeros(len(traj.frames[k][0]), bool)
        for z in floors:
            mask = traj.on_floor(k, z) & ~placed
            on[z][k] = int(mask.sum())
            placed |= mask
        between[k] = int((~placed).sum())
    return floors, on, between


def _segments_cross(p, q, a, b):
    """Proper intersection of segments p–q (n, 2) with the segment a–b."""
    def cross(u, v):
        return u[..., 0] * v[..., 1] - u[..., 1] * v[..., 0]
    d = b - a
    r = q - p
    s1 = cross(d, p - a)
    s2 = cross(d, q - a)
    s3 = cross(r, a - p)
    s4 = cross(r, b - p)
    return (s1 * s2 < 0) & (s3 * s4 < 0)


def door_events(traj, doors=None, emptied=False):
    """Passages through doors, as a list of (time, door index, agent id).

    A door is crossed where an agent's step from one frame to the next cuts the door segment. An agent
    that vanishes before the last frame left through the exit nearest to its last position, at the time
    of the first frame without it. doors: list of objects with p1, p2 and is_exit (or is_transition);
    by default the doors of the trajectory file. emptied: the run ended with an empty building, so the
    agents of the last frame left too (one frame period later at the latest).
    """
    doors = traj.doors if doors is None else doors
    times = traj.times()
    last_frame = len(traj.frames) - 1
    events = []
    exits = [i for i, d in enumerate(doors) if getattr(d, "is_exit", getattr(d, "is_transition", False))]
    for pid, (ks, ps, _vs) in traj.tracks().items():
        if len(ks) > 1:
            consecutive = np.diff(ks) == 1
            p, q = ps[:-1][consecutive], ps[1:][consecutive]
            kk = ks[1:][consecutive]
            for i, door in enumerate(doors):
                if i in exits:
                    continue  # leaving is counted when the agent vanishes
                hit = _segments_cross(p, q, door.p1, door.p2)
                for k in kk[hit]:
                    events.append((float(times[k]), i, pid))
        if (ks[-1] < last_frame or emptied) and exits:
            a = np.array([doors[i].p1 for i in exits])
            b = np.array([doors[i].p2 for i in exits])
            dist = distance_to_segments(ps[-1], a, b)[0]
            left = times[ks[-1] + 1] if ks[-1] < last_frame else times[-1] + traj.period
            events.append((float(left), exits[int(np.argmin(dist))], pid))
    events.sort()
    return events


def door_flow(events, n_doors, t_end, bin_width=5.0):
    """Passages per door in time bins: (bin starts, counts (bins, doors)) in persons per bin."""
    nbins = max(1, int(np.ceil(t_end / bin_width)))
    counts = np.zeros((nbins, n_doors), int)
    for t, i, _pid in events:
        counts[min(int(t // bin_width), nbins - 1), i] += 1
    return np.arange(nbins) * bin_width, counts


def steady_flow(passage_times, lo=0.1, hi=0.9):
    """Flow J (persons/s) between the lo-th and hi-th fraction of people through:
    (n_hi − n_lo) / (t_hi − t_lo), with n counted in passages. None when undefined."""
    t = np.sort(np.asarray(passage_times, float))
    n = len(t)
    if n < 5:
        return None
    i_lo = int(np.ceil(lo * n)) - 1
    i_hi = int(np.floor(hi * n)) - 1
    if i_hi <= i_lo or t[i_hi] <= t[i_lo]:
        return None
    return (i_hi - i_lo) / (t[i_hi] - t[i_lo])


def rectangle_series(traj, rect):
    """Classic measurement area: per frame the density (persons/m²) and mean speed (m/s, NaN when
    empty) of the agents whose centres lie in rect = (x1, y1, x2, y2)."""
    x1, y1, x2, y2 = rect
    area = (x2 - x1) * (y2 - y1)
    speeds = traj.frame_speeds()
    rho = np.zeros(len(traj.frames))
    vel = np.full(len(traj.frames), np.nan)
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if len(ids) == 0:
            continue
        inside = (xy[:, 0] >= x1) & (xy[:, 0] <= x2) & (xy[:, 1] >= y1) & (xy[:, 1] <= y2)
        rho[k] = inside.sum() / area
        if inside.any():
            vel[k] = speeds[k][inside].mean()
    return traj.times(), rho, vel


def voronoi_density(traj, rect, boundary):
    """Voronoi density in rect per frame: the share of every agent's Voronoi cell (clipped to the
    bounding box boundary = (x1, y1, x2, y2)) that lies in rect, divided by its area, summed and
    divided by the rect area. Cells are rasterised on a 5 cm grid."""
    x1, y1, x2, y2 = boundary
    h = 0.05
    gx, gy = np.meshgrid(np.arange(x1 + h / 2, x2, h), np.arange(y1 + h / 2, y2, h))
    grid = np.column_stack([gx.ravel(), gy.ravel()])
    in_rect = ((grid[:, 0] >= rect[0]) & (grid[:, 0] <= rect[2]) &
               (grid[:, 1] >= rect[1]) & (grid[:, 1] <= rect[3]))
    rect_area = (rect[2] - rect[0]) * (rect[3] - rect[1])
    out = np.zeros(len(traj.frames))
    from scipy.spatial import cKDTree
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if len(ids) < 2:
            continue
        _d, owner = cKDTree(xy).query(grid)
        cells = np.bincount(owner, minlength=len(ids)).astype(float)
        shares = np.bincount(owner[in_rect], minlength=len(ids)).astype(float)
        used = cells > 0
        out[k] = np.sum(shares[used] / (cells[used] * h * h)) * h * h / rect_area
    return traj.times(), out


def _radius(a, b, phi, direction):
    """Radius of ellipses (semi-axis a along phi, b across) in the given directions (n, 2)."""
    ang = np.arctan2(direction[:, 1], direction[:, 0]) - phi
    c, s = np.cos(ang), np.sin(ang)
    return a * b / np.sqrt((b * c) ** 2 + (a * s) ** 2)


def overlaps(traj):
    """Overlapping ellipse pairs per frame, and the deepest overlap (m) per frame.

    Two ellipses overlap when the sum of their radii along the line of their centres exceeds the
    distance of the centres; that excess is the depth."""
    from scipy.spatial import cKDTree
    counts = np.zeros(len(traj.frames), int)
    depth = np.zeros(len(traj.frames))
    for k, (ids, xy, a, b, phi) in enumerate(traj.frames):
        if len(ids) < 2:
            continue
        reach = 2.0 * max(a.max(), b.max())
        pairs = cKDTree(xy).query_pairs(reach, output_type="ndarray")
        if len(pairs) == 0:
            continue
        i, j = pairs[:, 0], pairs[:, 1]
        d = xy[j] - xy[i]
        dist = np.linalg.norm(d, axis=1)
        excess = _radius(a[i], b[i], phi[i], d) + _radius(a[j], b[j], phi[j], -d) - dist
        over = excess > 0
        counts[k] = over.sum()
        depth[k] = excess[over].max() if over.any() else 0.0
    return counts, depth


def wall_penetration(traj, geo):
    """Per frame the deepest position of an agent's centre outside the walkable area (m) and, over the
    run, per agent the deepest excursion: (per-frame maxima, {agent id: depth})."""
    frame_max = np.zeros(len(traj.frames))
    per_agent = {}
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if len(ids) == 0:
            continue
        depth = geo.depth_outside(xy)
        frame_max[k] = depth.max()
        for pid, dep in zip(ids[depth > 0], depth[depth > 0]):
            per_agent[int(pid)] = max(per_agent.get(int(pid), 0.0), float(dep))
    return frame_max, per_agent


def stalls(traj, jambs, radius=0.5, still=0.1, min_time=5.0):
    """People standing (speed below still, m/s) within radius (m) of a door jamb for more than
    min_time seconds: {agent id: longest such stand (s)}."""
    out = {}
    jambs = np.asarray(jambs, float).reshape(-1, 2)
    if len(jambs) == 0:
        return out
    for pid, (ks, ps, vs) in traj.tracks().items():
        near = np.min(np.linalg.norm(ps[:, None, :] - jambs[None, :, :], axis=2), axis=1) < radius
        standing = near & (vs < still)
        longest = _longest_run(ks, standing) * traj.dt
        if longest > min_time:
            out[pid] = longest
    return out


def longest_stands(traj, still=0.1):
    """Per agent the longest time (s) standing anywhere (speed below still)."""
    return {pid: _longest_run(ks, vs < still) * traj.dt for pid, (ks, _ps, vs) in traj.tracks().items()}


def _longest_run(ks, flags):
    """Length in frames of the longest run of consecutive frames with the flag set."""
    best = run = 0
    prev = None
    for k, f in zip(ks, flags):
        if f and prev is not None and k == prev + 1 and run > 0:
            run += 1
        elif f:
            run = 1
        else:
            run = 0
        best = max(best, run)
        prev = k
    return max(0, best - 1) if best else 0
