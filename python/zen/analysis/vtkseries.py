"""A run as a VTK time series for ParaView: a .pvd collection with one PolyData file (.vtp, XML,
ASCII) per frame. The pedestrians are vertices with the point data id, speed (m/s), orientation
(degrees) and axes (semi-axes a, b in m); the walls and doors are lines of a PolyData of their own
(part 1 of the collection, at the first time). Coordinates in metres; z is the elevation where the
trajectory carries one."""
import os
from xml.sax.saxutils import quoteattr


def _numbers(values, fmt="%.4f"):
    return " ".join(fmt % v for v in values)


def _polydata(points, verts, lines, point_data):
    """Text of a .vtp file. points: list of (x, y, z); verts: point indices; lines: index pairs;
    point_data: list of (name, components, values, type)."""
    out = ['<?xml version="1.0"?>',
           '<VTKFile type="PolyData" version="1.0" byte_order="LittleEndian">', "<PolyData>",
           '<Piece NumberOfPoints="%d" NumberOfVerts="%d" NumberOfLines="%d" NumberOfStrips="0" NumberOfPolys="0">'
           % (len(points), len(verts), len(lines))]
    out.append("<PointData>")
    for name, components, values, kind in point_data:
        fmt = "%d" if kind.startswith("Int") else "%.4f"
        out.append('<DataArray type="%s" Name=%s NumberOfComponents="%d" format="ascii">%s</DataArray>'
                   % (kind, quoteattr(name), components, _numbers(values, fmt)))
    out.append("</PointData>")
    out.append('<Points><DataArray type="Float32" NumberOfComponents="3" format="ascii">%s</DataArray></Points>'
               % _numbers([c for p in points for c in p]))
    for block, cells in (("Verts", [[v] for v in verts]), ("Lines", [list(l) for l in lines])):
        connectivity = [i for c in cells for i in c]
        offsets, at = [], 0
        for c in cells:
            at += len(c)
            offsets.append(at)
        out.append("<%s>" % block)
        out.append('<DataArray type="Int64" Name="connectivity" format="ascii">%s</DataArray>'
                   % _numbers(connectivity, "%d"))
        out.append('<DataArray type="Int64" Name="offsets" format="ascii">%s</DataArray>' % _numbers(offsets, "%d"))
        out.append("</%s>" % block)
    out += ["<Strips/>", "<Polys/>", "</Piece>", "</PolyData>", "</VTKFile>", ""]
    return "\n".join(out)


def write_series(traj, path, geo=None):
    """Writes path (.pvd) and beside it the folder <name>_frames/ with frame_<n>.vtp and walls.vtp.
    The walls and doors come from the geometry file when given, else from the trajectory.
    Returns the number of frame files."""
    path = os.path.abspath(path)
    base = os.path.splitext(os.path.basename(path))[0]
    folder = os.path.join(os.path.dirname(path), base + "_frames")
    os.makedirs(folder, exist_ok=True)

    segments = []
    if geo is not None:
        segments = [(p, q, 0) for p, q in geo.walls] + [(d.p1, d.p2, 1) for d in geo.doors]
    else:
        segments = [(p, q, 0) for p, q in traj.walls] + [(d.p1, d.p2, 1) for d in traj.doors]
    points, lines, kinds = [], [], []
    for p, q, kind in segments:
        lines.append((len(points), len(points) + 1))
        points += [(p[0], p[1], 0.0), (q[0], q[1], 0.0)]
        kinds += [kind, kind]
    with open(os.path.join(folder, "walls.vtp"), "w") as f:
        f.write(_polydata(points, [], lines, [("door", 1, kinds, "Int32")]))

    times = traj.times()
    speeds = traj.frame_speeds()
    elevations = traj.elevations    # None for a building of one floor
    entries = ['<DataSet timestep="%.6f" part="1" file=%s/>'
               % (times[0] if len(times) else 0.0, quoteattr(base + "_frames/walls.vtp"))]
    for k, (ids, xy, a, b, phi) in enumerate(traj.frames):
        z = elevations[k] if elevations is not None else [0.0] * len(ids)
        pts = [(xy[j, 0], xy[j, 1], z[j]) for j in range(len(ids))]
        data = [("id", 1, ids, "Int32"), ("speed", 1, speeds[k], "Float32"),
                ("orientation", 1, [v * 57.29577951308232 for v in phi], "Float32"),
                ("axes", 2, [c for j in range(len(ids)) for c in (a[j], b[j])], "Float32")]
        name = "frame_%06d.vtp" % traj.frame_ids[k]
        with open(os.path.join(folder, name), "w") as f:
            f.write(_polydata(pts, list(range(len(ids))), [], data))
        entries.append('<DataSet timestep="%.6f" part="0" file=%s/>' % (times[k], quoteattr(base + "_frames/" + name)))
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="1.0" byte_order="LittleEndian">\n'
                "<Collection>\n" + "\n".join(entries) + "\n</Collection>\n</VTKFile>\n")
    return len(traj.frames)
