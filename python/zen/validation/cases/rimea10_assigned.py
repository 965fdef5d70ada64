"""RiMEA 10 and IMO 10: people with an assigned exit use it even when another exit is nearer.

Settings chosen here: a 20 m × 10 m room with a 1 m exit in the middle of the west wall ("west") and one
in the middle of the east wall ("east"). Twenty people start on a lattice 1–7 m from the west wall;
persons 1–10 are assigned the east exit (person attribute goal), persons 11–20 have no goal.
Criteria: all ten assigned people leave through the east exit; the other ten through the nearer west
exit (reported).
"""
from ..engine import Run
from ..scenario import Building, persons_xml, rectangle_walls

KEY, ORDER = "rimea10", 10
TITLE = "RiMEA 10 / IMO 10: assigned exits"
QUICK = True


def geometry():
    b = Building("two exits")
    west = ((0.0, 4.5), (0.0, 5.5))
    east = ((20.0, 4.5), (20.0, 5.5))
    r = b.room("room")
    s = b.subroom(r, rectangle_walls(0, 0, 20, 10, [west, east]))
    b.transition("west", (r, s), None, *west)
    east_id = b.transition("east", (r, s), None, *east)
    return b.xml(), east_id


def runs(quick):
    geo, east_id = geometry()
    people = []
    for i in range(20):
        p = {"id": i + 1, "startX": 1.0 + 1.5 * (i % 5), "startY": 2.0 + 1.5 * (i // 5)}
        if i < 10:
            p["goal"] = east_id
        people.append(p)
    return [Run("assigned", {"geo.xml": geo, "persons.xml": persons_xml(20, persons=people)},
                seed=10, tmax=200, fps=10, info={"agents": 20})]


def evaluate(results, plots):
    _run, res = results["assigned"]
    agents = res["summary"].get("passage_agents", {})
    east = set(agents.get("east", []))
    west = set(agents.get("west", []))
    assigned = set(range(1, 11))
    others = set(range(11, 21))
    return [
        {"key": "rimea10.assigned_exit", "criterion": "all 10 assigned people leave through their (farther) exit",
         "value": "%d of 10" % len(assigned & east), "passed": assigned <= east},
        {"key": "rimea10.others_nearest", "criterion": "the 10 others leave through the nearer exit (reported)",
         "value": "%d of 10" % len(others & west), "passed": None},
    ]
