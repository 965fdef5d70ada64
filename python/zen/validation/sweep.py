"""Calibration sweep: runs a reduced validation (door bottleneck at the five widths with N = 100, the
fundamental diagram at 0.5, 1, 2 and 3 persons/m², free speed) for every parameter set of a grid and
ranks the sets by their deviation from the data. Writes sweep.csv and sweep.md.

    zensweep                  # first stage, results in validation-report/sweep/
    zensweep --grid refine    # second stage, around the best of the first
    zensweep --grid small     # a few sets, to try the command

Cost of a set: the mean of the squared deviations in units of their tolerance (Js ±15 %, FD speed ±20 %,
free speed ±0.05 m/s), averaged per group; a set "meets" when every deviation is within tolerance.
"""
import copy
import csv
import itertools
import os
import sys
import xml.etree.ElementTree as ET

import numpy as np

from .. import runner
from ..analysis.measures import steady_flow
from . import suite as run_validation
from .data import BOTTLENECK_JS, reference_speed
from .scenario import read_parameter_set

FD_DENSITIES = [0.5, 1.0, 2.0, 3.0]

# The documented grid: exit strategy, nu_ped, v0 mu, atau mu, (amin, bmax, bmin) mu, tau mu.
GRIDS = {
    "full": {
        "exitCrossingStrategy": [3, 4],
        "nu_ped": [0.15, 0.2, 0.3],
        "v0": [1.34, 1.40],
        "atau": [0.1, 0.2, 0.3, 0.53],
        "body": [(0.165, 0.235, 0.19), (0.18, 0.25, 0.2)],
        "tau": [0.3, 0.5],
    },
    # second stage, around the best sets of "full"
    "refine": {
        "exitCrossingStrategy": [3, 4],
        "nu_ped": [0.18, 0.2, 0.22, 0.25],
        "v0": [1.34, 1.37],
        "atau": [0.25, 0.3, 0.35],
        "body": [(0.165, 0.235, 0.19), (0.18, 0.25, 0.2)],
        "tau": [0.4, 0.5],
    },
    "small": {
        "exitCrossingStrategy": [4],
        "nu_ped": [0.2],
        "v0": [1.34, 1.40],
        "atau": [0.53],
        "body": [(0.165, 0.235, 0.19)],
        "tau": [0.5],
    },
}


def parameter_set(base, exit_strategy, nu_ped, v0, atau, body, tau):
    """The calibrated set's file with the swept values replaced."""
    params = [copy.deepcopy(el) for el in base]
    values = {"exitCrossingStrategy": str(exit_strategy)}
    for el in params:
        if el.tag in values:
            el.text = values[el.tag]
        elif el.tag == "v0":
            el.set("mu", str(v0))
        elif el.tag == "atau":
            el.set("mu", str(atau))
        elif el.tag == "amin":
            el.set("mu", str(body[0]))
        elif el.tag == "bmax":
            el.set("mu", str(body[1]))
        elif el.tag == "bmin":
            el.set("mu", str(body[2]))
        elif el.tag == "tau":
            el.set("mu", str(tau))
        elif el.tag == "force_ped":
            el.set("nu", str(nu_ped))
    return params


