"""RiMEA 14: route choice by travel time.

Settings chosen here: 200 people start on a lattice in a 10 m × 10 m room with two ways out through its
east wall: a short corridor 1 m wide (y 7–8 m, 10 m long) and a long corridor 2 m wide (y 1–3 m, 20 m
long), each ending in an exit. They use the quickest router (router id 3, method "quickest" in the
persons file). Criterion: the long route carries at least 10 % of the people.

The quickest router compares the routes to both exits over the door graph (walking time plus the
expected wait at each door of the route), so people leave the queue at the short corridor's narrow door
for the long corridor once waiting there would cost more than the detour.
"""
from ..engine import Run
from ..layouts import lattice
from ..scenario import Building, persons_xml, rectangle_walls

KEY, ORDER = "rimea14", 14
TITLE = "RiMEA 14: route choice"
QUICK = False
SHARE = 0.10


def geometry():
    b = Building("two routes")
    short_in = ((10.0, 7.0), (10.0, 8.0))
    long_in = ((10.0, 1.0), (10.0, 3.0))
    short_out = ((20.0, 7.0), (20.0, 8.0))
    long_out = ((30.0, 1.0), (30.0, 3.0))
    r0 = b.room("start")
    s0 = b.subroom(r0, rectangle_walls(0, 0, 10, 10, [short_in, long_in]))
    r1 = b.room("short corridor")
    s1 = b.subroom(r1, rectangle_walls(10, 7, 20, 8, [short_in, short_out]))
    r2 = b.room("long corridor")
    s2 = b.subroom(r2, rectangle_walls(10, 1, 30, 3, [long_in, long_out]))
    b.transition("short door", (r0, s0), (r1, s1), *short_in)
    b.transition("long door", (r0, s0), (r2, s2), *long_in)
    b.transition("short exit", (r1, s1), None, *short_out)
    b.transition("long exit", (r2, s2), None, *long_out)
    return b.xml()


def runs(quick):
    people = lattice(0.3, 0.3, 9.7, 9.7, 2.2, seed=14)
    for p in people:
        p["router"] = 3
    persons = persons_xml(len(people), persons=people, routers=[(1, "local_shortest"), (3, "quickest")])
    return [Run("quickest", {"geo.xml": geometry(), "persons.xml": persons},
                seed=14, tmax=900, fps=5, info={"agents": len(people)})]


def evaluate(results, plots):
    _run, res = results["quickest"]
    if res["status"] != 0:
        err = res["log"].errors[0] if res["log"].errors else "status %s" % res["status"]
        return [{"key": "rimea14.long_route_used", "criterion": "the long route carries at least 10 % (quickest router)",
                 "value": "aborted (%s)" % err, "passed": False}]
    p = res["summary"].get("passages", {})
    s, lg = len(p.get("short exit", [])), len(p.get("long exit", []))
    share = lg / (s + lg) if s + lg else 0.0
    return [{"key": "rimea14.long_route_used", "criterion": "the long route carries at least 10 % (quickest router)",
             "value": "short %d, long %d (%.0f %%)" % (s, lg, 100 * share), "passed": s + lg > 0 and share >= SHARE}]
