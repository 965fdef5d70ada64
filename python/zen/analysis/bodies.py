"""Bodies, not centres: how deep the pedestrians' ellipses overlap each other and how far they reach
into walls.

Both use the signed penetration depth of two convex shapes K1, K2: the minimum over unit directions
u of the support function of their Minkowski difference, h(u) = h_K1(u) + h_K2(−u). Where the shapes
overlap it is the shortest translation that separates them; where they do not, it is minus the gap
between them. An ellipse with centre c, semi-axis a along phi and b across has the support function
u·c + √(a²(u·e_phi)² + b²(u·e_perp)²); a segment p–q has max(u·p, u·q), so h(u) for a body and a segment is its support plus max(u·(c − p), u·(c − q)). The minimum over u is found on
a grid of directions refined by parabolas, plus the two normals of a segment, where its support
function has a kink. Lengths in metres.
"""
import numpy as np

GRID = 72                       # directions of the coarse search (5° apart)
_THETA = np.arange(GRID) * (2.0 * np.pi / GRID)
_STEP = 2.0 * np.pi / GRID
NEAR_WALL = 0.25                # m: a body closer than this to a wall counts as next to it


def _ellipse_support(a, b, phi, theta):
    """Support function of centred ellipses (n,) in directions theta (n, k)."""
    rel = theta - phi[:, None]
    c, s = np.cos(rel), np.sin(rel)
    return np.sqrt((a[:, None] * c) ** 2 + (b[:, None] * s) ** 2)


def _minimise(h, n, extra=()):
    """min over the circle of h(theta (n, k)) -> (n,), for n problems at once; extra: candidate angle
    arrays (n,) evaluated exactly as well (kinks)."""
    vals = h(np.broadcast_to(_THETA, (n, GRID)))
    best = vals.min(axis=1)
    k = vals.argmin(axis=1)
    theta = _THETA[k]
    step = _STEP
    for _ in range(3):
        th = np.stack([theta - step, theta, theta + step], axis=1)
        y = h(th)
        den = y[:, 0] - 2.0 * y[:, 1] + y[:, 2]
        with np.errstate(divide="ignore", invalid="ignore"):
            off = np.where(den > 1e-15, 0.5 * step * (y[:, 0] - y[:, 2]) / den, 0.0)
        off = np.clip(off, -step, step)
        theta = theta + off
        best = np.minimum(best, np.minimum(y.min(axis=1), h(theta[:, None])[:, 0]))
        step *= 0.25
    for cand in extra:
        best = np.minimum(best, h(np.asarray(cand)[:, None])[:, 0])
    return best


def ellipse_depth(c1, a1, b1, phi1, c2, a2, b2, phi2):
    """Signed penetration depth of pairs of ellipses (arrays of n pairs): > 0 overlap depth (the
    shortest translation that separates them), < 0 minus the gap between their boundaries."""
    c1, c2 = np.atleast_2d(c1).astype(float), np.atleast_2d(c2).astype(float)
    a1, b1, a2, b2 = (np.abs(np.atleast_1d(np.asarray(v, float))) for v in (a1, b1, a2, b2))
    phi1, phi2 = (np.atleast_1d(np.asarray(v, float)) for v in (phi1, phi2))
    d = c1 - c2
    if len(d) == 0:
        return np.zeros(0)

    def h(theta):
        return (np.cos(theta) * d[:, 0:1] + np.sin(theta) * d[:, 1:2]
                + _ellipse_support(a1, b1, phi1, theta) + _ellipse_support(a2, b2, phi2, theta))
    return _minimise(h, len(d))