def main(argv=None):
    ap = run_validation.ToolParser(prog="zensweep", description="Calibration sweep of the parameter set.")
    ap.add_argument("--grid", default="full", choices=sorted(GRIDS))
    ap.add_argument("--zensim", help="the simulator (default: the zensim next to this command)")
    ap.add_argument("--out", default=os.path.join(str(runner.SOURCE_ROOT), "validation-report", "sweep"))
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args(argv)
    try:
        zensim = str(runner.find_zensim(args.zensim))
    except runner.ZensimNotFound as error:
        print("ERROR: %s" % error, file=sys.stderr)
        return 1
    cases = run_validation.load_cases(["bottleneck", "fd", "free_speed"])
    run_validation._CASES.update(cases)
    base = read_parameter_set(run_validation.PARAMETER_SETS["calibrated"])
    grid = GRIDS[args.grid]
    names = list(grid)
    combos = list(itertools.product(*(grid[n] for n in names)))
    os.makedirs(args.out, exist_ok=True)
    tasks, sets = [], {}
    scenario = ([("bottleneck", r) for r in cases["bottleneck"].runs(True)]
                + [("fd", r) for r in cases["fd"].runs(True, FD_DENSITIES)]
                + [("free_speed", r) for r in cases["free_speed"].runs(True)])
    for k, combo in enumerate(combos):
        name = "set%03d" % k
        path = os.path.join(args.out, "sets", name + ".xml")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        root = ET.Element("parameters")
        root.extend(parameter_set(base, *combo))
        ET.ElementTree(root).write(path)
        run_validation.PARAMETER_SETS[name] = path
        sets[name] = dict(zip(names, combo))
        for cid, run in scenario:
            tasks.append((name, cid, run, os.path.join(args.out, "runs", name, cid, run.name), zensim, False))
    print("%d parameter sets, %d runs" % (len(combos), len(tasks)), flush=True)
    results = run_validation.run_tasks(tasks, max(1, args.jobs), quiet=True)

    rows = []
    for name, values in sets.items():
        m = measure(name, scenario, results)
        cost, meets = score(m)
        rows.append(dict(values, set=name, cost=cost, meets=meets, **m))
    rows.sort(key=lambda r: r["cost"])
    write(args.out, names, rows)
    best = rows[0]
    print("best: %s cost %.2f meets %s: %s" % (best["set"], best["cost"], best["meets"],
                                              ", ".join("%s=%s" % (n, best[n]) for n in names)))
    return 0


def measure(name, scenario, results):
    m = {}
    for cid, run in scenario:
        res = results[(name, cid, run.name)]
        if cid == "bottleneck":
            times = res["summary"].get("passages", {}).get("exit", [])
            j = steady_flow(times) if len(times) >= 0.9 * run.info["n"] else None
            m["js_%.1f" % run.info["w"]] = j / run.info["w"] if j else None
        elif cid == "fd":
            e = res["extra"]
            m["v_%.1f" % run.info["rho"]] = e.get("speed") if res["status"] == 0 else None
            m["rho_%.1f" % run.info["rho"]] = e.get("density") if res["status"] == 0 else None
        else:
            m.setdefault("_free", []).extend(res["extra"].get("speeds", {}).values())
    m["free"] = float(np.mean(m.pop("_free"))) if m.get("_free") else None
    return m


def score(m):
    groups, meets = [], True
    js = []
    for w, ref in BOTTLENECK_JS.items():
        v = m.get("js_%.1f" % w)
        d = (v / ref - 1) / 0.15 if v else 10.0
        js.append(d * d)
        meets &= abs(d) <= 1
    groups.append(np.mean(js))
    fd = []
    for rho in FD_DENSITIES:
        v, r = m.get("v_%.1f" % rho), m.get("rho_%.1f" % rho)
        d = (v / float(reference_speed(r)) - 1) / 0.20 if v and r else 10.0
        fd.append(d * d)
        meets &= abs(d) <= 1
    groups.append(np.mean(fd))
    d = (m["free"] - 1.34) / 0.05 if m.get("free") else 10.0
    groups.append(d * d)
    meets &= abs(d) <= 1
    return float(np.mean(groups)), bool(meets)


def write(out, names, rows):
    keys = ["set"] + names + ["cost", "meets"] + sorted(k for k in rows[0] if k not in names + ["set", "cost", "meets"])
    with open(os.path.join(out, "sweep.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=keys)
        w.writeheader()
        for r in rows:
            w.writerow({k: ("%.3f" % r[k] if isinstance(r[k], float) else r[k]) for k in keys})
    lines = ["# Calibration sweep", "", "%d parameter sets; the 15 best by cost (lower is better):" % len(rows), "",
             "| " + " | ".join(keys) + " |", "|" + "---|" * len(keys)]
    for r in rows[:15]:
        lines.append("| " + " | ".join(("%.2f" % r[k] if isinstance(r[k], float) else str(r[k])) for k in keys) + " |")
    with open(os.path.join(out, "sweep.md"), "w") as f:
        f.write("\n".join(lines) + "\n")



if __name__ == "__main__":
    sys.exit(main())
