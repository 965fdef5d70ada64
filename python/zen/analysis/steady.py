"""Measures at steady state: density and velocity in a measurement area over a window that is checked
for stationarity, the flow through a door between given fractions of its passages, and the slope of a
specific flow over width. Metres, seconds, persons."""
import numpy as np


def frame_velocities(traj):
    """Per frame the velocity vectors (n, 2) of its agents (same order as the ids), by central
    differences over the neighbouring frames of each agent (one-sided at its first and last frame)."""
    lookup = {}
    for pid, (ks, ps, _vs) in traj.tracks().items():
        n = len(ks)
        v = np.zeros((n, 2))
        if n >= 2:
            step = np.diff(ps, axis=0) / (np.diff(ks) * traj.dt)[:, None]
            v[0], v[-1] = step[0], step[-1]
            if n > 2:
                v[1:-1] = 0.5 * (step[:-1] + step[1:])
        for k, vel in zip(ks, v):
            lookup[(int(k), pid)] = vel
    return [np.array([lookup[(k, int(pid))] for pid in ids]).reshape(-1, 2)
            for k, (ids, *_rest) in enumerate(traj.frames)]


def area_series(traj, rect, direction=(1.0, 0.0), velocities=None):
    """Classic measurement area rect = (x1, y1, x2, y2): per frame the density (persons/m²) and the
    mean velocity component along direction of the agents whose centres lie in it (NaN when empty).
    Returns (times, density, speed, count)."""
    x1, y1, x2, y2 = rect
    area = (x2 - x1) * (y2 - y1)
    e = np.asarray(direction, float) / np.linalg.norm(direction)
    vel = frame_velocities(traj) if velocities is None else velocities
    n = len(traj.frames)
    rho, speed, count = np.zeros(n), np.full(n, np.nan), np.zeros(n, int)
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if len(ids) == 0:
            continue
        inside = (xy[:, 0] >= x1) & (xy[:, 0] < x2) & (xy[:, 1] >= y1) & (xy[:, 1] < y2)
        count[k] = inside.sum()
        rho[k] = count[k] / area
        if inside.any():
            speed[k] = float((vel[k][inside] @ e).mean())
    return traj.times(), rho, speed, count


def line_series(traj, x1, x2, velocities=None):
    """One-dimensional measurement section x1 ≤ x < x2 of a narrow corridor along x: per frame the line
    density (persons/m), the mean x velocity (NaN when empty) and the standard deviation of the y
    positions of the agents in it. Returns (times, density, speed, lateral sd)."""
    vel = frame_velocities(traj) if velocities is None else velocities
    n = len(traj.frames)
    rho, speed, lateral = np.zeros(n), np.full(n, np.nan), np.full(n, np.nan)
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if len(ids) == 0:
            continue
        inside = (xy[:, 0] >= x1) & (xy[:, 0] < x2)
        rho[k] = inside.sum() / (x2 - x1)
        if inside.any():
            speed[k] = float(vel[k][inside, 0].mean())
            lateral[k] = float(xy[inside, 1].std())
    return traj.times(), rho, speed, lateral


def steady_window(t, rho, speed, window, rel_tol=0.10, speed_floor=0.05):
    """Means of density and speed over window = (t0, t1) and over its two halves, and whether it is
    stationary: the halves' densities differ by at most rel_tol of the mean density, and their speeds
    by at most rel_tol of the mean speed or speed_floor (m/s), whichever is larger. A window that the
    run does not cover to within one frame, or with an empty frame, is not stationary. Returns a dict
    density, speed, halves ((rho, v), (rho, v)), stationary, covered."""
    t = np.asarray(t, float)
    t0, t1 = window
    mid = 0.5 * (t0 + t1)
    sel = (t >= t0) & (t <= t1)
    frame = float(np.median(np.diff(t))) if len(t) > 1 else 0.0
    covered = bool(sel.any()) and t[sel].max() >= t1 - frame - 1e-9 and t[sel].min() <= t0 + frame + 1e-9
    out = {"covered": covered, "stationary": False, "density": None, "speed": None, "halves": None}
    if not sel.any() or np.isnan(np.asarray(speed, float)[sel]).any():
        return out
    rho, speed = np.asarray(rho, float), np.asarray(speed, float)
    first, second = sel & (t < mid), sel & (t >= mid)
    if not first.any() or not second.any():
        return out
    halves = tuple((float(rho[h].mean()), float(speed[h].mean())) for h in (first, second))
    d, v = float(rho[sel].mean()), float(speed[sel].mean())
    ok_rho = abs(halves[0][0] - halves[1][0]) <= rel_tol * d
    ok_v = abs(halves[0][1] - halves[1][1]) <= max(rel_tol * abs(v), speed_floor)
    out.update(density=d, speed=v, halves=halves, stationary=bool(covered and ok_rho and ok_v))
    return out


def first_passages(traj, p, q):
    """Times of the first passage of each agent across the line through p and q, from its left side
    (seen from p towards q) to its right, interpolated linearly between the frames; sorted. The whole
    line counts, not only the segment: use it where the only way across is the door p–q."""
    p, q = np.asarray(p, float), np.asarray(q, float)
    d = q - p
    times = traj.times()
    out = []
    for _pid, (ks, ps, _vs) in traj.tracks().items():
        side = d[0] * (ps[:, 1] - p[1]) - d[1] * (ps[:, 0] - p[0])     # > 0 left, <= 0 right
        hit = np.nonzero((side[:-1] > 0) & (side[1:] <= 0) & (np.diff(ks) == 1))[0]
        if len(hit):
            k = hit[0]
            f = side[k] / (side[k] - side[k + 1])
            out.append(float(times[ks[k]] + f * (times[ks[k + 1]] - times[ks[k]])))
    return sorted(out)


def slope(x, y):
    """Slope of the least-squares line through the points (x, y); None with fewer than two points."""
    x, y = np.asarray(x, float), np.asarray(y, float)
    if len(x) < 2 or np.ptp(x) == 0:
        return None
    return float(np.polyfit(x, y, 1)[0])
