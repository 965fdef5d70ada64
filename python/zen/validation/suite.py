"""Validation suite of zensim: runs every case of zen.validation.cases for the parameter sets, in
parallel, measures them and writes a verification report (Markdown with PNG plots).

    zenvalidate                 # full report in validation-report/
    zenvalidate --quick --gate  # the CI subset; status 1 on a broken gated criterion
"""
import argparse
import importlib
import json
import multiprocessing
import os
import pkgutil
import shutil
import subprocess
import sys
import time

from .. import runner
from . import cases as case_package
from . import engine, gating, report
from ..logsummary import parse_log
from .scenario import read_parameter_set

# The parameter sets are files of the source tree's validation/ folder, where users find them.
SET_DIR = os.path.join(str(runner.SOURCE_ROOT), "validation")
# calibrated is the recommended configuration; gcfm_calibrated the written force model calibrated
# against the same targets, shown beside it.
PARAMETER_SETS = {"defaults": os.path.join(SET_DIR, "defaults.xml"),
                  "calibrated": os.path.join(SET_DIR, "calibrated.xml"),
                  "gcfm_calibrated": os.path.join(SET_DIR, "gcfm-calibrated.xml")}
QUICK_SETS = "defaults,calibrated"      # the sets of the quick subset (CI)


def source_commit(root=None):
    """The commit of the source tree that is measured ("… with uncommitted changes" when tracked files
    differ from it), or why it is unknown."""
    root = str(runner.SOURCE_ROOT) if root is None else root
    try:
        sha = subprocess.run(["git", "-C", root, "rev-parse", "HEAD"], capture_output=True, text=True,
                             check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown (not a git checkout)"
    return sha + (" with uncommitted changes" if dirty else "")


def case_sets(case, sets, quick):
    """The parameter sets a case runs for: in the quick subset only those of its QUICK_SETS, if any."""
    only = getattr(case, "QUICK_SETS", None) if quick else None
    return [s for s in sets if only is None or s in only]


def load_cases(only=None):
    """The case modules (one per case, named by the case), in report order."""
    cases = {}
    for info in sorted(pkgutil.iter_modules(case_package.__path__), key=lambda m: m.name):
        cid = info.name
        if only and cid not in only:
            continue
        mod = importlib.import_module("%s.%s" % (case_package.__name__, cid))
        mod.ID = cid
        cases[cid] = mod
    return dict(sorted(cases.items(), key=lambda kv: (kv[1].ORDER, kv[0])))


_CASES = {}


def _worker(task):
    set_name, cid, run, folder, zensim, keep = task
    case = _CASES[cid]
    params = read_parameter_set(PARAMETER_SETS[set_name])
    start = time.time()
    try:
        res = engine.execute(zensim, folder, run, params, getattr(case, "measure", None), keep)
    except Exception as exc:  # a broken measurement is a failed run, not a crashed suite
        res = {"status": None, "log": parse_log(""), "summary": {}, "extra": {},
               "exception": "%s: %s" % (type(exc).__name__, exc)}
    res["seconds"] = time.time() - start
    return set_name, cid, run.name, res


def run_tasks(tasks, jobs, quiet=False):
    results = {}
    with multiprocessing.get_context("fork").Pool(jobs) as pool:
        for k, (set_name, cid, name, res) in enumerate(pool.imap_unordered(_worker, tasks), 1):
            results[(set_name, cid, name)] = res
            if not quiet:
                print("[%d/%d] %s %s %s: status %s, %.1f s" % (k, len(tasks), set_name, cid, name,
                                                              res["status"], res["seconds"]), flush=True)
    return results


class ToolParser(argparse.ArgumentParser):
    """Command-line errors end with status 1, like every other error of the tools."""

    def error(self, message):
        self.print_usage(sys.stderr)
        print("ERROR: %s" % message, file=sys.stderr)
        sys.exit(1)


def main(argv=None):
    ap = ToolParser(prog="zenvalidate", description="Runs the validation suite and writes the report.")
    ap.add_argument("--quick", action="store_true", help="the quick subset that CI runs")
    ap.add_argument("--gate", action="store_true", help="end with status 1 when a gated criterion fails")
    ap.add_argument("--sets", help="parameter sets (default all three; the quick subset: %s)" % QUICK_SETS)
    ap.add_argument("--cases", help="comma-separated case folders (default all)")
    ap.add_argument("--zensim", help="the simulator (default: the zensim next to this command)")
    ap.add_argument("--out", default=os.path.join(str(runner.SOURCE_ROOT), "validation-report"),
                    help="report folder (default validation-report/ of the source tree)")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, help="parallel runs")
    ap.add_argument("--keep", action="store_true", help="keep the trajectory files of the runs")
    ap.add_argument("--readme", action="store_true",
                    help="write the calibration table into the README of the source tree (full run only)")
    args = ap.parse_args(argv)

    try:
        zensim = str(runner.find_zensim(args.zensim))
    except runner.ZensimNotFound as error:
        print("ERROR: %s" % error, file=sys.stderr)
        return 1
    sets = [s for s in (args.sets or (QUICK_SETS if args.quick else ",".join(PARAMETER_SETS))).split(",") if s]
    for s in sets:
        if s not in PARAMETER_SETS:
            print("ERROR: unknown parameter set %s" % s, file=sys.stderr)
            return 1
        if not os.path.isfile(PARAMETER_SETS[s]):
            print("ERROR: parameter set %s not found: %s (the validation suite runs from a source tree)"
                  % (s, PARAMETER_SETS[s]), file=sys.stderr)
            return 1
    cases = load_cases(args.cases.split(",") if args.cases else None)
    unknown = set(args.cases.split(",")) - set(cases) if args.cases else set()
    if unknown:
        print("ERROR: unknown case %s (modules of zen.validation.cases)" % ", ".join(sorted(unknown)), file=sys.stderr)
        return 1
    if args.quick:
        cases = {k: v for k, v in cases.items() if getattr(v, "QUICK", False)}
    _CASES.update(cases)
    out = os.path.abspath(args.out)
    if os.path.isdir(os.path.join(out, "runs")):
        shutil.rmtree(os.path.join(out, "runs"))
    os.makedirs(out, exist_ok=True)

    commit = source_commit()   # before the runs: the tree they measure
    tasks, runs = [], {}
    for s in sets:
        for cid, case in cases.items():
            if s not in case_sets(case, sets, args.quick):
                continue
            for run in case.runs(args.quick):
                folder = os.path.join(out, "runs", s, cid, run.name)
                tasks.append((s, cid, run, folder, zensim, args.keep))
                runs[(s, cid, run.name)] = run
    # The longest runs first, so the pool's last minutes are not spent on one of them.
    tasks.sort(key=lambda t: -t[2].tmax * max(1, t[2].info.get("agents", 1)))
    start = time.time()
    results = run_tasks(tasks, max(1, args.jobs))
    elapsed = time.time() - start

    rows = {}
    for s in sets:
        for cid, case in cases.items():
            if s not in case_sets(case, sets, args.quick):
                continue
            case_results = {name: (runs[(s, cid, name)], results[(s, cid, name)])
                            for (s2, c2, name) in runs if s2 == s and c2 == cid}
            plots = report.Plots(out, s, cid)
            try:
                crit = case.evaluate(case_results, plots)
            except Exception as exc:
                crit = [{"key": cid + ".evaluation", "criterion": "evaluation of the case",
                         "value": "%s: %s" % (type(exc).__name__, exc), "passed": False}]
            crit.append(report.invariants(case.KEY, case_results))
            rows[(s, cid)] = crit
    for s in sets:
        rows[(s, None)] = [report.suite_walls({k: (runs[k], r) for k, r in results.items() if k[0] == s})]
    summary = report.write(out, sets, cases, rows, runs, results, elapsed, args.quick, commit)
    print("report: %s" % os.path.join(out, "report.md"))
    if args.readme:
        if args.quick or args.cases:
            print("ERROR: --readme needs the full run of every case", file=sys.stderr)
            return 1
        readme = os.path.join(str(runner.SOURCE_ROOT), "README.md")
        if not report.update_readme(readme, report.calibration_table(sets, rows, commit)):
            print("ERROR: %s has no calibration table markers" % readme, file=sys.stderr)
            return 1
        print("calibration table written into %s" % readme)
    per_run = {}
    for (s, cid, name), res in results.items():
        sm = res["summary"]
        per_run.setdefault(s, {})["%s/%s" % (cid, name)] = {
            "status": res["status"], "seconds": round(res["seconds"], 1), "lost": res["log"].left_room,
            "not_evacuated": res["log"].not_evacuated, "outside_deepest_m": sm.get("outside_deepest_m"),
            "outside_agents_1cm": sm.get("outside_agents_1cm"), "jamb_stalls": sm.get("jamb_stalls"),
            "errors": res["log"].errors[:3]}
    with open(os.path.join(out, "results.json"), "w") as f:
        json.dump({"commit": commit, "zensim": zensim, "criteria": summary, "runs": per_run}, f, indent=1, sort_keys=True, default=str)
    if args.gate:
        broken = gating.broken(summary, sets)
        for line in broken:
            print("FAILED (gated): %s" % line, file=sys.stderr)
        return 1 if broken else 0
    return 0

