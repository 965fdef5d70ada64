"""The one launcher of zensim, and where the tools find zensim and the Python interpreter.

The interpreter is named by the environment variable ZEN_PYTHON (the command launchers set it from the
build's ZEN_PYTHON), else it is the one running this code. zensim is the one given, else the one
next to the launcher that started the tool (ZEN_BIN_DIR, set by the launchers), else the one in the
build folder of the source tree the package is in, else the one on the PATH.
"""
import os
import shutil
import subprocess
import sys
import threading
from dataclasses import dataclass
from pathlib import Path

from .logsummary import PROGRESS

PACKAGE_DIR = Path(__file__).resolve().parent          # .../zen
SOURCE_ROOT = PACKAGE_DIR.parent.parent                # the source tree, when the package is in python/ of one


def python():
    """The Python interpreter that runs the tools."""
    return os.environ.get("ZEN_PYTHON") or sys.executable


def python_env(env=None):
    """An environment in which python() finds this package (for the processes a tool starts)."""
    env = dict(os.environ if env is None else env)
    paths = [str(PACKAGE_DIR.parent)] + [p for p in env.get("PYTHONPATH", "").split(os.pathsep) if p]
    env["PYTHONPATH"] = os.pathsep.join(dict.fromkeys(paths))
    env["ZEN_PYTHON"] = python()
    return env


class ZensimNotFound(Exception):
    """No executable zensim where it was looked for; the text says where."""


def find_zensim(given=None):
    """The simulator, an absolute Path (see the module's text for the order of the places)."""
    if given:
        candidates = [Path(given)]
    else:
        candidates = []
        if os.environ.get("ZEN_BIN_DIR"):
            candidates.append(Path(os.environ["ZEN_BIN_DIR"]) / "zensim")
        candidates.append(SOURCE_ROOT / "build" / "zensim")
        found = shutil.which("zensim")
        if found:
            candidates.append(Path(found))
    for candidate in candidates:
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate.resolve()
    if given:
        raise ZensimNotFound(f"the simulator {given} is not an executable file")
    raise ZensimNotFound("cannot find the simulator zensim: build it or give --zensim PATH")


@dataclass
class Finished:
    """A zensim run that ended."""
    command: list       # the command line
    status: int         # exit status; 128 + n for a run ended by signal n, 127 when it could not start
    log: str            # standard output (and standard error, unless it went to a file), when not sent to a file


def command(zensim, ini, options=()):
    """The command line of a quiet run of an initialisation file."""
    return [str(zensim), "-q", str(ini)] + [str(o) for o in options]


def run(zensim, ini, options=(), cwd=None, log=None, errors=None, skip_progress=False, timeout=None):
    """Runs `zensim -q ini options...` without input and waits for it.

    log: the file that takes standard output (None: kept and returned as Finished.log);
    errors: the file that takes standard error (None: it goes with standard output);
    skip_progress: leave the progress lines of the time loop out of the kept log;
    timeout: seconds, after which the run is killed and subprocess.TimeoutExpired raised."""
    cmd = command(zensim, ini, options)
    out_file = open(log, "wb") if log is not None else None
    err_file = open(errors, "wb") if errors is not None else None
    try:
        try:
            proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL,
                                    stdout=out_file if out_file else subprocess.PIPE,
                                    stderr=err_file if err_file else (out_file or subprocess.STDOUT))
        except OSError as error:
            message = f"ERROR: cannot start {zensim}: {error.strerror}\n"
            if err_file or out_file:
                (err_file or out_file).write(message.encode())
            return Finished(cmd, 127, "" if out_file else message)
        kept = []
        # The timer ends a run that takes too long even while its output is being read.
        expired = threading.Event()

        def kill():
            expired.set()
            proc.kill()

        timer = threading.Timer(timeout, kill) if timeout is not None else None
        with proc:
            try:
                if timer:
                    timer.start()
                if out_file is None:
                    for raw in proc.stdout:
                        line = raw.decode("utf-8", errors="replace")
                        if not (skip_progress and line.startswith(PROGRESS)):
                            kept.append(line)
                status = proc.wait()
            except BaseException:
                proc.kill()
                proc.wait()
                raise
            finally:
                if timer:
                    timer.cancel()
        if expired.is_set():
            raise subprocess.TimeoutExpired(cmd, timeout)
        if status < 0:
            status = 128 - status
        return Finished(cmd, status, "".join(kept))
    finally:
        for f in (out_file, err_file):
            if f:
                f.close()
