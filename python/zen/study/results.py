"""What one run left in its folder: the summary lines of the log, the doors of the pathway file,
and the number of pedestrians in the building per trajectory frame."""

import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from pathlib import Path

from ..frames import step_size
from ..geometry import read_geometry
from ..logsummary import parse_log
from ..pathway import exit_counts
from ..trajectory import read_trajectory
from .errors import StudyError
from .planner import PATHWAY_OPTION, TRAJECTORIES
from .tasks import last_error, read_status


@dataclass
class RunResult:
    run: str
    variant: str
    seed: int
    state: str                   # finished, failed or pending
    exit: int = None
    error: str = ""
    not_evacuated: int = None
    evac_time: int = None        # seconds, as the summary line gives it (cut to whole seconds)
    exec_time: float = None
    pedestrians: int = None      # at the start, from the trajectory header
    exits: dict = field(default_factory=dict)   # exit label -> pedestrians
    nt_times: list = None        # seconds, one per frame
    nt_counts: list = None       # pedestrians in the building per frame
    end_time: float = None       # seconds: the end of the last time step

    @property
    def evac_precise(self):
        """Evacuation time (s) from the last time step, not the summary's whole seconds."""
        return self.end_time


def exit_doors(geometry_file):
    """The exits of a geometry: {pathway line: exit label} (zen.geometry.Geometry.exit_lines)."""
    try:
        return read_geometry(str(geometry_file)).exit_lines()
    except OSError as error:
        raise StudyError(f"geometry file {geometry_file}: cannot be read: {error.strerror}") from None
    except ET.ParseError as error:
        raise StudyError(f"geometry file {geometry_file}: not well-formed XML: {error}") from None


def read_trajectories(path, ini_file):
    """Pedestrians at the start (header), the frame times, pedestrians per frame, the time step and
    the trajectory; None for an unreadable or cut-off file or one whose frames are not numbered
    0, 1, 2, ..."""
    dt = step_size(ini_file)
    try:
        traj = read_trajectory(str(path), dt)
    except OSError:
        return None
    if not traj.complete or "frameRate" not in traj.header or not traj.frames or not traj.consecutive():
        return None
    return traj.header.get("agents"), [float(t) for t in traj.times()], traj.counts(), traj.step, traj


def read_run(output, run_id, variant, seed, exits, visit=None):
    """What one run left; visit(result, trajectory), when given, sees the trajectory of a finished run."""
    folder = Path(output) / "runs" / run_id
    status = read_status(folder)
    if status is None:
        return RunResult(run_id, variant, seed, "pending")
    result = RunResult(run_id, variant, seed, "failed", exit=status["exit"])
    if status["exit"] != 0:
        result.error = last_error(folder)
        return result
    try:
        log = (folder / "zensim.log").read_text(errors="replace")
    except OSError:
        result.error = "the log zensim.log is missing"
        return result
    summary = parse_log(log)
    if not summary.finished:
        result.error = "the log has no summary lines"
        return result
    result.not_evacuated = summary.not_evacuated
    result.evac_time = summary.evac_time
    result.exec_time = summary.exec_time
    pathway = folder / (PATHWAY_OPTION + "_p0")
    if not pathway.is_file():
        result.error = f"the pathway file {pathway.name} is missing"
        return result
    result.exits = exit_counts(pathway, exits)
    trajectories = read_trajectories(folder / TRAJECTORIES, folder / "ini.xml") \
        if (folder / TRAJECTORIES).is_file() else None
    if trajectories is None:
        result.error = f"the trajectory file {TRAJECTORIES} is missing or incomplete"
        return result
    result.pedestrians, result.nt_times, result.nt_counts, dt, traj = trajectories
    # The last frame may come before the end: the run ended after the step that started at the
    # last "t=" the simulator printed.
    result.end_time = summary.last_step + dt if summary.last_step is not None else result.nt_times[-1]
    result.state = "finished"
    if visit is not None:
        visit(result, traj)
    return result
