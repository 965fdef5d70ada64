"""RiMEA 11: with two exits of a room, people use both rather than all queueing at the nearer one.

Settings chosen here: a 20 m × 10 m room with two 1 m exits in its east wall, "A" at y 1–2 m and "B" at
y 8–9 m. 150 people start on a lattice in the southern half (x 5–19.5 m, y 0.3–4.7 m), nearer to A.
Run once with the local shortest router and once with the quickest router (option -R 3, person
attribute router 3; reported as not available when this build lacks it). Criterion, per router: exit B
carries at least 10 % of the people. A router that weighs queues is expected to pass; one that only
weighs distance is expected to fail.
"""
from lib.engine import Run
from lib.layouts import lattice
from lib.scenario import Building, persons_xml, rectangle_walls

KEY, ORDER = "rimea11", 11
TITLE = "RiMEA 11: exit choice"
QUICK = False
SHARE = 0.10


def geometry():
    b = Building("two exits east")
    a = ((20.0, 1.0), (20.0, 2.0))
    bb = ((20.0, 8.0), (20.0, 9.0))
    r = b.room("room")
    s = b.subroom(r, rectangle_walls(0, 0, 20, 10, [a, bb]))
    b.transition("A", (r, s), None, *a)
    b.transition("B", (r, s), None, *bb)
    return b.xml()


def runs(quick):
    people = lattice(5.0, 0.3, 19.5, 4.7, 2.35, seed=11)
    quickest = [dict(p, router=3) for p in people]
    return [Run("choice", {"geo.xml": geometry(), "persons.xml": persons_xml(len(people), persons=people)},
                seed=11, tmax=900, fps=5, info={"agents": len(people)}),
            Run("choice_quickest", {"geo.xml": geometry(), "persons.xml": persons_xml(len(people), persons=quickest)},
                seed=11, tmax=900, fps=5, args=["-R", "3"], info={"agents": len(people), "optional": True})]


def evaluate(results, plots):
    rows = []
    for name, key, router in (("choice", "rimea11.both_exits_used", "local shortest"),
                              ("choice_quickest", "rimea11.both_exits_used_quickest", "quickest")):
        _run, res = results[name]
        crit = "%s router: the farther exit B carries at least 10 %% of the people" % router
        if res["status"] != 0 and res["summary"].get("frames", 0) <= 1:
            err = res["log"]["errors"][0] if res["log"]["errors"] else "status %s" % res["status"]
            rows.append({"key": key, "criterion": crit, "value": "not available (%s)" % err, "passed": None})
            continue
        p = res["summary"].get("passages", {})
        a, b = len(p.get("A", [])), len(p.get("B", []))
        total = a + b
        share = b / total if total else 0.0
        rows.append({"key": key, "criterion": crit, "value": "A %d, B %d (%.0f %%)" % (a, b, 100 * share),
                     "passed": total > 0 and share >= SHARE})
    return rows
