"""Calibration sweep against the sound targets: runs the sound cases in a reduced form for every
parameter set of a grid and ranks the sets by their deviation from the data. Writes sweep.csv and
sweep.md.

    zensweep --grid gcfm      # the written force model, around validation/gcfm-calibrated.xml
    zensweep --grid gcfm-mends-alone   # each mend of the force model alone on gcfm-calibrated.xml
    zensweep --grid gcfm-mends         # the mends with the force model's parameters
    zensweep --grid gcfm-mends-refine  # second stage, around the best of gcfm-mends
    zensweep --grid cfsm      # the collision-free speed model, from the same desired speeds
    zensweep --grid cfsm-refine   # second stage, around the best of cfsm
    zensweep --grid small     # two sets, to try the command

The reduced validation of a set: the bottleneck where people keep walking (door into a room and the
4 m corridor, the five widths, N = 100, one seed), the steady fundamental diagram at 0.5, 1, 2, 3 and
4 persons/m² and single file at 0.5, 1 and 2 persons/m (both with the quick subset's shorter window
and crowd), and the free speed. Each criterion of these cases gives a score, its deviation in units of
its tolerance (|score| ≤ 1 meets it): Js ±15 %, the slope of Js over width (1 at a flat Js), speeds
±15 % (single file ±25 %), overlap p99 / 5 cm, wall reach p95 / 2 cm, free speed ±0.05 m/s; a value
that could not be measured (no steady flow, a window that is not stationary) scores 10; the people
removed over all runs score 1 per 1 % of them (the full suite fails any). The cost of a set is the
mean over the groups (Js, slope, fundamental diagram, single file, bodies, free speed, removed) of
the mean squared score of the group; a set "meets" when every score is within ±1. Keep it modest on a
shared machine: -j sets the parallel runs (default 4).
"""
import copy
import csv
import itertools
import os
import pickle
import sys
import xml.etree.ElementTree as ET

import numpy as np

from .. import runner
from . import suite
from .scenario import read_parameter_set

FD_DENSITIES = [0.5, 1.0, 2.0, 3.0, 4.0]
SF_DENSITIES = [0.5, 1.0, 2.0]
MISSING = 10.0

_BODY_SMALL = {"amin.mu": 0.165, "bmax.mu": 0.235, "bmin.mu": 0.19}
_BODY_DEFAULT = {"amin.mu": 0.18, "bmax.mu": 0.25, "bmin.mu": 0.2}
_CFSM = {"model": "collision_free_speed", "stepsize": 0.05}
_WALL_ENDS = {"force_options.wall_ends": "true"}
# gcfm-calibrated.xml as the sweep of the written model left it, before its mends were calibrated: the
# grids start from it, so that they stay the same whatever the stored set is now
_WRITTEN = {"tau.mu": 0.5, "atau.mu": 0.4, "force_ped.nu": 0.22,
            "force_options.wall_ends": "false", "force_options.contact": 0}
_CONTACTS = (10, 30, 100, 1000)

