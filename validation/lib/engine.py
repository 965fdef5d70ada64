"""Runs zensim on one scenario folder and condenses the log and the trajectories into a result dict."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "analysis"))

from zenanalysis import measures, read_geometry, read_trajectory  # noqa: E402

# Progress lines of the time loop and the building update: counted, not kept.
_PROGRESS = ("t=", ">> Frames", "enter Building::update", "update building", "deleting ")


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


def parse_log(text):
    """Status lines of a zensim log: errors, warnings, removals and the summary."""
    out = {"errors": [], "left_room": 0, "relocated": 0, "speed_removals": 0, "not_evacuated": None,
           "evac_time": None}
    for line in text.splitlines():
        if line.startswith("ERROR"):
            out["errors"].append(line.strip())
        elif "left the room/subroom" in line:
            out["left_room"] += 1
        elif line.startswith("pedestrian ") and "relocated from" in line:
            out["relocated"] += 1
        elif "removed due to high velocity" in line:
            out["speed_removals"] += 1
        m = re.match(r"Pedestrians not evacuated \[(\d+)\]", line)
        if m:
            out["not_evacuated"] = int(m.group(1))
        m = re.match(r"Evac Time \[s\]\s*:\s*([\d.]+)", line)
        if m:
            out["evac_time"] = float(m.group(1))
    return out


def execute(zensim, folder, run, parameters_xml, measure=None, keep=False):
    """Writes the run's files into folder, runs zensim there and measures the result.

    measure(traj, geo, run) may add case-specific values. Returns a dict with "status", "log" (parse_log),
    "summary" (standard measures) and "extra" (the case's measures)."""
    from .scenario import ini_xml, write_files
    files = dict(run.files)
    files["ini.xml"] = ini_xml(parameters_xml, run.seed, run.tmax, run.fps, traffic="traffic.xml" in files)
    write_files(folder, files)
    cmd = [zensim, "-q", os.path.join(folder, "ini.xml")] + run.args
    kept = []
    with subprocess.Popen(cmd, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace") as proc:
        for line in proc.stdout:
            if not line.startswith(_PROGRESS):
                kept.append(line)
        status = proc.wait()
    log_text = "".join(kept)
    with open(os.path.join(folder, "run.log"), "w", encoding="utf-8") as f:
        f.write(" ".join(cmd) + "\n" + log_text)
    result = {"status": status, "log": parse_log(log_text), "summary": {}, "extra": {}, "cmd": " ".join(cmd)}
    traj_path = os.path.join(folder, "trajectories.xml")
    if not os.path.isfile(traj_path):
        return result
    traj = read_trajectory(traj_path)
    geo = read_geometry(os.path.join(folder, "geo.xml"),
                        os.path.join(folder, "traffic.xml") if "traffic.xml" in files else None)
    result["summary"] = standard_measures(traj, geo, run, emptied=result["log"]["not_evacuated"] == 0)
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
