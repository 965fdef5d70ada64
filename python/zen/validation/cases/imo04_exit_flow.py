"""IMO MSC.1/Circ.1533 test 4: 100 people in an 8 m × 5 m room leave through a 1 m exit; the mean flow
over the whole evacuation must not exceed 1.33 persons/s.

Settings chosen here: the exit lies in the middle of one 5 m wall; people start at random free
positions; three seeds. Mean flow: 100 divided by the time the last person leaves, per run; the
criterion holds for the largest of the three.
"""
from ..engine import Run
from ..layouts import room_with_door
from ..scenario import persons_xml

KEY, ORDER = "imo04", 104
TITLE = "IMO 4: exit flow"
QUICK = True
N, LIMIT = 100, 1.33


def runs(quick):
    geo = room_with_door(8.0, 5.0, 1.0).xml()
    persons = persons_xml(N, dists=[("room", N)])
    return [Run("room_s%d" % seed, {"geo.xml": geo, "persons.xml": persons}, seed=seed, tmax=900, fps=5,
                info={"agents": N}) for seed in (1, 2, 3)]


def evaluate(results, plots):
    flows = []
    for _run, res in results.values():
        times = res["summary"].get("passages", {}).get("exit", [])
        flows.append(N / max(times) if len(times) == N else None)
    ok = all(f is not None for f in flows)
    worst = max(flows) if ok else None
    return [{"key": "imo04.mean_flow", "criterion": "mean flow over the evacuation at most %.2f persons/s" % LIMIT,
             "value": ", ".join("%.2f" % f if f else "not empty" for f in flows) + " /s",
             "passed": ok and worst <= LIMIT}]
