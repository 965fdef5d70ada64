"""RiMEA 11: with two exits of a room, people use both rather than all queueing at the nearer one.

Settings chosen here: a 20 m × 10 m room with two 1 m exits in its east wall, "A" at y 1–2 m and "B" at
y 8–9 m. 150 people start on a lattice in the southern half (x 5–19.5 m, y 0.3–4.7 m), nearer to A.
The people use the quickest router (router id 3, method "quickest" in the persons file). Criterion:
exit B carries at least 10 % of the people. For comparison the same run with the local shortest router
(router id 1), which weighs distance only, is reported.
"""
from ..engine import Run
from ..layouts import lattice
from ..scenario import Building, persons_xml, rectangle_walls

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
    routers = [(1, "local_shortest"), (3, "quickest")]
    return [Run("choice_quickest", {"geo.xml": geometry(),
                                    "persons.xml": persons_xml(len(people), persons=quickest, routers=routers)},
                seed=11, tmax=900, fps=5, info={"agents": len(people)}),
            Run("choice_local_shortest", {"geo.xml": geometry(), "persons.xml": persons_xml(len(people), persons=people)},
                seed=11, tmax=900, fps=5, info={"agents": len(people)})]


def evaluate(results, plots):
    rows = []
    for name, key, router in (("choice_quickest", "rimea11.both_exits_used", "quickest"),
                              ("choice_local_shortest", "rimea11.both_exits_used_local_shortest",
                               "local shortest")):
        _run, res = results[name]
        crit = "%s router: the farther exit B carries at least 10 %% of the people" % router
        reported = name == "choice_local_shortest"  # distance only: a comparison, not a criterion
        if reported:
            crit = "%s router (distance only, reported): share of the farther exit B" % router
        if res["status"] != 0:
            err = res["log"].errors[0] if res["log"].errors else "status %s" % res["status"]
            rows.append({"key": key, "criterion": crit, "value": "aborted (%s)" % err,
                         "passed": None if reported else False})
            continue
        p = res["summary"].get("passages", {})
        a, b = len(p.get("A", [])), len(p.get("B", []))
        total = a + b
        share = b / total if total else 0.0
        rows.append({"key": key, "criterion": crit, "value": "A %d, B %d (%.0f %%)" % (a, b, 100 * share),
                     "passed": None if reported else total > 0 and share >= SHARE})
    return rows