# A grid: the base parameter set, the overrides applied to all its sets ("fixed") and its axes, each a
# list of overrides ("tag": element text, "tag.attribute": attribute; a missing element is added). The
# sets are the product of the axes.
GRIDS = {
    "gcfm": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {
            "exit": [{"exitCrossingStrategy": 3}, {"exitCrossingStrategy": 4}],
            "nu_ped": [{"force_ped.nu": v} for v in (0.15, 0.22, 0.3)],
            "atau": [{"atau.mu": v} for v in (0.15, 0.25, 0.4)],
            "body": [_BODY_SMALL, _BODY_DEFAULT],
        },
    },
    # each mend of the force model alone on the calibrated written model (none is the base itself)
    "gcfm-mends-alone": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {
            "mend": [{}, _WALL_ENDS] + [{"force_options.contact": k} for k in _CONTACTS]
                    + [dict(_WALL_ENDS, **{"force_options.contact": 10})],
        },
    },
    # the kept mends with the written model's parameters that they interact with
    "gcfm-mends": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {
            "mend": [_WALL_ENDS, {"force_options.contact": 10}, dict(_WALL_ENDS, **{"force_options.contact": 10})],
            "tau": [{"tau.mu": v} for v in (0.3, 0.5)],
            "nu_wall": [{"force_wall.nu": v} for v in (0.05, 0.2)],
            "atau": [{"atau.mu": v} for v in (0.15, 0.4)],
            "body": [_BODY_SMALL, _BODY_DEFAULT],
        },
    },
    # second stage, around the best sets of "gcfm-mends": a shorter relaxation time for the flow, a_tau
    # between the one that removes people under contact (0.4) and the one that speeds up single file (0.15)
    "gcfm-mends-refine": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {
            "mend": [{"force_options.contact": 10}, dict(_WALL_ENDS, **{"force_options.contact": 10})],
            "tau": [{"tau.mu": v} for v in (0.3, 0.4)],
            "nu_ped": [{"force_ped.nu": v} for v in (0.22, 0.3)],
            "atau": [{"atau.mu": v} for v in (0.25, 0.3)],
            "body": [_BODY_SMALL, _BODY_DEFAULT],
        },
    },
    "cfsm": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {
            "model": [_CFSM],
            "diameter": [{"collision_free_speed.diameter": v} for v in (0.3, 0.36, 0.42)],
            "time_gap": [{"collision_free_speed.time_gap": v} for v in (0.5, 0.65, 0.8, 1.06)],
            "repulsion": [{"collision_free_speed.ped_strength": a, "collision_free_speed.ped_range": d}
                          for a, d in ((2, 0.1), (5, 0.1), (5, 0.2))],
        },
    },
    # second stage, around the best sets of "cfsm"
    "cfsm-refine": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {
            "model": [_CFSM],
            "diameter": [{"collision_free_speed.diameter": v} for v in (0.3, 0.33, 0.36)],
            "time_gap": [{"collision_free_speed.time_gap": v} for v in (0.7, 0.8, 0.9)],
            "repulsion": [{"collision_free_speed.ped_strength": a, "collision_free_speed.ped_range": 0.1}
                          for a in (5, 10)],
        },
    },
    # the options of the collision-free speed model, each alone on the recommended set
    "cfsm-options": {
        "base": "calibrated.xml",
        "sets": [("recommended", {})]
        + [("behind_weight=%g" % w, {"collision_free_speed.behind_weight": w}) for w in (0.5, 0.2, 0.0)]
        + [("direction_time=%g" % t, {"collision_free_speed.direction_time": t}) for t in (0.1, 0.3, 0.6)]
        + [("body_gap", {"collision_free_speed.body_gap": "true"})]
        + [("steer_angle=%g" % a, {"collision_free_speed.steer_angle": a}) for a in (15, 30, 45)],
    },
    # the walls' repulsion on the recommended set, with and without the neighbours behind
    "cfsm-walls": {
        "base": "calibrated.xml",
        "axes": {
            "behind": [{"collision_free_speed.behind_weight": w} for w in (1.0, 0.0)],
            "wall_strength": [{"collision_free_speed.wall_strength": a} for a in (0.5, 1, 2, 5)],
            "wall_range": [{"collision_free_speed.wall_range": d} for d in (0.02, 0.05)],
        },
    },
    # third stage: the recommended set's neighbourhood with the neighbours behind weighted less
    "cfsm-behind": {
        "base": "calibrated.xml",
        "axes": {
            "behind": [{"collision_free_speed.behind_weight": w} for w in (0.0, 0.3)],
            "diameter": [{"collision_free_speed.diameter": v} for v in (0.3, 0.33, 0.36)],
            "time_gap": [{"collision_free_speed.time_gap": v} for v in (0.7, 0.8, 0.95)],
            "repulsion": [{"collision_free_speed.ped_strength": a, "collision_free_speed.ped_range": d}
                          for a, d in ((5, 0.1), (10, 0.1), (5, 0.15))],
        },
    },
    # fourth stage: stepping aside, with longer time gaps and larger bodies
    "cfsm-steer": {
        "base": "calibrated.xml",
        "axes": {
            "steer": [{"collision_free_speed.steer_angle": a} for a in (15, 30)],
            "behind": [{"collision_free_speed.behind_weight": w} for w in (1.0, 0.0)],
            "diameter": [{"collision_free_speed.diameter": v} for v in (0.33, 0.36, 0.4)],
            "time_gap": [{"collision_free_speed.time_gap": v} for v in (0.9, 1.06)],
        },
    },
    # fifth stage: stepping aside with the gap between the bodies and a turning time
    "cfsm-steer2": {
        "base": "calibrated.xml",
        "axes": {
            "steer": [{"collision_free_speed.steer_angle": 30, "collision_free_speed.time_gap": 1.06}],
            "body_gap": [{"collision_free_speed.body_gap": b} for b in ("false", "true")],
            "direction_time": [{"collision_free_speed.direction_time": t} for t in (0.0, 0.2)],
            "behind": [{"collision_free_speed.behind_weight": w} for w in (1.0, 0.5)],
            "diameter": [{"collision_free_speed.diameter": v} for v in (0.33, 0.36)],
        },
    },
    # sliding along touched walls, with weaker walls, with and without stepping aside
    "cfsm-slide": {
        "base": "calibrated.xml",
        "axes": {
            "slide": [{"collision_free_speed.wall_slide": "true"}],
            "steer": [{"collision_free_speed.steer_angle": a} for a in (0, 30)],
            "wall_strength": [{"collision_free_speed.wall_strength": a} for a in (0, 0.5, 2, 5)],
            "body": [{"collision_free_speed.diameter": 0.33, "collision_free_speed.time_gap": 0.8},
                     {"collision_free_speed.diameter": 0.36, "collision_free_speed.time_gap": 0.9}],
        },
    },
    # the recommended set against the candidates with stepping aside
    "cfsm-final": {
        "base": "calibrated.xml",
        "sets": [("recommended", {})]
        + [("steer_angle=30, time_gap=%g" % t, {"collision_free_speed.steer_angle": 30,
                                                "collision_free_speed.time_gap": t}) for t in (1.0, 1.06, 1.15)]
        + [("steer_angle=30, time_gap=1.06, behind_weight=0.5",
            {"collision_free_speed.steer_angle": 30, "collision_free_speed.time_gap": 1.06,
             "collision_free_speed.behind_weight": 0.5})],
    },
    "small": {
        "base": "gcfm-calibrated.xml",
        "fixed": _WRITTEN,
        "axes": {"atau": [{"atau.mu": 0.25}], "model": [{}, dict(_CFSM, **{"collision_free_speed.diameter": 0.36})]},
    },
}


