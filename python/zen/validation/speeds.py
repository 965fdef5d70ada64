"""Speeds measured from trajectories, shared by the cases."""

import numpy as np


def crossing_speeds(traj, x1, x2):
    """Per agent the mean speed between x1 and x2 (time of the first frame beyond each)."""
    out = {}
    times = traj.times()
    for pid, (ks, ps, _vs) in traj.tracks().items():
        a = np.nonzero(ps[:, 0] >= x1)[0]
        b = np.nonzero(ps[:, 0] >= x2)[0]
        if len(a) and len(b) and b[0] > a[0]:
            ia, ib = a[0], b[0]
            out[pid] = float(np.linalg.norm(ps[ib] - ps[ia]) / (times[ks[ib]] - times[ks[ia]]))
    return out
