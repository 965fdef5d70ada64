"""RiMEA 1: one person walks a corridor 2 m wide and 40 m long at 1.33 m/s; the travel time must lie
between 26 and 34 s.

Settings chosen here: the person starts at rest at x = 0.5 m in the middle of a 40.5 m corridor (so
it walks 40 m to the exit at its east end) with desired speed 1.33 m/s (person attribute wishVelo).
The travel time is the time the person leaves through the exit.
"""
from ..engine import Run
from ..layouts import corridor
from ..scenario import persons_xml

KEY, ORDER = "rimea01", 1
TITLE = "RiMEA 1: speed in a corridor"
QUICK = True
SPEED, LOW, HIGH = 1.33, 26.0, 34.0


def runs(quick):
    geo = corridor(40.5, 2.0).xml()
    persons = persons_xml(1, persons=[{"id": 1, "startX": 0.5, "startY": 1.0, "wishVelo": SPEED}])
    return [Run("corridor", {"geo.xml": geo, "persons.xml": persons}, tmax=100, fps=10)]


def evaluate(results, plots):
    _run, res = results["corridor"]
    times = res["summary"].get("passages", {}).get("exit", [])
    t = times[0] if times else None
    return [{
        "key": "rimea01.travel_time",
        "criterion": "travel time of 40 m at %.2f m/s within %g–%g s" % (SPEED, LOW, HIGH),
        "value": "%.2f s" % t if t is not None else "did not arrive",
        "passed": t is not None and LOW <= t <= HIGH,
    }]
