"""Running the runs: one run in its folder (the task that GNU parallel and Slurm start), and the
local driver that hands the unfinished runs of the job list to GNU parallel."""

import json
import os
import shutil
import socket
import subprocess
import sys
import time
from pathlib import Path

from .. import logsummary, runner
from .errors import StudyError
from .planner import PATHWAY_OPTION, RUN_OUTPUTS, read_jobs
from .studyfile import check_run_id


def read_status(folder):
    """The status record of a run, or None when it has not ended (never run, or interrupted)."""
    try:
        status = json.loads((Path(folder) / "status.json").read_text())
    except (OSError, ValueError):
        return None
    return status if isinstance(status, dict) and isinstance(status.get("exit"), int) else None


def is_finished(folder):
    status = read_status(folder)
    return status is not None and status["exit"] == 0


def _read(path):
    try:
        with open(path, "r", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def last_error(folder):
    """The last line of a run's log or error output that reports an error, else the last line
    of its error output."""
    return logsummary.last_error(_read(Path(folder) / "zensim.log"), _read(Path(folder) / "zensim.err"))


def run_task(output, run_id, zensim):
    """Runs one planned run in its folder and records how it ended; returns the simulator's status.

    A finished run (status 0) is left as it is. Outputs of an earlier, failed or interrupted
    attempt are removed first, so the folder never mixes two attempts."""
    run_id = check_run_id(run_id)
    folder = Path(output) / "runs" / run_id
    if not (folder / "ini.xml").is_file():
        raise StudyError(f"run {run_id}: {folder} is not planned (no ini.xml)")
    if is_finished(folder):
        print(f"{run_id} 0 skipped", flush=True)
        return 0
    for name in RUN_OUTPUTS:
        try:
            (folder / name).unlink()
        except FileNotFoundError:
            pass
    start = time.monotonic()
    code = runner.run(zensim, "ini.xml", ["-Q", PATHWAY_OPTION], cwd=folder,
                      log=folder / "zensim.log", errors=folder / "zensim.err").status
    status = {"exit": code, "wall_time_s": round(time.monotonic() - start, 3), "host": socket.gethostname(),
              "zensim": str(zensim)}
    tmp = folder / "status.json.tmp"
    tmp.write_text(json.dumps(status) + "\n")
    os.replace(tmp, folder / "status.json")
    print(f"{run_id} {code}", flush=True)
    return code


def default_jobs():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class Progress:
    """One progress line: runs done / total and failures; rewritten in place on a terminal."""

    def __init__(self, total, done, stream=sys.stderr):
        self.total, self.done, self.failed = total, done, 0
        self.stream = stream
        self.tty = stream.isatty()
        self.shown = None
        self.show()

    def show(self, end=False):
        text = f"runs {self.done}/{self.total} done, {self.failed} failed"
        if self.tty:
            self.stream.write("\r" + text + ("\n" if end else ""))
        elif text != self.shown:
            self.stream.write(text + "\n")
        self.shown = text
        self.stream.flush()

    def add(self, code):
        self.done += 1
        if code != 0:
            self.failed += 1
        self.show()


def task_command(zensim, output):
    """The command that runs one run of the job list (its run id follows): `zenstudy task`, started
    with the tools' interpreter on this package."""
    return [runner.python(), "-m", "zen.study", "task", "--zensim", str(zensim), str(output)]


def run_local(study, zensim, jobs):
    """Runs the unfinished runs of a planned study with GNU parallel; returns the failed runs."""
    parallel = shutil.which("parallel")
    if parallel is None:
        raise StudyError("GNU parallel is not installed (Debian package 'parallel')")
    all_runs = read_jobs(study.output)
    pending = [r for r in all_runs if not is_finished(study.output / "runs" / r)]
    print(f"{len(all_runs)} runs, {len(all_runs) - len(pending)} already finished, {len(pending)} to run "
          f"with {jobs} at a time", flush=True)
    progress = Progress(len(all_runs), len(all_runs) - len(pending))
    if pending:
        job_file = study.output / "pending.txt"
        job_file.write_text("".join(r + "\n" for r in pending))
        home = study.output / ".parallel"
        home.mkdir(exist_ok=True)
        # -q: every word below, and each job-list line put in for {}, reaches the task as one argument.
        command = [parallel, "--will-cite", "-q", "--jobs", str(jobs), "--joblog", str(study.output / "joblog.txt"),
                   "--arg-file", str(job_file),
                   *task_command(zensim, study.output), "{}"]
        env = dict(runner.python_env(), PARALLEL_HOME=str(home))
        with subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env,
                              text=True) as proc:
            try:
                for line in proc.stdout:
                    words = line.split()
                    if len(words) >= 2 and words[1].lstrip("-").isdigit():
                        progress.add(int(words[1]))
                    else:
                        sys.stdout.write(line)
            except KeyboardInterrupt:
                proc.terminate()
                proc.wait()
                raise
        job_file.unlink()
    # The final count comes from the status records: a task that could not record its run (it
    # crashed or was killed) counts as failed too.
    failed = []
    for r in all_runs:
        status = read_status(study.output / "runs" / r)
        if status is None or status["exit"] != 0:
            failed.append((r, status))
    progress.done = sum(1 for r in all_runs if read_status(study.output / "runs" / r) is not None)
    progress.failed = len(failed)
    progress.show(end=True)
    return failed
