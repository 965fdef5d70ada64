"""Runs zensim on one scenario folder and condenses the log and the trajectories into a result dict."""
import os

from .. import runner
from ..analysis import measures
from ..frames import step_size
from ..geometry import read_geometry
from ..logsummary import parse_log
from ..trajectory import read_trajectory
from .scenario import ini_xml, write_files


class Run:
    """One zensim run of a case: its input files, settings and what to measure."""

    def __init__(self, name, files, seed=1, tmax=300.0, fps=10.0, args=(), areas=(), info=None):
        self.name = name            # unique within the case
        self.files = files          # {"geo.xml": text, "persons.xml": text[, "traffic.xml": text]}
        self.seed = seed
        self.tmax = tmax            # s
        self.fps = fps              # frames per second (1/(fps·0.01) should be a whole number)
        self.args = list(args)      # extra command-line options after -q (e.g. -R 3)
        self.areas = list(areas)    # measurement rectangles (x1, y1, x2, y2)
        self.info = info or {}      # case data carried to the evaluation (width, density, ...)


def execute(zensim, folder, run, parameters_xml, measure=None, keep=False):
    """Writes the run's files into folder, runs zensim there and measures the result.

    measure(traj, geo, run) may add case-specific values. Returns a dict with "status", "log" (a
    zen.logsummary.LogSummary), "summary" (standard measures) and "extra" (the case's measures)."""
    files = dict(run.files)
    files["ini.xml"] = ini_xml(parameters_xml, run.seed, run.tmax, run.fps, traffic="traffic.xml" in files)
    write_files(folder, files)
    ini = os.path.join(folder, "ini.xml")
    # One force-step thread per run: the suite runs many at once (the trajectories are the same for
    # every thread count), and threads beyond the free cores only wait for each other.
    options = list(run.args) if "-p" in run.args else list(run.args) + ["-p", "1"]
    done = runner.run(zensim, ini, options, cwd=folder, skip_progress=True)
    with open(os.path.join(folder, "run.log"), "w", encoding="utf-8") as f:
        f.write(" ".join(done.command) + "\n" + done.log)
    result = {"status": done.status, "log": parse_log(done.log), "summary": {}, "extra": {},
              "cmd": " ".join(done.command)}
    traj_path = os.path.join(folder, "trajectories.xml")
    if not os.path.isfile(traj_path):
        return result
    traj = read_trajectory(traj_path, step_size(ini))
    geo = read_geometry(os.path.join(folder, "geo.xml"),
                        os.path.join(folder, "traffic.xml") if "traffic.xml" in files else None)
    result["summary"] = standard_measures(traj, geo, run, emptied=result["log"].not_evacuated == 0)
    if measure is not None and traj.frames:
        result["extra"] = measure(traj, geo, run)
    if not keep:
        os.remove(traj_path)
    return result


def standard_measures(traj, geo, run, emptied):
    """What every case reports: exits per door with passage times, invariants, stalls and overlaps."""
    s = {"frames": len(traj.frames)}
    if not traj.frames:
        return s
    events = measures.door_events(traj, geo.doors, emptied=emptied)
    names = [d.caption if d.kind == "transition" else "crossing %d" % d.file_id for d in geo.doors]
    s["passages"] = {n: [e[0] for e in events if e[1] == i] for i, n in enumerate(names)}
    s["passage_agents"] = {n: [e[2] for e in events if e[1] == i] for i, n in enumerate(names)}
    s["closed_door_passages"] = sum(1 for e in events if not geo.doors[e[1]].open)
    frame_max, per_agent = measures.wall_penetration(traj, geo)
    s["outside_deepest_m"] = float(frame_max.max())
    s["outside_agents_1cm"] = sum(1 for d in per_agent.values() if d > 0.01)
    s["outside_agents_5cm"] = sum(1 for d in per_agent.values() if d > 0.05)
    st = measures.stalls(traj, geo.jambs())
    s["jamb_stalls"] = len(st)
    s["jamb_stall_longest_s"] = max(st.values()) if st else 0.0
    counts, depth = measures.overlaps(traj)
    person_frames = max(1, sum(len(f[0]) for f in traj.frames))
    s["overlap_pairs_per_person_frame"] = float(counts.sum()) / person_frames
    s["agents_start"] = len(traj.frames[0][0])
    s["t_last_frame"] = float(traj.times()[-1])
    return s
