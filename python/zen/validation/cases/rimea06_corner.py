"""RiMEA 6 and IMO 6: 20 people walk round a left corner of a corridor 2 m wide without passing
through walls.

Settings chosen here: an L-shaped corridor of two subrooms joined by a crossing: the eastward leg
(0, 0)–(12, 2) and the northward leg (10, 2)–(12, 12), whose north end is the exit. The 20 people start
at rest in two rows of ten in the first 5 m of the eastward leg. Criteria: all 20 leave through the
exit, and the invariants (nobody's centre more than 1 cm beyond a wall in any frame, nobody lost).
"""
from ..engine import Run
from ..scenario import Building, persons_xml, rectangle_walls

KEY, ORDER = "rimea06", 6
TITLE = "RiMEA 6 / IMO 6: walking round a corner"
QUICK = True


def geometry():
    b = Building("corner")
    turn = ((10.0, 2.0), (12.0, 2.0))
    exit_ = ((10.0, 12.0), (12.0, 12.0))
    r = b.room("corner")
    s0 = b.subroom(r, rectangle_walls(0, 0, 12, 2, [turn]))
    s1 = b.subroom(r, rectangle_walls(10, 2, 12, 12, [turn, exit_]))
    b.crossing(r, s0, s1, *turn)
    b.transition("exit", (r, s1), None, *exit_)
    return b.xml()


def runs(quick):
    people = [{"id": 1 + i + 10 * row, "startX": 0.5 + 0.5 * i, "startY": 0.6 + 0.8 * row}
              for row in range(2) for i in range(10)]
    return [Run("corner", {"geo.xml": geometry(), "persons.xml": persons_xml(20, persons=people)},
                seed=6, tmax=120, fps=10, info={"agents": 20})]


def measure(traj, geo, run):
    return {"paths": {pid: ps.tolist() for pid, (_ks, ps, _vs) in traj.tracks().items()}}


def evaluate(results, plots):
    _run, res = results["corner"]
    out = res["summary"].get("passages", {}).get("exit", [])
    row = {"key": "rimea06.all_arrive", "criterion": "all 20 people leave through the exit",
           "value": "%d of 20" % len(out), "passed": len(out) == 20 and res["status"] == 0}
    if res["extra"].get("paths"):
        row["plots"] = [_plot(plots, res["extra"]["paths"])]
    return [row]


def _plot(plots, paths):
    import matplotlib.pyplot as plt
    import numpy as np
    fig, ax = plt.subplots(figsize=(4, 4))
    ax.plot([0, 12, 12, 10, 10, 0, 0], [0, 0, 12, 12, 2, 2, 0], "k-")
    for ps in paths.values():
        ps = np.asarray(ps)
        ax.plot(ps[:, 0], ps[:, 1], lw=0.6)
    ax.set_aspect("equal")
    ax.set_title("paths round the corner")
    return plots.save(fig, "paths")
