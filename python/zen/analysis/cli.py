"""Analyse one zensim run: evacuation curve, flow per door, density and speed in measurement areas,
overlaps, and (with the geometry file) agents outside the walkable area and stalls at door jambs.

    zenanalyse trajectories.xml -g geo.xml -a 2 4 4 6 -o out/
"""
import argparse
import os
import sys

from ..frames import step_size
from ..geometry import read_geometry
from ..logsummary import read_log
from ..trajectory import problems, read_trajectory
from . import maps
from .report import analyse
from .vtkseries import write_series


class _Parser(argparse.ArgumentParser):
    """Command-line errors end with status 1, like every other error of the tools."""

    def error(self, message):
        self.print_usage(sys.stderr)
        print("ERROR: %s" % message, file=sys.stderr)
        sys.exit(1)


def main(argv=None):
    ap = _Parser(prog="zenanalyse", description=__doc__.strip().splitlines()[0])
    ap.add_argument("trajectory", help="trajectory file written by zensim (-T)")
    ap.add_argument("-g", "--geometry", help="geometry file of the run (walkable area, doors, jambs)")
    ap.add_argument("--traffic", help="traffic file of the run (closed doors)")
    ap.add_argument("-Q", "--pathway", help="pathway file of the run (x_p0 for -Q x)")
    ap.add_argument("--ini", help="initialisation file of the run (its time step; default 0.01 s)")
    ap.add_argument("-l", "--log", help="log of the run: when it reports nobody left inside, the agents of the "
                                        "last frame count as leaving too")
    ap.add_argument("-a", "--area", nargs=4, type=float, action="append", default=[],
                    metavar=("X1", "Y1", "X2", "Y2"), help="rectangular measurement area in metres; repeatable")
    ap.add_argument("--bin", type=float, default=5.0, help="time bin of the door flow, seconds (default 5)")
    ap.add_argument("--voronoi", action="store_true", help="also Voronoi density in the areas (needs -g)")
    ap.add_argument("--maps", action="store_true",
                    help="maximum-density and level-of-service maps (Fruin) of the run (needs -g)")
    ap.add_argument("--cell", type=float, default=maps.CELL, help="cell side of the maps, 0.5 to 1 m (default 1)")
    ap.add_argument("--window", type=float, default=maps.WINDOW,
                    help="averaging window of the map density, seconds (default 10)")
    ap.add_argument("--vtk", metavar="FILE.pvd",
                    help="also write the run as a VTK time series for ParaView (a .pvd and one .vtp per frame)")
    ap.add_argument("-o", "--out", default="analysis-out", help="output folder (default analysis-out)")
    ap.add_argument("--no-plots", action="store_true", help="CSV files only")
    args = ap.parse_args(argv)
    for path in [args.trajectory, args.geometry, args.traffic, args.pathway, args.ini, args.log]:
        if path and not os.path.isfile(path):
            ap.error("no such file: %s" % path)
    if args.bin <= 0:
        ap.error("--bin must be above 0")
    for x1, y1, x2, y2 in args.area:
        if not (x2 > x1 and y2 > y1):
            ap.error("an area needs X2 > X1 and Y2 > Y1")
    if args.maps and not args.geometry:
        ap.error("--maps needs the geometry file (-g)")
    if not 0.5 <= args.cell <= 1.0:
        ap.error("--cell must be 0.5 to 1 m")
    if args.window <= 0:
        ap.error("--window must be above 0")
    if args.vtk and not args.vtk.endswith(".pvd"):
        ap.error("--vtk needs a file name ending in .pvd")
    traj = read_trajectory(args.trajectory, step_size(args.ini) if args.ini else 0.01)
    if not traj.frames:
        print("ERROR: no complete frame in %s" % args.trajectory, file=sys.stderr)
        return 1
    # Measures of a cut, non-finite or disordered file would be reported as if they were right.
    found = problems(traj)
    if found:
        for text in found:
            print("ERROR: %s: %s" % (args.trajectory, text), file=sys.stderr)
        return 1
    geo = read_geometry(args.geometry, args.traffic) if args.geometry else None
    # Nobody inside at the end (the footer's runEnd, else the log): the last frame's agents left too.
    run_end = getattr(traj, "run_end", None)
    emptied = (run_end["agents"] == 0) if run_end else (bool(args.log) and read_log(args.log).not_evacuated == 0)
    s = analyse(traj, args.out, geo=geo, areas=[tuple(a) for a in args.area], bin_width=args.bin,
                voronoi=args.voronoi, pathway=args.pathway, plots=not args.no_plots, emptied=emptied,
                maps_cell=args.cell if args.maps else None, maps_window=args.window)
    if args.vtk:
        frames = write_series(traj, args.vtk, geo)
        print("VTK time series: %s (%d frames)" % (args.vtk, frames))
    print("agents: %d at start, %d at the end (t = %.2f s)" % (s["agents_start"], s["agents_end"], s["t_end_s"]))
    for name, d in s["doors"].items():
        if d["passages"]:
            flow = "%.3f/s" % d["flow_10_90_per_s"] if d["flow_10_90_per_s"] else "-"
            print("door %s: %d passages, flow 10-90 %% %s" % (name, d["passages"], flow))
    if "max_density_per_m2" in s:
        print("highest density (%.1f m cells, %g s window): %.2f persons/m², level of service %s"
              % (args.cell, args.window, s["max_density_per_m2"], s["worst_level_of_service"]))
    for name, d in s.get("floors", {}).items():
        print("%s: %d at start, %d at the end" % (name, d["agents_start"], d["agents_end"]))
    print("overlapping pairs per person and frame: %.3f" % s["overlap_pairs_per_person_frame"])
    if geo is not None:
        print("deepest position outside the walkable area: %.3f m (%d agents > 1 cm)"
              % (s["outside_deepest_m"], s["outside_agents_1cm"]))
        print("standing > 5 s within 0.5 m of a jamb: %d (longest %.1f s)" % (s["jamb_stalls"], s["jamb_stall_longest_s"]))
    print("results in %s" % args.out)
    return 0
