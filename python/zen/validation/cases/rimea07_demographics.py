"""RiMEA 7 and IMO 7: the walking speeds of a population follow the chosen distribution.

Settings chosen here: 40 people, ten per age group of the distribution RiMEA uses (under 30:
0.58–1.61 m/s, 30–50: 1.41–1.54, over 50: 0.68–1.41, limited mobility: 0.46–0.76); each gets a desired
speed drawn uniformly from its group's range (Python's random, seed 7) as its wishVelo. They walk side
by side, one per lane 2.6 m apart (beyond the reach of the repulsion), across a room 35 m long, without meeting. Measured: each person's mean
speed between x = 10 m and x = 30 m. Criteria: every measured speed lies in its group's range
(±2 %) and within 3 % of the assigned speed; every group's mean within 3 % of its assigned mean.
"""
import random

import numpy as np

from ..data import AGE_GROUPS
from ..engine import Run
from ..layouts import corridor, lanes
from ..scenario import persons_xml
from ..speeds import crossing_speeds

KEY, ORDER = "rimea07", 7
TITLE = "RiMEA 7 / IMO 7: demographic speed distribution"
QUICK = True
PER_GROUP = 10


def assigned():
    rng = random.Random(7)
    return [(g, round(rng.uniform(lo, hi), 3)) for g, lo, hi in AGE_GROUPS for _ in range(PER_GROUP)]


def runs(quick):
    speeds = [v for _g, v in assigned()]
    n = len(speeds)
    geo = corridor(35.0, 2.6 * n).xml()
    persons = persons_xml(n, persons=lanes(n, 0.5, 1.3, 2.6, speeds))
    return [Run("groups", {"geo.xml": geo, "persons.xml": persons}, seed=7, tmax=120, fps=10, info={"agents": n})]


def measure(traj, geo, run):
    return {"speeds": crossing_speeds(traj, 10.0, 30.0)}


def evaluate(results, plots):
    _run, res = results["groups"]
    measured = res["extra"].get("speeds", {})
    pairs = assigned()
    ranges = {g: (lo, hi) for g, lo, hi in AGE_GROUPS}
    in_range = close = 0
    worst = 0.0
    by_group = {}
    for i, (g, v0) in enumerate(pairs):
        v = measured.get(i + 1)
        if v is None:
            continue
        lo, hi = ranges[g]
        in_range += lo * 0.98 <= v <= hi * 1.02
        close += abs(v / v0 - 1) <= 0.03
        worst = max(worst, abs(v / v0 - 1))
        by_group.setdefault(g, []).append((v0, v))
    n = len(pairs)
    group_dev = {g: abs(np.mean([m for _a, m in vs]) / np.mean([a for a, _m in vs]) - 1) for g, vs in by_group.items()}
    rows = [
        {"key": "rimea07.speeds_in_range", "criterion": "every measured speed in its group's range and within 3 % of its own",
         "value": "%d/%d in range, %d/%d within 3 %% (worst %.1f %%)" % (in_range, n, close, n, 100 * worst),
         "passed": in_range == n and close == n},
        {"key": "rimea07.group_means", "criterion": "group means within 3 % of the assigned means",
         "value": ", ".join("%s %.1f %%" % (g, 100 * d) for g, d in group_dev.items()) or "-",
         "passed": len(group_dev) == len(AGE_GROUPS) and all(d <= 0.03 for d in group_dev.values())},
    ]
    rows[-1]["plots"] = [_plot(plots, by_group)]
    return rows


def _plot(plots, by_group):
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(5, 4))
    for g, vs in by_group.items():
        vs = np.array(vs)
        ax.plot(vs[:, 0], vs[:, 1], "o", label=g)
    ax.plot([0.4, 1.7], [0.4, 1.7], "k--", lw=0.8)
    ax.set_xlabel("assigned speed [m/s]")
    ax.set_ylabel("measured speed [m/s]")
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return plots.save(fig, "speeds")
