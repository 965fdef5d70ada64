"""IMO MSC.1/Circ.1533 test 1: one person walks a corridor 2 m wide and 40 m long at 1 m/s; the
expected travel time is 40 s.

Settings chosen here: as RiMEA 1 (start at rest at x = 0.5 m of a 40.5 m corridor) with desired speed
1.0 m/s. The guideline names 40 s without a tolerance; this suite accepts 40 s + [0, 2] s: the person
needs about half a second to accelerate (relaxation time 0.5 s) and the frame period is 0.1 s.
"""
from ..engine import Run
from ..layouts import corridor
from ..scenario import persons_xml

KEY, ORDER = "imo01", 101
TITLE = "IMO 1: speed in a corridor"
QUICK = True
LOW, HIGH = 40.0, 42.0


def runs(quick):
    geo = corridor(40.5, 2.0).xml()
    persons = persons_xml(1, persons=[{"id": 1, "startX": 0.5, "startY": 1.0, "wishVelo": 1.0}])
    return [Run("corridor", {"geo.xml": geo, "persons.xml": persons}, tmax=100, fps=10)]


def evaluate(results, plots):
    _run, res = results["corridor"]
    times = res["summary"].get("passages", {}).get("exit", [])
    t = times[0] if times else None
    return [{
        "key": "imo01.travel_time",
        "criterion": "travel time of 40 m at 1 m/s within %g–%g s" % (LOW, HIGH),
        "value": "%.2f s" % t if t is not None else "did not arrive",
        "passed": t is not None and LOW <= t <= HIGH,
    }]
