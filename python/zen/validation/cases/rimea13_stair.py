"""RiMEA 13 (and IMO 2 and 3): congestion before a stair and walking speed on stairs.

Stairs slow walkers with the recommended configuration: the persons file's element <stairs/>, whose
defaults are Weidmann's mean stair speeds (0.610 m/s up, 0.694 m/s down against 1.34 m/s on the
level, as factors of each person's level speed). The corridor is 2 m wide and has three subrooms:
level (x 0–10 m), a stair going up (x 10–20 m) and level (x 20–30 m), with the exit at x = 30 m.

- One person (desired speed 1.2 m/s): the speed on the stair (x 12–18 m) divided by the speed on the
  level (x 2–8 m) is at most 0.95 (stairs slow walkers; expected about 0.610 / 1.34 = 0.46).
- Settings chosen here: 40 people start at random in the level part (x 0–20 m, 1 person/m²) of a
  longer corridor of the same width, with the stair at x 20–30 m and level again to the exit at
  x = 40 m. With the stair slowing them a jam forms before it: the mean density in front of the
  stair (x 17–20 m) while people enter it is at least 1.15 times that of the same crowd on a stair
  that does not slow, and the flow on the stair (at x = 25 m, between the 10th and the 90th percent
  of people through) is the stair's: at most 0.9 times that flow. RiMEA asks for the effect, not
  for a size: the two factors are this case's choice, margins of 15 % and 10 % against the run
  without slowing.
"""
import numpy as np

from ..engine import Run
from ..scenario import Building, persons_xml

KEY, ORDER = "rimea13", 13
TITLE = "RiMEA 13: stairs"
QUICK = True
CROWD = 40
JAM_DENSITY_RATIO = 1.15
STAIR_FLOW_RATIO = 0.9


def geometry():
    b = Building("stair corridor")
    r = b.room("corridor")
    c1 = ((10.0, 0.0), (10.0, 2.0))
    c2 = ((20.0, 0.0), (20.0, 2.0))
    exit_ = ((30.0, 0.0), (30.0, 2.0))
    s0 = b.subroom(r, [((10, 0), (0, 0)), ((0, 0), (0, 2)), ((0, 2), (10, 2))])
    s1 = b.subroom(r, [((10, 0), (20, 0)), ((20, 2), (10, 2))], stair=((20.0, 1.0), (10.0, 1.0)))
    s2 = b.subroom(r, [((20, 0), (30, 0)), ((30, 2), (20, 2))])
    b.crossing(r, s0, s1, *c1)
    b.crossing(r, s1, s2, *c2)
    b.transition("exit", (r, s2), None, *exit_)
    return b.xml()


def crowd_geometry():
    """A corridor 2 m wide: level (x 0–20 m), a stair going up (x 20–30 m), level (x 30–40 m)."""
    b = Building("corridor before a stair")
    r = b.room("corridor")
    c1 = ((20.0, 0.0), (20.0, 2.0))
    c2 = ((30.0, 0.0), (30.0, 2.0))
    exit_ = ((40.0, 0.0), (40.0, 2.0))
    s0 = b.subroom(r, [((20, 0), (0, 0)), ((0, 0), (0, 2)), ((0, 2), (20, 2))])
    s1 = b.subroom(r, [((20, 0), (30, 0)), ((30, 2), (20, 2))], stair=((30.0, 1.0), (20.0, 1.0)))
    s2 = b.subroom(r, [((30, 0), (40, 0)), ((40, 2), (30, 2))])
    b.crossing(r, s0, s1, *c1)
    b.crossing(r, s1, s2, *c2)
    b.transition("exit", (r, s2), None, *exit_)
    return b.xml()


def runs(quick):
    one = persons_xml(1, persons=[{"id": 1, "startX": 0.5, "startY": 1.0, "wishVelo": 1.2}], stairs={})
    slow = persons_xml(CROWD, dists=[("corridor", CROWD, 0)], stairs={})
    level = persons_xml(CROWD, dists=[("corridor", CROWD, 0)])
    return [Run("stair", {"geo.xml": geometry(), "persons.xml": one}, tmax=100, fps=10, info={"agents": 1}),
            Run("crowd_stair", {"geo.xml": crowd_geometry(), "persons.xml": slow}, seed=13, tmax=300, fps=10,
                info={"agents": CROWD}),
            Run("crowd_level", {"geo.xml": crowd_geometry(), "persons.xml": level}, seed=13, tmax=300, fps=10,
                info={"agents": CROWD})]


