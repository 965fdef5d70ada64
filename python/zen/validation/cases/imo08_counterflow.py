"""IMO MSC.1/Circ.1533 test 8: counterflow. Two rooms 10 m × 10 m joined by a corridor 10 m long and
2 m wide; 100 people walk from the west room to the east room while 0, 10, 50 and 100 people walk the
other way; the time the 100 need must rise with the size of the counterflow.

Settings chosen here: the 100 start on a lattice in the west room and have the exit in the far (east)
wall of the east room as their goal; the counterflow starts on a lattice in the east room with the exit
in the west wall of the west room as its goal. Both exits are 2 m wide. Time: when the last of the 100
leaves through the east exit. Criterion: all 100 arrive in every run, and the time does not fall as the
counterflow grows.
"""
from ..engine import Run
from ..layouts import lattice
from ..scenario import Building, persons_xml, rectangle_walls

KEY, ORDER = "imo08", 108
TITLE = "IMO 8: counterflow"
QUICK = False
COUNTER = [0, 10, 50, 100]
N = 100


def geometry():
    b = Building("counterflow")
    west_exit = ((0.0, 4.0), (0.0, 6.0))
    east_exit = ((30.0, 4.0), (30.0, 6.0))
    wdoor = ((10.0, 4.0), (10.0, 6.0))
    edoor = ((20.0, 4.0), (20.0, 6.0))
    rw = b.room("west room")
    sw = b.subroom(rw, rectangle_walls(0, 0, 10, 10, [west_exit, wdoor]))
    rc = b.room("corridor")
    sc = b.subroom(rc, rectangle_walls(10, 4, 20, 6, [wdoor, edoor]))
    re = b.room("east room")
    se = b.subroom(re, rectangle_walls(20, 0, 30, 10, [edoor, east_exit]))
    west_id = b.transition("west exit", (rw, sw), None, *west_exit)
    b.transition("west door", (rw, sw), (rc, sc), *wdoor)
    b.transition("east door", (rc, sc), (re, se), *edoor)
    east_id = b.transition("east exit", (re, se), None, *east_exit)
    return b.xml(), west_id, east_id


def _group(x1, m, seed, first_id):
    """m people on the sparsest lattice of the room x1..x1+10 that holds them."""
    rho = m / 100.0
    while len(lattice(x1, 0.0, x1 + 10.0, 10.0, rho, seed=seed, first_id=first_id)) < m:
        rho *= 1.05
    return lattice(x1, 0.0, x1 + 10.0, 10.0, rho, seed=seed, first_id=first_id)[:m]


def runs(quick):
    geo, west_id, east_id = geometry()
    out = []
    for m in COUNTER:
        people = _group(0.0, N, 8, 1)
        for p in people:
            p["goal"] = east_id
        if m:
            back = _group(20.0, m, 9, N + 1)
            for p in back:
                p["goal"] = west_id
            people += back
        out.append(Run("counter%d" % m, {"geo.xml": geo, "persons.xml": persons_xml(len(people), persons=people)},
                       seed=8, tmax=600, fps=5, info={"agents": len(people), "m": m}))
    return out


def evaluate(results, plots):
    times = {}
    for run, res in results.values():
        agents = res["summary"].get("passage_agents", {}).get("east exit", [])
        when = res["summary"].get("passages", {}).get("east exit", [])
        mine = [t for a, t in zip(agents, when) if a <= N]
        times[run.info["m"]] = max(mine) if len(mine) == N else None
    arrived = all(times.get(m) is not None for m in COUNTER)
    rising = arrived and all(times[b] >= times[a] for a, b in zip(COUNTER, COUNTER[1:]))
    value = ", ".join("%d: %s" % (m, "%.0f s" % times[m] if times.get(m) is not None else "not all arrived")
                      for m in COUNTER)
    return [{"key": "imo08.time_rises", "criterion": "all 100 arrive and their time rises with the counterflow (0/10/50/100)",
             "value": value, "passed": rising}]
