"""What one run left in its folder: the summary lines of the log, the doors of the pathway file,
and the number of pedestrians in the building per trajectory frame."""

import re
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from pathlib import Path

from .overrides import parse_xml
from .planner import PATHWAY_OPTION, TRAJECTORIES
from .runner import last_error, read_status

NOT_EVACUATED = re.compile(r"Pedestrians not evacuated \[(-?\d+)\] threads \[(-?\d+)\]")
EXEC_TIME = re.compile(r"Exec Time \[s\]\s*: (\S+)")
EVAC_TIME = re.compile(r"Evac Time \[s\]\s*: (-?\d+)")
FRAME = re.compile(r'<frame ID="(\d+)">')
FRAME_RATE = re.compile(r"<frameRate>([^<]+)</frameRate>")
AGENTS = re.compile(r"<agents>(-?\d+)</agents>")
STEP = re.compile(r"^t=([0-9.eE+-]+)$", re.M)


@dataclass
class RunResult:
    run: str
    variant: str
    seed: int
    state: str                   # finished, failed or pending
    exit: int = None
    error: str = ""
    not_evacuated: int = None
    evac_time: int = None        # seconds, as the summary line gives it
    exec_time: float = None
    pedestrians: int = None      # at the start, from the trajectory header
    exits: dict = field(default_factory=dict)   # exit label -> pedestrians
    nt_times: list = None        # seconds, one per frame
    nt_counts: list = None       # pedestrians in the building per frame
    end_time: float = None       # seconds: the end of the last time step


def exit_doors(geometry_file):
    """The exits of a geometry: {pathway line: exit label}. A pathway line is the caption of the
    room a pedestrian left and the caption of the door; an exit is a transition to the outside."""
    root = parse_xml(geometry_file, "geometry file")
    rooms = {}
    for room in root.iter("room"):
        rid = room.get("id", "")
        rooms[rid.strip()] = room.get("caption", "room " + (rid or "-1"))
    exits = {}
    for transition in root.iter("transition"):
        tid = transition.get("id", "").strip()
        caption = transition.get("caption", "door " + tid)
        sides = [(transition.get("room1_id", "").strip()), (transition.get("room2_id", "").strip())]
        if "-1" not in sides:
            continue
        inside = sides[0] if sides[1] == "-1" else sides[1]
        if inside in rooms:
            exits[f"{rooms[inside]} {caption}"] = caption
    # Two exits with one caption in different rooms keep both names apart.
    labels = list(exits.values())
    return {line: (label if labels.count(label) == 1 else line) for line, label in exits.items()}


def read_pathway(path, exits):
    counts = {label: 0 for label in exits.values()}
    with open(path, "r", errors="replace") as f:
        for line in f:
            text = line.rstrip("\n")
            if text.startswith("#"):
                continue
            if text in exits:
                counts[exits[text]] += 1
    return counts


def frame_interval(ini_file, fps):
    """Steps between two frames, as the simulator computes it from the time step and frame rate."""
    dt = 0.01
    try:
        element = ET.parse(str(ini_file)).getroot().find("parameters/stepsize")
        if element is not None and element.text:
            dt = float(element.text.strip())
    except (OSError, ET.ParseError, ValueError):
        pass
    k = int(1.0 / fps / dt + 0.5) if fps > 0 and dt > 0 else 1
    return max(k, 1), dt


def read_trajectories(path, ini_file):
    """Pedestrians per frame and the frame times; None for an unreadable or cut-off file."""
    fps = None
    pedestrians = None
    frames = []
    count = None
    complete = False
    with open(path, "r", errors="replace") as f:
        for line in f:
            if count is not None:
                if line.startswith("<agent"):
                    count += 1
                    continue
                if line.startswith("</frame>"):
                    frames.append(count)
                    count = None
                continue
            match = FRAME.match(line)
            if match:
                if int(match.group(1)) != len(frames):
                    return None
                count = 0
            elif line.startswith("</trajectoriesDataset>"):
                complete = True
            elif fps is None and (m := FRAME_RATE.search(line)):
                fps = float(m.group(1))
            elif pedestrians is None and (m := AGENTS.search(line)):
                pedestrians = int(m.group(1))
    if not complete or fps is None or not frames:
        return None
    k, dt = frame_interval(ini_file, fps)
    return pedestrians, [round(i * k * dt, 6) for i in range(len(frames))], frames, dt


def read_run(output, run_id, variant, seed, exits):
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
    evacuated = NOT_EVACUATED.findall(log)
    evac = EVAC_TIME.findall(log)
    execution = EXEC_TIME.findall(log)
    if not evacuated or not evac:
        result.error = "the log has no summary lines"
        return result
    result.not_evacuated = int(evacuated[-1][0])
    result.evac_time = int(evac[-1])
    try:
        result.exec_time = float(execution[-1]) if execution else None
    except ValueError:
        result.exec_time = None
    pathway = folder / (PATHWAY_OPTION + "_p0")
    if not pathway.is_file():
        result.error = f"the pathway file {pathway.name} is missing"
        return result
    result.exits = read_pathway(pathway, exits)
    trajectories = read_trajectories(folder / TRAJECTORIES, folder / "ini.xml") \
        if (folder / TRAJECTORIES).is_file() else None
    if trajectories is None:
        result.error = f"the trajectory file {TRAJECTORIES} is missing or incomplete"
        return result
    result.pedestrians, result.nt_times, result.nt_counts, dt = trajectories
    # The last frame may come before the end: the run ended after the step that started at the
    # last "t=" the simulator printed.
    steps = STEP.findall(log[log.rfind("\nt=") if "\nt=" in log else 0:])
    result.end_time = float(steps[-1]) + dt if steps else result.nt_times[-1]
    result.state = "finished"
    return result
