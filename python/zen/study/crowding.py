"""What the trajectories of a variant's runs show beyond N(t): where crowding happened (maximum
density over all runs), the flow through each door over time, and the population of its first run
(desired speeds estimated from the trajectory)."""

import xml.etree.ElementTree as ET

import numpy as np

from ..analysis import maps, measures
from ..geometry import read_geometry

FLOW_BIN = 5.0      # s, time bin of the door flows


class VariantTrajectories:
    """Accumulates what the report needs from each finished run of one variant."""

    def __init__(self, geometry_file, cell=maps.CELL, window=maps.WINDOW):
        self.geo = read_geometry(str(geometry_file))
        self.grid = maps.Grid(maps.bounds_of(self.geo), cell, self.geo)
        self.window = window
        self.density = None
        self.doors = [d for d in self.geo.doors if d.kind == "transition"]
        self.passages = []          # per run: per door, the passage times
        self.desired = None         # desired speeds of the first run's pedestrians (estimated)
        self.pedestrians = None

    def add(self, result, traj):
        density = maps.max_density(traj, self.grid, self.window)
        self.density = density if self.density is None else np.fmax(self.density, density)
        emptied = result.not_evacuated == 0
        events = measures.door_events(traj, self.doors, emptied=emptied)
        per_door = [[] for _ in self.doors]
        for t, door, _agent in events:
            per_door[door].append(t)
        self.passages.append(per_door)
        if self.desired is None:
            self.desired = desired_speeds(traj)
            self.pedestrians = traj.header.get("agents", len(traj.frames[0][0]) if traj.frames else 0)

    def flows(self, bin_width=FLOW_BIN):
        """(bin starts, mean flow per door over the runs [persons/s]) or (None, None)."""
        if not self.passages:
            return None, None
        end = max([t for run in self.passages for door in run for t in door] + [bin_width])
        starts = np.arange(0.0, end + bin_width, bin_width)
        flows = np.zeros((len(starts), len(self.doors)))
        for run in self.passages:
            for i, times in enumerate(run):
                counts, _ = np.histogram(times, bins=np.append(starts, starts[-1] + bin_width))
                flows[:, i] += counts / bin_width
        return starts, flows / len(self.passages)


def desired_speeds(traj, lowest=128):
    """Per pedestrian, the desired speed estimated from its walking speed and the written speed
    fraction (ellipseColor = 255 x speed / desired speed): the median over the frames in which it
    walks at least half its desired speed. Pedestrians that never do are left out."""
    colours = getattr(traj, "colours", None)
    if not colours:
        return np.array([])
    speeds = traj.frame_speeds()
    estimates = {}
    for k, (ids, *_rest) in enumerate(traj.frames):
        c = colours[k]
        for j, pid in enumerate(ids):
            if lowest <= c[j] < 255 and speeds[k][j] > 0:
                estimates.setdefault(int(pid), []).append(speeds[k][j] * 255.0 / (c[j] + 0.5))
    return np.array([float(np.median(v)) for v in estimates.values()])


def pre_movement(persons_file):
    """The pre-movement times the persons file gives: [(where, description)]."""
    try:
        root = ET.parse(str(persons_file)).getroot()
    except (OSError, ET.ParseError):
        return []
    found = []
    for parent in root.iter():
        for pre in parent.findall("pre_movement"):
            if parent.tag == "dist":
                where = "group in room %s" % parent.get("room_caption", parent.get("room_id", "?"))
                if parent.get("number"):
                    where += " (%s persons)" % parent.get("number")
            elif parent.tag == "person":
                where = "person %s" % parent.get("id", "?")
            else:
                where = parent.tag
            attrs = dict(pre.attrib)
            kind = attrs.pop("distribution", "constant")
            found.append((where, kind + " " + ", ".join("%s = %s s" % (k, v) for k, v in attrs.items())))
    return found


def configured_speed(ini_file):
    """(mu, sigma) of the desired speed of a run's initialisation file (built-in 1.24, 0.26)."""
    try:
        v0 = ET.parse(str(ini_file)).getroot().find("parameters/v0")
    except (OSError, ET.ParseError):
        v0 = None
    if v0 is None:
        return 1.24, 0.26
    return float(v0.get("mu", 1.24)), float(v0.get("sigma", 0.26))
