"""zengeo: import a drawing (DXF, or zengeo's own SVG) into a geometry file, check the input files of
a scenario, draw a preview of a geometry."""
import argparse
import hashlib
import os
import sys
from pathlib import Path

from . import check as checking
from . import dxfimport, preview
from .plan import plan_to_xml, read_plan
from .svgimport import import_svg


def _import(args):
    source = Path(args.drawing)
    if not source.is_file():
        print("ERROR: \tcannot read the drawing %s: no such file" % source, file=sys.stderr)
        return 1
    if source.suffix.lower() == ".svg":
        try:
            plan = import_svg(source)
        except (ValueError, OSError) as e:
            print("ERROR: \t%s" % e, file=sys.stderr)
            return 1
        digest = hashlib.sha256(source.read_bytes()).hexdigest()
        plan.source = "imported by zengeo from %s (sha256 %s), a plan written by zengeo preview" % (source.name,
                                                                                                   digest)
        unplaced = []
    else:
        layers = {k: getattr(args, k + "_layer") for k in dxfimport.LAYERS if getattr(args, k + "_layer")}
        try:
            plan, report = dxfimport.import_dxf(source, layers, args.scale, args.snap, args.door_tolerance,
                                                args.one_room, args.stair_up)
        except dxfimport.ImportError_ as e:
            print("ERROR: \t%s" % e, file=sys.stderr)
            return 1
        print("INFO: \tunits: %s, %g m per drawing unit" % (report.units, report.factor))
        print("INFO: \ttolerances: end points within %g m are joined (largest join %.4f m); doors and exits within "
              "%g m of a boundary lie on it and are moved onto it (largest move %.4f m)"
              % (args.snap, report.snapped, args.door_tolerance, report.moved_doors))
        unplaced = report.unplaced
        for u in unplaced:
            print("%s: \tnot placed: %s" % ("WARNING" if args.lenient else "ERROR", u),
                  file=sys.stderr if not args.lenient else sys.stdout)
        if unplaced and not args.lenient:
            print("ERROR: \t%d element%s of %s could not be placed; nothing written (--lenient writes the rest)"
                  % (len(unplaced), "" if len(unplaced) == 1 else "s", source), file=sys.stderr)
            return 1
    if not plan.rooms:
        print("ERROR: \t%s holds no walkable area (closed polylines on the rooms layer)" % source, file=sys.stderr)
        return 1
    out = Path(args.output)
    if out.exists() and out.resolve() == source.resolve():
        print("ERROR: \tthe output %s is the drawing itself" % out, file=sys.stderr)
        return 1
    text = plan_to_xml(plan)
    tmp = out.with_name(out.name + ".part")
    tmp.write_text(text, encoding="utf-8")
    os.replace(tmp, out)
    print("INFO: \twrote %s: %d rooms, %d crossings, %d transitions (%d exits)%s"
          % (out, len(plan.rooms), len(plan.crossings()), len(plan.transitions()),
             sum(1 for d in plan.doors if d.is_exit), ", %d elements left out" % len(unplaced) if unplaced else ""))
    return 0


def _files(args):
    """The geometry, then the persons, routing and traffic files among the others (by their root)."""
    found = {"persons": None, "routing": None, "traffic": None}
    for path in args.files:
        kind = checking.kind_of(path)
        if kind not in found or found[kind] is not None:
            raise ValueError("%s is no persons, routing or traffic file, or a second one" % path)
        found[kind] = path
    return args.geometry, found["persons"], found["routing"], found["traffic"]


def _check(args):
    try:
        problems = checking.check(*_files(args), zensim=args.zensim)
    except (ValueError, FileNotFoundError, checking.runner.ZensimNotFound) as e:
        print("ERROR: \t%s" % e, file=sys.stderr)
        return 1
    for p in problems:
        print("ERROR: \t%s" % p)
    if problems:
        print("ERROR: \t%d problem%s found: the scenario would not run" % (len(problems), "" if len(problems) == 1
                                                                            else "s"))
        return 1
    print("INFO: \tno problem found: the scenario would run")
    return 0


def _preview(args):
    try:
        plan = read_plan(args.geometry)
    except Exception as e:
        print("ERROR: \tcannot read the geometry %s: %s" % (args.geometry, e), file=sys.stderr)
        return 1
    problems = []
    if not args.no_check:
        try:
            problems = checking.check(*_files(args), zensim=args.zensim)
        except (ValueError, FileNotFoundError, checking.runner.ZensimNotFound) as e:
            print("WARNING: \tno check: %s" % e, file=sys.stderr)
    preview.render(plan, args.output, problems, title="%s — %s" % (plan.caption, args.geometry))
    print("INFO: \twrote %s%s" % (args.output, ", %d problems marked" % len(problems) if problems else ""))
    return 0


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="zengeo", description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)
    imp = sub.add_parser("import", help="a DXF drawing (or a plan SVG of zengeo preview) into a geometry file")
    imp.add_argument("drawing")
    imp.add_argument("-o", "--output", required=True, help="the geometry file to write")
    imp.add_argument("--scale", type=float, help="metres per drawing unit (instead of the drawing's $INSUNITS)")
    imp.add_argument("--snap", type=float, default=dxfimport.SNAP,
                     help="end points closer than this (m) are joined (default %(default)s)")
    imp.add_argument("--door-tolerance", type=float, default=dxfimport.DOOR_TOLERANCE,
                     help="a door or exit this close (m) to a boundary lies on it (default %(default)s)")
    imp.add_argument("--one-room", action="store_true",
                     help="all areas are subrooms of one room, joined by crossings (default: a room per area)")
    imp.add_argument("--stair-up", choices=("north", "south", "east", "west"),
                     help="the up side of stairs without a text \"up\"")
    imp.add_argument("--lenient", action="store_true", help="write the geometry even if elements could not be placed")
    for k in dxfimport.LAYERS:
        imp.add_argument("--%s-layer" % k, help="the layer of the %s (default %s)" % (k, k.upper()))
    imp.set_defaults(run=_import)
    for name, run, text in (("check", _check, "the input files against their schemas and zensim's set-up check"),
                            ("preview", _preview, "a picture of the plan (SVG or PNG) with every problem marked")):
        p = sub.add_parser(name, help=text)
        p.add_argument("geometry")
        p.add_argument("files", nargs="*", metavar="persons.xml|routing.xml|traffic.xml")
        p.add_argument("--zensim", help="the simulator (default: the one next to zengeo)")
        if name == "preview":
            p.add_argument("-o", "--output", required=True, help="plan.svg or plan.png")
            p.add_argument("--no-check", action="store_true", help="draw without checking")
        p.set_defaults(run=run)
    args = parser.parse_args(argv)
    for value in (getattr(args, "snap", 1), getattr(args, "door_tolerance", 1)):
        if not value > 0:
            parser.error("tolerances have to be above 0")
    if getattr(args, "scale", None) is not None and not args.scale > 0:
        parser.error("--scale has to be above 0")
    return args


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    return args.run(args)
