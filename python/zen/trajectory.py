"""The reader of zensim's XML trajectory file (lengths in centimetres and angles in degrees in the
file; metres and radians here)."""
import xml.etree.ElementTree as ET

import numpy as np

from . import frames as frame_rule


class Door:
    """A door of the trajectory geometry: transitions carry a caption, crossings do not."""

    def __init__(self, uid, caption, p1, p2, is_transition):
        self.uid = uid                      # unique line id of the door
        self.caption = caption              # transition caption, "" for a crossing
        self.p1 = np.asarray(p1, float)     # end points, metres
        self.p2 = np.asarray(p2, float)
        self.is_transition = is_transition

    @property
    def width(self):
        return float(np.linalg.norm(self.p2 - self.p1))

    @property
    def name(self):
        return self.caption if self.caption else "door %d" % self.uid


class Trajectory:
    """All frames of one run.

    frames: list of (ids, xy, a, b, phi) per frame, arrays in metres and radians;
    fps: frames per second of the header (1 when it gives none, zensim's default);
    walls, doors: the geometry block.
    """

    def __init__(self, header, frames, frame_ids, walls, doors, complete, step=frame_rule.DEFAULT_STEP,
                 elevations=None):
        # what the header gave: {"agents": int, "seed": int, "frameRate": float[, "floors": [m, ...]]}
        self.header = header
        self.fps = header.get("frameRate", 1.0)
        # A header that states the time step and the frame interval is taken at its word.
        self.step = header["timeStep"] if header.get("timeStep", 0) > 0 else step   # s
        self.interval = header["frameInterval"] if header.get("frameInterval", 0) >= 1 else \
            frame_rule.interval(self.fps, self.step)
        self.period = self.interval * self.step
        self.agents = header.get("agents", 0)
        self.seed = header.get("seed")
        self.frames = frames
        self.frame_ids = frame_ids
        self.walls = walls              # list of (p1, p2) numpy pairs
        self.doors = doors              # list of Door
        self.complete = complete        # the file ends with its closing tag (the run wrote its footer)
        # Per frame the elevation (m) of every agent, in the order of its ids; None when the file
        # has no elevations (a building of one floor).
        self.elevations = elevations
        self._tracks = None

    # Two elevations closer than this (metres) are one floor, as zensim takes them.
    SAME_FLOOR = 1.0

    def floors(self):
        """The floors of the building (elevations in m, ascending), as the header lists them for a
        building of several floors; [0.0] for one floor."""
        return list(self.header.get("floors", [0.0]))

    def on_floor(self, k, floor):
        """Mask of the agents of frame k standing within SAME_FLOOR of the elevation floor (m)."""
        ids = self.frames[k][0]
        if self.elevations is None:
            return np.ones(len(ids), bool)
        return np.abs(np.asarray(self.elevations[k], float) - floor) < self.SAME_FLOOR

    def consecutive(self):
        """True when the frames are numbered 0, 1, 2, ... as zensim writes them."""
        return list(self.frame_ids) == list(range(len(self.frame_ids)))

    def counts(self):
        """Pedestrians per frame."""
        return [len(f[0]) for f in self.frames]

    @property
    def dt(self):
        """Seconds between two frames."""
        return self.period

    def times(self):
        """Time of every frame (s)."""
        return np.asarray([round(int(i) * self.interval * self.step, 6) for i in self.frame_ids], float)

    def tracks(self):
        """Per agent: (frame indices, positions (n, 2), speeds (n,)), speeds by central differences."""
        if self._tracks is None:
            rows = {}
            for k, (ids, xy, _a, _b, _phi) in enumerate(self.frames):
                for j, pid in enumerate(ids):
                    rows.setdefault(int(pid), ([], []))
                    rows[int(pid)][0].append(k)
                    rows[int(pid)][1].append(xy[j])
            tracks = {}
            for pid, (ks, ps) in rows.items():
                ks = np.asarray(ks, int)
                ps = np.asarray(ps, float).reshape(-1, 2)
                tracks[pid] = (ks, ps, _speeds(ks, ps, self.dt))
            self._tracks = tracks
        return self._tracks

    def frame_speeds(self):
        """Per frame, the speed of every agent listed in it (same order as the ids)."""
        tracks = self.tracks()
        lookup = {}
        for pid, (ks, _ps, vs) in tracks.items():
            for k, v in zip(ks, vs):
                lookup[(int(k), pid)] = v
        return [np.array([lookup[(k, int(pid))] for pid in ids]) for k, (ids, *_rest) in enumerate(self.frames)]


def _speeds(ks, ps, dt):
    n = len(ks)
    v = np.zeros(n)
    if n < 2:
        return v
    gaps = np.diff(ks) * dt
    step = np.linalg.norm(np.diff(ps, axis=0), axis=1) / gaps
    v[0] = step[0]
    v[-1] = step[-1]
    if n > 2:
        v[1:-1] = 0.5 * (step[:-1] + step[1:])
    return v


