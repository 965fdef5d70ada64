"""When zensim wrote a frame: the one rule for the frame interval and the frame times.

zensim writes frame n after n·k time steps, k = integer part of (1 / (fps·dt) + 0.5) and at least 1.
The frame rate fps comes from the trajectory header (frameRate); the time step dt is the run's
(the stepsize of its initialisation file, 0.01 s when none is given), which the header does not hold.
"""
import xml.etree.ElementTree as ET

DEFAULT_STEP = 0.01     # s, zensim's time step when the initialisation file sets none


def interval(fps, dt=DEFAULT_STEP):
    """Time steps between two frames."""
    if not (fps > 0 and dt > 0):
        return 1
    return max(1, int(1.0 / fps / dt + 0.5))


def period(fps, dt=DEFAULT_STEP):
    """Seconds between two frames."""
    return interval(fps, dt) * dt


def frame_times(frame_ids, fps, dt=DEFAULT_STEP):
    """The time (s) of each frame number, rounded to the microsecond."""
    k = interval(fps, dt)
    return [round(int(i) * k * dt, 6) for i in frame_ids]


def step_size(ini_file):
    """The time step (s) of an initialisation file: its parameters/stepsize, else the default."""
    try:
        element = ET.parse(str(ini_file)).getroot().find("parameters/stepsize")
        if element is not None and element.text:
            dt = float(element.text.strip())
            if dt > 0:
                return dt
    except (OSError, ET.ParseError, ValueError):
        pass
    return DEFAULT_STEP