def apply(base, overrides):
    """A copy of the parameter elements base with the overrides applied."""
    params = [copy.deepcopy(el) for el in base]
    for key, value in overrides.items():
        tag, _dot, attr = key.partition(".")
        el = next((e for e in params if e.tag == tag), None)
        if el is None:
            el = ET.Element(tag)
            params.append(el)
        if attr:
            el.set(attr, str(value))
        else:
            el.text = str(value)
    return params


def combinations(grid):
    """(label per axis, merged overrides) for every set of the grid: the product of its axes, or its
    list of sets (each a label and its overrides, for measuring options one at a time)."""
    if "sets" in grid:
        return [({"label": label}, dict(overrides)) for label, overrides in grid["sets"]]
    axes = grid["axes"]
    out = []
    for combo in itertools.product(*(range(len(v)) for v in axes.values())):
        merged, labels = dict(grid.get("fixed", {})), {}
        for (name, options), k in zip(axes.items(), combo):
            merged.update(options[k])
            labels[name] = ", ".join("%s=%s" % (key.split(".")[-1], v) for key, v in options[k].items()) or "-"
        out.append((labels, merged))
    return out


def scenario(cases):
    return ([("walkon", r) for r in cases["walkon"].runs(True, widths=cases["walkon"].WIDTHS)]
            + [("fd_steady", r) for r in cases["fd_steady"].runs(True, FD_DENSITIES)]
            + [("single_file", r) for r in cases["single_file"].runs(True, SF_DENSITIES)]
            + [("free_speed", r) for r in cases["free_speed"].runs(True)])


class _NoPlots:
    """Plots of a sweep's evaluation go nowhere."""

    def save(self, fig, name):
        import matplotlib.pyplot as plt
        plt.close(fig)
        return ""


def removal_row(runs, results):
    """The criterion row of the people removed (for speed, through a wall or otherwise) over all runs of
    a set: the full suite fails every removal, so that a set does not gain on the other measures by
    losing people (removed people neither overlap nor slow a flow); 1 % of the people removed scores 1."""
    agents = sum(run.info["agents"] for _cid, run in runs)
    removed = sum(max(res["log"].removed, sum(res["log"].removals.values()))
                  for res in results if res.get("log") is not None)
    return {"key": "removed", "group": "removed", "value": "%d of %d people" % (removed, agents),
            "score": 100.0 * removed / agents if agents else None}


def score(rows):
    """cost, meets, {criterion key: score} of a set's criterion rows (those with a group)."""
    groups, scores, meets = {}, {}, True
    for row in rows:
        if not row.get("group"):
            continue
        s = row.get("score")
        s = MISSING if s is None or not np.isfinite(s) else float(s)
        scores[row["key"]] = s
        groups.setdefault(row["group"], []).append(s * s)
        meets &= abs(s) <= 1.0
    cost = float(np.mean([np.mean(v) for v in groups.values()])) if groups else MISSING ** 2
    return cost, bool(meets and groups), scores


