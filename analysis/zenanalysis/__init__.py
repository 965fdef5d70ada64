"""Analysis of ZEN runs: trajectory and geometry readers and the measures built on them.

Units: the trajectory file writes centimetres; everything here is in metres and seconds.
"""
from .trajectory import Trajectory, read_trajectory
from .geometry import Geometry, read_geometry
from . import measures

__all__ = ["Trajectory", "read_trajectory", "Geometry", "read_geometry", "measures"]
