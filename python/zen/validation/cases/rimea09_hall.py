"""RiMEA 9 (IMO 9 is alike): 1,000 people leave a 30 m × 20 m hall through four 1 m exits; with two
exits closed the evacuation takes roughly twice as long.

Settings chosen here: two exits in the west wall (y 1–2 m and 18–19 m) and two in the east wall at the
same heights; the 1,000 people start at random free positions. The second run closes both east exits
through a traffic file. Evacuation time: the time the last person leaves. Criteria: both runs empty
the hall; the ratio of the evacuation times lies in 1.6–2.4 ("roughly twice"); nobody passes a
closed exit (part of the invariants). The quick subset (CI) runs the same hall with 200 people.
"""
from ..engine import Run
from ..scenario import Building, persons_xml, rectangle_walls, traffic_xml

KEY, ORDER = "rimea09", 9
TITLE = "RiMEA 9: large hall with half of its exits closed"
QUICK = True
N = 1000
N_QUICK = 200
LOW, HIGH = 1.6, 2.4


def geometry():
    b = Building("hall")
    doors = [((0.0, 1.0), (0.0, 2.0)), ((0.0, 18.0), (0.0, 19.0)), ((30.0, 1.0), (30.0, 2.0)), ((30.0, 18.0), (30.0, 19.0))]
    r = b.room("hall")
    s = b.subroom(r, rectangle_walls(0, 0, 30, 20, doors))
    ids = [b.transition("exit %d" % (k + 1), (r, s), None, *d) for k, d in enumerate(doors)]
    return b.xml(), ids


def runs(quick):
    geo, ids = geometry()
    n = N_QUICK if quick else N
    persons = persons_xml(n, dists=[("hall", n)])
    four = {"geo.xml": geo, "persons.xml": persons}
    two = dict(four, **{"traffic.xml": traffic_xml(ids[2:])})
    return [Run("four_exits", four, seed=9, tmax=3000, fps=2, info={"agents": n, "n": n}),
            Run("two_exits", two, seed=9, tmax=3000, fps=2, info={"agents": n * 2, "n": n})]


def _evac(run, res):
    times = [t for ts in res["summary"].get("passages", {}).values() for t in ts]
    return max(times) if len(times) == run.info["n"] and res["log"].not_evacuated == 0 else None


def evaluate(results, plots):
    t4, t2 = _evac(*results["four_exits"]), _evac(*results["two_exits"])
    rows = [{"key": "rimea09.all_out", "criterion": "both runs empty the hall",
             "value": "four exits: %s, two exits: %s" % ("%.0f s" % t4 if t4 else "not empty",
                                                        "%.0f s" % t2 if t2 else "not empty"),
             "passed": t4 is not None and t2 is not None}]
    ratio = t2 / t4 if t4 and t2 else None
    rows.append({"key": "rimea09.time_ratio", "criterion": "evacuation time with two exits / four exits in %.1f–%.1f" % (LOW, HIGH),
                 "value": "%.2f" % ratio if ratio else "-", "passed": ratio is not None and LOW <= ratio <= HIGH})
    used = {k: len(v) for k, v in results["two_exits"][1]["summary"].get("passages", {}).items()}
    rows.append({"key": "rimea09.closed_exits_unused", "criterion": "nobody leaves through a closed exit",
                 "value": "exit 3: %d, exit 4: %d" % (used.get("exit 3", 0), used.get("exit 4", 0)),
                 "passed": used.get("exit 3", 0) == 0 and used.get("exit 4", 0) == 0 and bool(used)})
    rows[1]["plots"] = [_plot(plots, results)]
    return rows


def _plot(plots, results):
    import matplotlib.pyplot as plt
    import numpy as np
    fig, ax = plt.subplots(figsize=(6, 3.5))
    for name, label in (("four_exits", "four exits"), ("two_exits", "two exits (east closed)")):
        times = sorted(t for ts in results[name][1]["summary"].get("passages", {}).values() for t in ts)
        ax.step(times, np.arange(1, len(times) + 1), where="post", label=label)
    ax.set_xlabel("t [s]")
    ax.set_ylabel("evacuated [persons]")
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return plots.save(fig, "evacuation")