def _crossing_times(traj, x):
    """The time each agent first stands beyond x (s), sorted."""
    times = traj.times()
    out = []
    for _pid, (ks, ps, _vs) in traj.tracks().items():
        beyond = np.nonzero(ps[:, 0] >= x)[0]
        if len(beyond):
            out.append(float(times[ks[beyond[0]]]))
    return sorted(out)


def _flow(traj, x):
    """Persons per second through x between the 10th and the 90th percent through."""
    t = _crossing_times(traj, x)
    if len(t) < 10:
        return None
    lo, hi = int(0.1 * len(t)), int(0.9 * len(t)) - 1
    return (hi - lo) / (t[hi] - t[lo]) if t[hi] > t[lo] else None


def _density_before(traj, x1, x2, y1=-1.0, y2=3.0):
    """Mean persons per m² in x1..x2, y1..y2 over the frames from the first to the last entry into the
    stair (at x2)."""
    enter = _crossing_times(traj, x2)
    if len(enter) < 2:
        return None
    times = traj.times()
    values = []
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if enter[0] <= times[k] <= enter[-1]:
            inside = np.count_nonzero((xy[:, 0] >= x1) & (xy[:, 0] < x2) & (xy[:, 1] >= y1) & (xy[:, 1] < y2)) \
                if len(ids) else 0
            values.append(inside / ((x2 - x1) * (y2 - y1)))
    return float(np.mean(values)) if values else None


def _speed_between(traj, x1, x2):
    from ..speeds import crossing_speeds
    return crossing_speeds(traj, x1, x2).get(1)


def measure(traj, geo, run):
    if run.name == "stair":
        return {"level": _speed_between(traj, 2.0, 8.0), "stair": _speed_between(traj, 12.0, 18.0)}
    return {"flow": _flow(traj, 25.0), "density_before": _density_before(traj, 17.0, 20.0, 0.0, 2.0)}


def evaluate(results, plots):
    out = []
    _run, res = results["stair"]
    level, stair = res["extra"].get("level"), res["extra"].get("stair")
    if not level or not stair:
        out.append({"key": "rimea13.stair_speed", "criterion": "walking speed on a stair", "value": "not measured",
                    "passed": False})
    else:
        ratio = stair / level
        out.append({"key": "rimea13.stair_speed",
                    "criterion": "stairs slow walkers (speed ratio stair/level ≤ 0.95)",
                    "value": "ratio %.2f (%.2f / %.2f m/s)" % (ratio, stair, level), "passed": ratio <= 0.95})
    slow, flat = results["crowd_stair"][1]["extra"], results["crowd_level"][1]["extra"]
    measured = all(v for v in (slow.get("flow"), flat.get("flow"), slow.get("density_before"),
                               flat.get("density_before")))
    if not measured:
        out.append({"key": "rimea13.jam", "criterion": "a jam forms before the stair", "value": "not measured",
                    "passed": False})
        return out
    dr = slow["density_before"] / flat["density_before"]
    fr = slow["flow"] / flat["flow"]
    out.append({"key": "rimea13.jam",
                "criterion": "a jam forms before the stair (density in front ≥ %.2f × that of a stair that does not "
                             "slow) and the flow on the stair is the stair's (≤ %.2f × that flow)"
                             % (JAM_DENSITY_RATIO, STAIR_FLOW_RATIO),
                "value": "density %.2f against %.2f /m² (× %.2f); flow %.2f against %.2f /s (× %.2f)"
                         % (slow["density_before"], flat["density_before"], dr, slow["flow"], flat["flow"], fr),
                "passed": dr >= JAM_DENSITY_RATIO and fr <= STAIR_FLOW_RATIO})
    return out
