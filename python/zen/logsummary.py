"""The one parser of a zensim log: its status lines (errors, removals, relocations) and its summary
lines ("Pedestrians not evacuated [n] threads [m]", "Pedestrians removed [n]", "Exec Time [s]     : x",
"Evac Time [s]     : n", "Real Time Factor  : x X", with pre-movement times also "Evac Time with
pre-movement [s]: x, travel time alone [s]: y", with pedestrians standing still "Pedestrians standing
still [n]"), the pre-movement time of every pedestrian and the last time step it printed ("t=...")."""
import re
from dataclasses import dataclass, field

# Reasons of the log line of a pedestrian taken out of the run elsewhere than at an open exit.
SPEED_REASON = "faster than its desired speed + 0.5 m/s"
WALL_REASON = "pushed out of its room"

# Progress lines of the time loop and the building update: they say nothing about the result.
PROGRESS = ("t=", ">> Frames", "enter Building::update", "update building", "deleting ")

_REMOVAL = re.compile(r"WARNING: \s*pedestrian \[(\d+)\] removed at t=([\d.]+) s at \(([^)]*)\), not evacuated: (.*)$")
_NOT_EVACUATED = re.compile(r"Pedestrians not evacuated \[(-?\d+)\](?: threads \[(-?\d+)\])?")
_REMOVED = re.compile(r"Pedestrians removed \[(\d+)\]")
_EXEC_TIME = re.compile(r"Exec Time \[s\]\s*: (\S+)")
_EVAC_TIME = re.compile(r"Evac Time \[s\]\s*: (-?\d+)")
_REAL_TIME = re.compile(r"Real Time Factor\s*: (\S+)")
_STEP = re.compile(r"t=([0-9.eE+-]+)$")
_PREMOVEMENT = re.compile(r"INFO: \s*pedestrian (\d+) starts after its pre-movement time of ([\d.]+) s$")
_WITH_PREMOVEMENT = re.compile(r"Evac Time with pre-movement \[s\]: ([\d.]+), travel time alone \[s\]: ([\d.]+)")
_STANDING = re.compile(r"Pedestrians standing still \[(\d+)\]")
_DELETE = re.compile(r"DELETE \d+$")


def _number(text):
    try:
        return float(text)
    except ValueError:
        return None


@dataclass
class LogSummary:
    """What a log says. Counts are ints, times floats, except the evacuation time, which zensim
    prints in whole seconds. A summary value is None when its line is missing."""
    errors: list = field(default_factory=list)      # lines starting with "ERROR"
    removals: dict = field(default_factory=dict)    # reason -> pedestrians, from the removal lines
    speed_removals: int = 0     # removal lines for speed
    left_room: int = 0          # removal lines "pushed out of its room": lost through a wall
    left_subroom: int = 0       # pedestrians that left their subroom elsewhere than at a door
    relocated: int = 0          # of them, placed in another subroom of their room
    deleted: int = 0            # the graph router's removals ("DELETE id" on standard output, no log line)
    not_evacuated: int = None
    threads: int = None
    removed: int = 0            # "Pedestrians removed [n]": removed elsewhere than at an exit (0 when absent)
    exec_time: float = None     # s of wall-clock time
    evac_time: int = None       # s
    real_time_factor: float = None
    last_step: float = None     # s: the start of the last time step printed ("t=")
    start_times: dict = field(default_factory=dict)  # pedestrian id -> pre-movement time (s), when given
    evac_time_with_premovement: float = None  # s, the time the last person left (pre-movement included)
    travel_time: float = None   # s, the longest walk from a person's start to its exit
    standing_still: int = 0     # "Pedestrians standing still [n]" (0 when absent)

    @property
    def finished(self):
        """True when the log holds the summary lines of a run that ended."""
        return self.not_evacuated is not None and self.evac_time is not None


def parse_log(text):
    """Parses the text of a log (standard output of zensim, or its log file). Where a line comes
    twice, the last one counts."""
    out = LogSummary()
    for line in text.splitlines():
        line = line.rstrip()
        if line.startswith("ERROR"):
            out.errors.append(line.strip())
        elif "left the room/subroom" in line:
            out.left_subroom += 1
        elif line.startswith("pedestrian ") and "relocated from" in line:
            out.relocated += 1
        elif _DELETE.match(line):
            out.deleted += 1
        elif line.startswith("t="):
            m = _STEP.match(line)
            if m:
                out.last_step = _number(m.group(1))
            continue
        m = _PREMOVEMENT.match(line)
        if m:
            out.start_times[int(m.group(1))] = float(m.group(2))
            continue
        m = _WITH_PREMOVEMENT.match(line)
        if m:
            out.evac_time_with_premovement, out.travel_time = float(m.group(1)), float(m.group(2))
            continue
        m = _STANDING.match(line)
        if m:
            out.standing_still = int(m.group(1))
            continue
        m = _REMOVAL.match(line)
        if m:
            reason = m.group(4).strip()
            out.removals[reason] = out.removals.get(reason, 0) + 1
            if reason == SPEED_REASON:
                out.speed_removals += 1
            elif reason == WALL_REASON:
                out.left_room += 1
            continue
        m = _NOT_EVACUATED.match(line)
        if m:
            out.not_evacuated = int(m.group(1))
            out.threads = int(m.group(2)) if m.group(2) is not None else None
            continue
        m = _REMOVED.match(line)
        if m:
            out.removed = int(m.group(1))
            continue
        m = _EXEC_TIME.match(line)
        if m:
            out.exec_time = _number(m.group(1))
            continue
        m = _EVAC_TIME.match(line)
        if m:
            out.evac_time = int(m.group(1))
            continue
        m = _REAL_TIME.match(line)
        if m:
            out.real_time_factor = _number(m.group(1))
    return out


def read_log(path):
    """Parses a log file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return parse_log(f.read())


def last_error(log_text, error_text=""):
    """What to show of a failed run: the last line of its log or error output that reports an
    error, else the last line of its error output."""
    found = ""
    for text in (log_text, error_text):
        for line in text.splitlines():
            line = line.strip()
            if "ERROR" in line or "Error" in line:
                found = line
    if found:
        return found
    tail = [line.strip() for line in error_text.splitlines() if line.strip()]
    return tail[-1] if tail else ""
