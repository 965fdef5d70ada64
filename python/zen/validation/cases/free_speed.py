"""Free walking speed of the parameter set (reference: 1.34 m/s on the level).

Three populations (seeds 1–3) of fifty people with desired speeds drawn from the set's distribution start at rest side by side, one per
lane 2.6 m apart (beyond the 2 m reach of the repulsion), in a room 35 m long and 130 m wide whose whole east wall is the exit, and walk east
without meeting anybody. Measured: each person's mean speed between x = 5 m and x = 25 m.
Criterion: the mean over all 150 people within 1.34 ± 0.05 m/s.
"""
import numpy as np

from ..engine import Run
from ..layouts import corridor, lanes
from ..scenario import persons_xml
from ..speeds import crossing_speeds

KEY, ORDER = "free_speed", 3
TITLE = "Free walking speed (reference)"
QUICK = True
N, TARGET, TOLERANCE = 50, 1.34, 0.05
SEEDS = [1, 2, 3]
LANE = 2.6  # m between lanes: beyond the reach of the pedestrian repulsion (2 m between bodies)


def runs(quick):
    geo = corridor(35.0, LANE * N).xml()
    persons = persons_xml(N, persons=lanes(N, 0.5, LANE / 2, LANE))
    return [Run("lanes_s%d" % seed, {"geo.xml": geo, "persons.xml": persons}, seed=seed, tmax=60, fps=10,
                info={"agents": N}) for seed in SEEDS]


def measure(traj, geo, run):
    return {"speeds": crossing_speeds(traj, 5.0, 25.0)}


def evaluate(results, plots):
    speeds = []
    for _run, res in results.values():
        speeds += list(res["extra"].get("speeds", {}).values())
    mean = float(np.mean(speeds)) if len(speeds) == N * len(results) else None
    return [{"key": "free_speed.mean", "criterion": "mean free speed within %.2f ± %.2f m/s" % (TARGET, TOLERANCE),
             "value": "%.3f m/s (%d people)" % (mean, len(speeds)) if mean is not None else "%d of %d measured" % (len(speeds), N * len(results)),
             "passed": mean is not None and abs(mean - TARGET) <= TOLERANCE,
             "group": "free speed", "score": (mean - TARGET) / TOLERANCE if mean is not None else None,
             "table": [{"order": 80, "row": "free speed", "data": "1.34 ± 0.05 m/s",
                        "cell": "%.2f m/s" % mean if mean is not None else "–"}]}]