def main(argv=None):
    ap = suite.ToolParser(prog="zensweep", description="Calibration sweep against the sound targets.")
    ap.add_argument("--grid", default="gcfm", choices=sorted(GRIDS))
    ap.add_argument("--zensim", help="the simulator (default: the zensim next to this command)")
    ap.add_argument("--out", default=os.path.join(str(runner.SOURCE_ROOT), "validation-report", "sweep"))
    ap.add_argument("-j", "--jobs", type=int, default=4, help="parallel runs (default 4)")
    ap.add_argument("--reuse", action="store_true", help="evaluate the runs of the last sweep of the grid again")
    ap.add_argument("--keep", action="store_true", help="keep the trajectory files of the runs")
    args = ap.parse_args(argv)
    try:
        zensim = str(runner.find_zensim(args.zensim))
    except runner.ZensimNotFound as error:
        print("ERROR: %s" % error, file=sys.stderr)
        return 1
    grid = GRIDS[args.grid]
    base = read_parameter_set(os.path.join(suite.SET_DIR, grid["base"]))
    cases = suite.load_cases(["walkon", "fd_steady", "single_file", "free_speed"])
    suite._CASES.update(cases)
    runs = scenario(cases)
    out = os.path.join(os.path.abspath(args.out), args.grid)
    os.makedirs(os.path.join(out, "sets"), exist_ok=True)
    tasks, sets = [], {}
    for k, (labels, overrides) in enumerate(combinations(grid)):
        name = "%s%03d" % (args.grid, k)
        path = os.path.join(out, "sets", name + ".xml")
        root = ET.Element("parameters")
        root.extend(apply(base, overrides))
        ET.indent(root)
        ET.ElementTree(root).write(path, encoding="unicode")
        suite.PARAMETER_SETS[name] = path
        sets[name] = labels
        for cid, run in runs:
            tasks.append((name, cid, run, os.path.join(out, "runs", name, cid, run.name), zensim, args.keep))
    print("%d parameter sets, %d runs" % (len(sets), len(tasks)), flush=True)
    stored = os.path.join(out, "results.pickle")
    if args.reuse:
        with open(stored, "rb") as f:
            results = pickle.load(f)
    else:
        results = suite.run_tasks(tasks, max(1, args.jobs), quiet=True)
        with open(stored, "wb") as f:
            pickle.dump(results, f)

    table, values = [], {}
    for name, labels in sets.items():
        rows = []
        for cid, case in cases.items():
            case_results = {run.name: (run, results[(name, c, run.name)]) for c, run in runs if c == cid}
            try:
                rows += case.evaluate(case_results, _NoPlots())
            except Exception as exc:  # a broken evaluation scores as not measured, the sweep goes on
                print("%s %s: evaluation failed: %s: %s" % (name, cid, type(exc).__name__, exc), file=sys.stderr)
                rows.append({"key": cid + ".evaluation", "group": "evaluation", "score": None})
        rows.append(removal_row(runs, [results[(name, cid, run.name)] for cid, run in runs]))
        cost, meets, scores = score(rows)
        table.append(dict(labels, set=name, cost=cost, meets=meets, **scores))
        values[name] = [(row["key"], row.get("value", "")) for row in rows if row.get("group")]
    table.sort(key=lambda r: r["cost"])
    names = ["label"] if "sets" in grid else list(grid["axes"])
    write(out, names, table, values)
    best = table[0]
    print("best: %s cost %.2f meets %s: %s (%s)" % (best["set"], best["cost"], best["meets"],
                                                  "; ".join(best[n] for n in names),
                                                  os.path.join(out, "sets", best["set"] + ".xml")))
    return 0


def write(out, names, rows, values=None):
    """sweep.csv (every set, its labels, cost and scores) and sweep.md (the 15 best; with values, the
    measured value behind every score of each of them: {set: [(criterion key, value text)]})."""
    keys = ["set"] + names + ["cost", "meets"] + sorted({k for r in rows for k in r} - set(names + ["set", "cost", "meets"]))
    with open(os.path.join(out, "sweep.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=keys)
        w.writeheader()
        for r in rows:
            w.writerow({k: ("%.3f" % r[k] if isinstance(r.get(k), float) else r.get(k, "")) for k in keys})
    lines = ["# Calibration sweep", "", "%d parameter sets; the 15 best by cost (lower is better); the criteria "
             "columns are scores (deviation in units of the tolerance):" % len(rows), "",
             "| " + " | ".join(keys) + " |", "|" + "---|" * len(keys)]
    for r in rows[:15]:
        lines.append("| " + " | ".join(("%.2f" % r[k] if isinstance(r.get(k), float) else str(r.get(k, "")))
                                       for k in keys) + " |")
    for r in rows[:15] if values else []:
        lines += ["", "## %s: %s (cost %.2f)" % (r["set"], "; ".join(str(r.get(n, "")) for n in names), r["cost"]), ""]
        lines += ["- %s: %s" % (key, value) for key, value in values.get(r["set"], [])]
    with open(os.path.join(out, "sweep.md"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
