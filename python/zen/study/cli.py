"""zenstudy: many runs of a ZEN scenario (variants x seeds), on this machine with GNU parallel or
on a cluster as a Slurm job array, and the statistics and report of their results."""

import argparse
import shutil
import subprocess
import sys
from pathlib import Path

from .. import runner
from ..version import version_text
from .errors import StudyError
from .lock import StudyLock
from .planner import write_plan
from .studyfile import load_study


def find_zensim(given):
    """The simulator: --zensim, else the zensim next to this command (build/ or bin/), else the
    build/ folder of the source tree, else the PATH."""
    try:
        return runner.find_zensim(given)
    except runner.ZensimNotFound as error:
        raise StudyError(str(error)) from None


class Parser(argparse.ArgumentParser):
    """Command-line errors end like every other error: an ERROR: line and status 1."""

    def error(self, message):
        self.print_usage(sys.stderr)
        print(f"ERROR: {message}", file=sys.stderr)
        sys.exit(1)


def positive(text):
    try:
        value = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} must be at least 1")
    return value


def cmd_plan(args):
    study = load_study(args.study, args.output)
    with StudyLock(study.output):
        runs = write_plan(study)
    print(f"planned {len(runs)} runs ({len(study.variants)} variants x {len(study.seeds)} seeds) in {study.output}")
    print(f"job list: {study.output / 'jobs.txt'}")
    return 0


def cmd_run(args):
    from .tasks import last_error, run_local
    study = load_study(args.study, args.output)
    zensim = find_zensim(args.zensim)
    # Two runs of one study at once would run every run twice into the same folders.
    with StudyLock(study.output):
        write_plan(study)
        failed = run_local(study, zensim, args.jobs)
    for run, status in failed:
        if status is None:
            print(f"FAILED {run}: the run did not end (no status recorded)")
        else:
            print(f"FAILED {run}: exit status {status['exit']}: {last_error(study.output / 'runs' / run)}")
    return 1 if failed else 0


def cmd_slurm(args):
    from .slurm import write_slurm_script
    study = load_study(args.study, args.output)
    zensim = find_zensim(args.zensim)
    with StudyLock(study.output):
        write_plan(study)
    script, tasks = write_slurm_script(study, zensim, chunk=args.chunk, partition=args.partition,
                                       time_limit=args.time, account=args.account, max_parallel=args.max_parallel)
    print(f"wrote {script}: {tasks} array tasks")
    if not args.submit:
        print(f"submit with: sbatch {script}")
        return 0
    sbatch = shutil.which("sbatch")
    if sbatch is None:
        raise StudyError("sbatch is not available on this machine")
    return subprocess.run([sbatch, str(script)]).returncode and 1


def cmd_collect(args):
    from .report import RESULTS, collect
    study = load_study(args.study, args.output)
    variants, failed, pending = collect(study)
    folder = study.output / RESULTS
    for row in variants:
        p95 = "-" if row["evac_p95_imo_s"] is None else f"{row['evac_p95_imo_s']:.2f} s"
        print(f"{row['variant']}: {row['finished']} runs finished, IMO 95th percentile evacuation time {p95}")
    for r in failed:
        print(f"FAILED {r.run}: exit status {r.exit}: {r.error}")
    if pending:
        print(f"WARNING: {len(pending)} runs have not run yet")
    print(f"report: {folder / 'report.html'} (and report.pdf, report.md, runs.csv, variants.csv, exits.csv, nt_band.csv)")
    if not any(row["finished"] for row in variants):
        raise StudyError("no run of the study has finished")
    return 0


def cmd_task(args):
    from .tasks import run_task
    code = run_task(Path(args.study_dir), args.run, str(Path(args.zensim).resolve()))
    return 0 if code == 0 else 1


def main(argv=None):
    parser = Parser(prog="zenstudy", description=__doc__)
    parser.add_argument("--version", action="version", version=version_text("zenstudy"),
                        help="print the version and the source commit")
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND", parser_class=Parser)
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("study", metavar="STUDY", help="study file (.toml or .json)")
    common.add_argument("-o", "--output", metavar="DIR",
                        help="study folder (default: the study file's 'output', else a folder named after the study "
                             "next to the study file)")
    simulator = argparse.ArgumentParser(add_help=False)
    simulator.add_argument("--zensim", metavar="PATH", help="the simulator (default: the zensim next to zenstudy)")

    p = sub.add_parser("plan", parents=[common], help="write one folder per run and the job list")
    p.set_defaults(func=cmd_plan)
    p = sub.add_parser("run", parents=[common, simulator],
                       help="plan, then run the unfinished runs here with GNU parallel")
    p.add_argument("-j", "--jobs", type=positive, default=None, metavar="N",
                   help="runs at a time (default: the number of cores)")
    p.set_defaults(func=cmd_run)
    p = sub.add_parser("slurm", parents=[common, simulator], help="plan, then write a Slurm job-array script")
    p.add_argument("--chunk", type=positive, default=1, metavar="N", help="runs per array task (default 1)")
    p.add_argument("--partition", help="Slurm partition")
    p.add_argument("--time", help="time limit of an array task, e.g. 00:30:00")
    p.add_argument("--account", help="Slurm account")
    p.add_argument("--max-parallel", type=positive, metavar="N", help="array tasks running at a time")
    p.add_argument("--submit", action="store_true", help="submit the script with sbatch")
    p.set_defaults(func=cmd_slurm)
    p = sub.add_parser("collect", parents=[common], help="statistics, CSV tables, plots and the report")
    p.set_defaults(func=cmd_collect)
    p = sub.add_parser("task", help="run one planned run (started by 'run' and by the Slurm script)")
    p.add_argument("--zensim", required=True, metavar="PATH")
    p.add_argument("study_dir", metavar="STUDY_DIR")
    p.add_argument("run", metavar="RUN")
    p.set_defaults(func=cmd_task)

    args = parser.parse_args(sys.argv[1:] if argv is None else argv)
    if getattr(args, "jobs", 0) is None:
        from .tasks import default_jobs
        args.jobs = default_jobs()
    try:
        return args.func(args)
    except StudyError as error:
        print(f"ERROR: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("interrupted", file=sys.stderr)
        return 130