def _point(el):
    return (float(el.get("xPos")) / 100.0, float(el.get("yPos")) / 100.0)


def read_trajectory(path, step=frame_rule.DEFAULT_STEP):
    """Reads a trajectory file of a run with time step `step` (s). Frames are kept in file order; an
    unfinished file (a run that ended early, or a file cut short) is read up to its last complete
    frame and has complete False."""
    header = {}
    complete = False
    frames, frame_ids, walls, doors = [], [], [], []
    elevations, colours = [], []
    has_z = False
    run_end = None
    context = ET.iterparse(path, events=("end",))
    try:
        for _event, el in context:
            tag = el.tag
            if tag == "frame":
                agents_el = el.findall("agent")
                n = len(agents_el)
                ids = np.empty(n, int)
                xy = np.empty((n, 2))
                a = np.empty(n)
                b = np.empty(n)
                phi = np.empty(n)
                z = np.zeros(n)
                colour = np.empty(n)
                for j, ag in enumerate(agents_el):
                    ids[j] = int(ag.get("ID"))
                    xy[j, 0] = float(ag.get("xPos")) / 100.0
                    xy[j, 1] = float(ag.get("yPos")) / 100.0
                    a[j] = float(ag.get("radiusA")) / 100.0
                    b[j] = float(ag.get("radiusB")) / 100.0
                    phi[j] = np.radians(float(ag.get("ellipseOrientation")))
                    colour[j] = float(ag.get("ellipseColor", "nan"))
                    if ag.get("zPos") is not None:
                        z[j] = float(ag.get("zPos")) / 100.0
                        has_z = True
                frames.append((ids, xy, a, b, phi))
                elevations.append(z)
                colours.append(colour)
                frame_ids.append(int(el.get("ID")))
                el.clear()
            elif tag == "frameRate":
                header["frameRate"] = float(el.text)
            elif tag == "timeStep":
                header["timeStep"] = float(el.text)
            elif tag == "frameInterval":
                header["frameInterval"] = int(el.text)
            elif tag in ("agents", "seed"):
                header[tag] = int(el.text)
            elif tag == "runEnd":
                run_end = {"time": float(el.get("time", "nan")), "agents": int(el.get("agents", "-1"))}
            elif tag == "floors":
                header["floors"] = sorted(float(v) / 100.0 for v in (el.text or "").split())
            elif tag == "trajectoriesDataset":
                complete = True
            elif tag == "wall":
                pts = [_point(p) for p in el.findall("point")]
                if len(pts) == 2:
                    walls.append((np.array(pts[0]), np.array(pts[1])))
            elif tag == "door":
                pts = [_point(p) for p in el.findall("point")]
                caption = el.get("caption", "")
                parts = caption.split("_", 2)
                is_transition = el.get("color") == "180"
                name = parts[2] if is_transition and len(parts) == 3 else ""
                if len(pts) == 2:
                    doors.append(Door(int(el.get("ID")), name, pts[0], pts[1], is_transition))
    except ET.ParseError:
        pass  # the run ended before the footer: keep the complete frames
    # The header states the run's time step (newer files): it wins over the caller's guess.
    if header.get("timeStep", 0) > 0:
        step = header["timeStep"]
    traj = Trajectory(header, frames, frame_ids, walls, doors, complete, step, elevations if has_z else None)
    traj.run_end = run_end          # {"time": s, "agents": inside at the end} from <runEnd>, else None
    traj.colours = colours          # per frame: ellipseColor, 255 x speed / desired speed (truncated)
    return traj


def problems(traj):
    """What makes a trajectory unfit for measuring: a file that does not end with its closing tag
    (cut short, or a run that was killed), positions or sizes that are not finite numbers, and
    frame numbers that repeat or go back. A list of texts, empty when there is none."""
    found = []
    if not traj.complete:
        found.append("the file ends before its closing tag </trajectoriesDataset> (cut short, or the run did "
                     "not finish writing it); %d complete frames were read" % len(traj.frames))
    for k, (ids, xy, a, b, phi) in enumerate(traj.frames):
        if not (np.isfinite(xy).all() and np.isfinite(a).all() and np.isfinite(b).all() and np.isfinite(phi).all()):
            found.append("frame %d has an agent whose position, size or orientation is not a finite number"
                         % traj.frame_ids[k])
            break
    seen = set()
    previous = None
    for fid in traj.frame_ids:
        if fid in seen:
            found.append("frame %d appears twice" % fid)
            break
        if previous is not None and fid < previous:
            found.append("frame %d follows frame %d" % (fid, previous))
            break
        seen.add(fid)
        previous = fid
    return found