def segment_depth(c, a, b, phi, p, q):
    """Signed penetration depth of ellipses and segments p–q (n pairs): > 0 how far the segment cuts
    into the body (the shortest translation of the body off it), < 0 minus their distance."""
    c = np.atleast_2d(c).astype(float)
    p, q = np.atleast_2d(p).astype(float), np.atleast_2d(q).astype(float)
    a, b = np.abs(np.atleast_1d(np.asarray(a, float))), np.abs(np.atleast_1d(np.asarray(b, float)))
    phi = np.atleast_1d(np.asarray(phi, float))
    if len(c) == 0:
        return np.zeros(0)
    dp, dq = c - p, c - q

    def h(theta):
        ct, st = np.cos(theta), np.sin(theta)
        return (_ellipse_support(a, b, phi, theta)
                + np.maximum(ct * dp[:, 0:1] + st * dp[:, 1:2], ct * dq[:, 0:1] + st * dq[:, 1:2]))
    normal = np.arctan2(q[:, 0] - p[:, 0], -(q[:, 1] - p[:, 1]))
    return _minimise(h, len(c), extra=(normal, normal + np.pi))


def _quantiles(values):
    v = np.asarray(values, float)
    if len(v) == 0:
        return {"p50": 0.0, "p95": 0.0, "p99": 0.0, "max": 0.0}
    p50, p95, p99 = np.percentile(v, [50, 95, 99])
    return {"p50": float(p50), "p95": float(p95), "p99": float(p99), "max": float(v.max())}


def _bounding(a, b):
    return np.maximum(np.abs(a), np.abs(b))


def _candidate_pairs(xy, a, b):
    """Pairs (i, j) of one frame whose bounding circles meet."""
    from scipy.spatial import cKDTree
    if len(xy) < 2:
        return np.zeros((0, 2), int)
    r = _bounding(a, b)
    pairs = cKDTree(xy).query_pairs(2.0 * float(r.max()), output_type="ndarray")
    if len(pairs) == 0:
        return pairs.reshape(0, 2)
    i, j = pairs[:, 0], pairs[:, 1]
    return pairs[np.linalg.norm(xy[i] - xy[j], axis=1) < r[i] + r[j]]


def _candidate_walls(xy, a, b, p, q):
    """Pairs (body, wall) of one frame whose distance is below the bounding radius plus NEAR_WALL."""
    if len(xy) == 0 or len(p) == 0:
        return np.zeros(0, int), np.zeros(0, int)
    r = _bounding(a, b) + NEAR_WALL
    rel = xy[:, None, :] - p[None, :, :]
    d = q - p
    len2 = np.maximum(np.einsum("ij,ij->i", d, d), 1e-18)
    t = np.clip(np.einsum("nmj,mj->nm", rel, d) / len2[None, :], 0.0, 1.0)
    dist = np.linalg.norm(rel - t[:, :, None] * d[None, :, :], axis=2)
    return np.nonzero(dist < r[:, None])


def _chunked(f, n, *arrays, size=20000):
    out = np.zeros(n)
    for s in range(0, n, size):
        out[s:s + size] = f(*(x[s:s + size] for x in arrays))
    return out


def frame_overlaps(xy, a, b, phi):
    """Overlap depths (m, > 0) of the overlapping pairs of one frame's ellipses."""
    pairs = _candidate_pairs(xy, a, b)
    i, j = pairs[:, 0], pairs[:, 1]
    depth = ellipse_depth(xy[i], a[i], b[i], phi[i], xy[j], a[j], b[j], phi[j])
    return depth[depth > 0]


def frame_wall_reach(xy, a, b, phi, walls):
    """Per body of one frame: how deep walls cut into it (m, 0 where none does) and its gap to the
    nearest wall (m, negative when one cuts in; inf beyond its bounding radius plus NEAR_WALL).
    walls: list of (p, q) segments."""
    n = len(xy)
    reach, gap = np.zeros(n), np.full(n, np.inf)
    p = np.array([w[0] for w in walls], float).reshape(-1, 2)
    q = np.array([w[1] for w in walls], float).reshape(-1, 2)
    bi, wi = _candidate_walls(xy, a, b, p, q)
    if len(bi):
        depth = segment_depth(xy[bi], a[bi], b[bi], phi[bi], p[wi], q[wi])
        np.maximum.at(reach, bi, np.maximum(depth, 0.0))
        np.minimum.at(gap, bi, -depth)
    return reach, gap


