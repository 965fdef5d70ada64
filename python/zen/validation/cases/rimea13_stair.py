"""RiMEA 13 (and IMO 2 and 3): congestion before a stair and walking speed on stairs.

These tests assume that people walk more slowly on stairs. This case checks whether they do: one
person (desired speed 1.2 m/s) walks a corridor 2 m wide of three subrooms, level (x 0–10 m), stair
(x 10–20 m) and level (x 20–30 m), to the exit at x = 30 m. Measured: the speed on the stair (x 12–18 m)
divided by the speed on the level (x 2–8 m). When the ratio is above 0.95 stairs do not slow people in
this model, and the stair tests do not apply (reported as n/a).
"""
from ..engine import Run
from ..scenario import Building, persons_xml
from ..speeds import crossing_speeds

KEY, ORDER = "rimea13", 13
TITLE = "RiMEA 13: stairs"
QUICK = True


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


def runs(quick):
    persons = persons_xml(1, persons=[{"id": 1, "startX": 0.5, "startY": 1.0, "wishVelo": 1.2}])
    return [Run("stair", {"geo.xml": geometry(), "persons.xml": persons}, tmax=100, fps=10, info={"agents": 1})]


def measure(traj, geo, run):
    return {"level": crossing_speeds(traj, 2.0, 8.0).get(1), "stair": crossing_speeds(traj, 12.0, 18.0).get(1)}


def evaluate(results, plots):
    _run, res = results["stair"]
    level, stair = res["extra"].get("level"), res["extra"].get("stair")
    if not level or not stair:
        return [{"key": "rimea13.stair_speed", "criterion": "walking speed on a stair", "value": "not measured",
                 "passed": False}]
    ratio = stair / level
    applies = ratio <= 0.95
    return [{"key": "rimea13.stair_speed",
             "criterion": "stairs slow walkers (speed ratio stair/level ≤ 0.95); otherwise the stair tests do not apply",
             "value": "ratio %.2f (%.2f / %.2f m/s)%s" % (ratio, stair, level, "" if applies else ": stairs do not slow people, not applicable"),
             "passed": True if applies else None}]