def body_measures(traj, walls, select=None):
    """Overlaps and wall reach of the bodies over a run.

    select(k, time, ids, xy) -> boolean mask of the agents of frame k to count (default all): only
    they are measured, against each other and the walls. Returns a dict: person_frames, depths (the
    overlap depth of every overlapping pair-frame, m) and reaches (how deep walls cut into each body
    within NEAR_WALL of a wall, 0 where none does, one value per such person-frame, m); summary()
    condenses it. The pairs of all frames are evaluated together, in chunks."""
    times = traj.times()
    p = np.array([w[0] for w in walls], float).reshape(-1, 2)
    q = np.array([w[1] for w in walls], float).reshape(-1, 2)
    bodies_ = []          # per selected frame (xy, a, b, phi)
    pair_idx, wall_idx = [], []
    offset = 0
    for k, (ids, xy, a, b, phi) in enumerate(traj.frames):
        if len(ids) == 0:
            continue
        if select is not None:
            m = np.asarray(select(k, times[k], ids, xy), bool)
            xy, a, b, phi = xy[m], a[m], b[m], phi[m]
            if len(xy) == 0:
                continue
        bodies_.append((xy, a, b, phi))
        pair_idx.append(_candidate_pairs(xy, a, b) + offset)
        bi, wi = _candidate_walls(xy, a, b, p, q)
        wall_idx.append(np.column_stack([bi + offset, wi]))
        offset += len(xy)
    if not bodies_:
        return {"person_frames": 0, "depths": np.zeros(0, np.float32), "reaches": np.zeros(0, np.float32)}
    xy = np.concatenate([x[0] for x in bodies_])
    a, b, phi = (np.concatenate([x[c] for x in bodies_]) for c in (1, 2, 3))
    pairs = np.concatenate(pair_idx).astype(int)
    i, j = pairs[:, 0], pairs[:, 1]
    depth = _chunked(ellipse_depth, len(i), xy[i], a[i], b[i], phi[i], xy[j], a[j], b[j], phi[j])
    bw = np.concatenate(wall_idx).astype(int)
    bi, wi = bw[:, 0], bw[:, 1]
    reach, gap = np.zeros(len(xy)), np.full(len(xy), np.inf)
    if len(bi):
        wd = _chunked(segment_depth, len(bi), xy[bi], a[bi], b[bi], phi[bi], p[wi], q[wi])
        np.maximum.at(reach, bi, np.maximum(wd, 0.0))
        np.minimum.at(gap, bi, -wd)
    return {"person_frames": len(xy), "depths": depth[depth > 0].astype(np.float32),
            "reaches": reach[gap < NEAR_WALL].astype(np.float32)}


def summary(measures):
    """Pools body_measures of one or more runs: person_frames, overlap_pairs (overlapping pair-frames),
    pairs_per_person_frame, overlap (p50, p95, p99, max depth of the overlapping pair-frames, m),
    near_wall (person-frames of bodies within NEAR_WALL of a wall), beyond_share (share of those a
    wall cuts into by more than 1 mm) and beyond (p50, p95, p99, max reach beyond walls over the
    near-wall person-frames, m). None when nothing was measured."""
    if isinstance(measures, dict):
        measures = [measures]
    measures = [m for m in measures if m and m.get("person_frames")]
    if not measures:
        return None
    pf = sum(m["person_frames"] for m in measures)
    depths = np.concatenate([np.asarray(m["depths"], float) for m in measures])
    reaches = np.concatenate([np.asarray(m["reaches"], float) for m in measures])
    return {"person_frames": pf, "overlap_pairs": int(len(depths)),
            "pairs_per_person_frame": len(depths) / pf, "overlap": _quantiles(depths),
            "near_wall": int(len(reaches)),
            "beyond_share": float(np.mean(reaches > 0.001)) if len(reaches) else 0.0,
            "beyond": _quantiles(reaches)}
