"""CSV and PNG output of the measures of one run (used by the command line and the validation suite)."""
import csv
import json
import math
import os

import numpy as np

from ..pathway import read_pathway
from . import maps, measures


def _write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)


def analyse(traj, out_dir, geo=None, areas=(), bin_width=5.0, voronoi=False, pathway=None, plots=True,
            emptied=False, maps_cell=None, maps_window=10.0):
    """Writes the CSV files (and PNG plots) of one run to out_dir and returns a summary dict.
    emptied: the run ended with an empty building (the agents of the last frame left too).
    maps_cell: with a geometry, the cell side (m) of the maximum-density and level-of-service maps."""
    os.makedirs(out_dir, exist_ok=True)
    summary = {"fps": traj.fps, "frames": len(traj.frames)}
    t, inside, out = measures.evacuation_curve(traj)
    _write_csv(os.path.join(out_dir, "evacuation.csv"), ["t_s", "inside", "evacuated"],
               [("%.3f" % a, b, c) for a, b, c in zip(t, inside, out)])
    summary["agents_start"] = int(inside[0]) if len(inside) else 0
    summary["agents_end"] = int(inside[-1]) if len(inside) else 0
    summary["t_end_s"] = float(t[-1]) if len(t) else 0.0

    doors = geo.doors if geo is not None else traj.doors
    names = [_door_name(d) for d in doors]
    events = measures.door_events(traj, doors, emptied=emptied)
    _write_csv(os.path.join(out_dir, "door_passages.csv"), ["t_s", "door", "agent"],
               [("%.3f" % e[0], names[e[1]], e[2]) for e in events])
    starts, counts = measures.door_flow(events, len(doors), max(summary["t_end_s"], bin_width), bin_width)
    _write_csv(os.path.join(out_dir, "door_flow.csv"), ["t_s"] + ["%s [1/s]" % n for n in names],
               [["%.1f" % s] + ["%.3f" % (c / bin_width) for c in row] for s, row in zip(starts, counts)])
    summary["doors"] = {}
    for i, name in enumerate(names):
        times = [e[0] for e in events if e[1] == i]
        flow = measures.steady_flow(times)
        summary["doors"][name] = {"passages": len(times), "width_m": doors[i].width,
                                  "flow_10_90_per_s": flow}
    if pathway:
        summary["pathway"] = read_pathway(pathway)

    # Buildings of several floors: the people on each floor, one panel per floor.
    if traj.elevations is not None:
        floors, on, between = measures.floor_curves(traj)
        floor_names = ["floor %.2f m" % z for z in floors]
        _write_csv(os.path.join(out_dir, "floors.csv"), ["t_s"] + floor_names + ["between floors"],
                   [["%.3f" % t[k]] + [on[z][k] for z in floors] + [between[k]] for k in range(len(t))])
        summary["floors"] = {n: {"agents_start": int(on[z][0]), "agents_end": int(on[z][-1])}
                             for n, z in zip(floor_names, floors)}
        if plots:
            _plot_floors(os.path.join(out_dir, "floors.png"), t, [on[z] for z in floors], floor_names, between)

    for n, rect in enumerate(areas):
        ta, rho, vel = measures.rectangle_series(traj, rect)
        cols = [ta, rho, vel]
        header = ["t_s", "density_per_m2", "speed_m_s"]
        if voronoi and geo is not None:
            box = _bbox(geo)
            _tv, rho_v = measures.voronoi_density(traj, rect, box)
            cols.append(rho_v)
            header.append("voronoi_density_per_m2")
        _write_csv(os.path.join(out_dir, "area_%d.csv" % n), header,
                   [["%.3f" % c[k] if not np.isnan(c[k]) else "" for c in cols] for k in range(len(ta))])
        if plots:
            _plot_area(os.path.join(out_dir, "area_%d.png" % n), ta, rho, vel, rect)

    ov_counts, ov_depth = measures.overlaps(traj)
    _write_csv(os.path.join(out_dir, "overlaps.csv"), ["t_s", "overlapping_pairs", "deepest_m"],
               [("%.3f" % a, b, "%.4f" % c) for a, b, c in zip(t, ov_counts, ov_depth)])
    person_frames = max(1, int(inside.sum()))
    summary["overlap_pairs_per_person_frame"] = float(ov_counts.sum()) / person_frames
    summary["overlap_deepest_m"] = float(ov_depth.max()) if len(ov_depth) else 0.0

    if geo is not None:
        frame_max, per_agent = measures.wall_penetration(traj, geo)
        _write_csv(os.path.join(out_dir, "penetration.csv"), ["t_s", "deepest_outside_m"],
                   [("%.3f" % a, "%.4f" % b) for a, b in zip(t, frame_max)])
        summary["outside_deepest_m"] = float(frame_max.max()) if len(frame_max) else 0.0
        summary["outside_agents_1cm"] = sum(1 for d in per_agent.values() if d > 0.01)
        summary["outside_agents_5cm"] = sum(1 for d in per_agent.values() if d > 0.05)
        closed = [i for i, d in enumerate(doors) if not getattr(d, "open", True)]
        summary["closed_door_passages"] = sum(1 for e in events if e[1] in closed)
        st = measures.stalls(traj, geo.jambs())
        summary["jamb_stalls"] = len(st)
        summary["jamb_stall_longest_s"] = max(st.values()) if st else 0.0
    if geo is not None and maps_cell:
        grid = maps.Grid(maps.bounds_of(geo), maps_cell, geo)
        density = maps.max_density(traj, grid, maps_window)
        x0, _x1, y0, _y1 = grid.extent
        _write_csv(os.path.join(out_dir, "max_density.csv"),
                   ["x_m", "y_m", "max_density_per_m2", "level_of_service"],
                   [("%.2f" % (x0 + i * grid.cell), "%.2f" % (y0 + j * grid.cell), "%.3f" % density[i, j],
                     maps.FRUIN_BANDS[maps.level_of_service(density[i, j])][0])
                    for i in range(grid.nx) for j in range(grid.ny) if not np.isnan(density[i, j])])
        top = float(np.nanmax(density)) if np.isfinite(density).any() else 0.0
        summary["max_density_per_m2"] = top
        summary["worst_level_of_service"] = maps.FRUIN_BANDS[int(maps.level_of_service(top))][0]
        if plots:
            maps.plot_maps(os.path.join(out_dir, "max_density.png"), geo, grid, density,
                           "Crowding of the run; " + maps.fruin_text().split(",")[0], maps_window)
    stands = measures.longest_stands(traj)
    summary["longest_stand_s"] = max(stands.values()) if stands else 0.0

    if plots:
        _plot_evacuation(os.path.join(out_dir, "evacuation.png"), t, out)
        _plot_door_flow(os.path.join(out_dir, "door_flow.png"), starts, counts / bin_width, names)
    # JSON has no NaN or infinity: a value that is not finite is written as null.
    with open(os.path.join(out_dir, "summary.json"), "w") as f:
        json.dump(_finite(summary), f, indent=2, sort_keys=True, allow_nan=False)
    return summary


def _door_name(door):
    caption = getattr(door, "caption", "")
    if getattr(door, "kind", None) == "crossing" or not caption:
        return "crossing %d" % getattr(door, "file_id", getattr(door, "uid", -1))
    return caption


def _bbox(geo):
    pts = np.concatenate(list(geo.subrooms.values()))
    return (pts[:, 0].min(), pts[:, 1].min(), pts[:, 0].max(), pts[:, 1].max())


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def _plot_evacuation(path, t, out):
    plt = _pyplot()
    fig, ax = plt.subplots(figsize=(6, 3.5))
    ax.step(t, out, where="post")
    ax.set_xlabel("t [s]")
    ax.set_ylabel("evacuated [persons]")
    ax.set_title("Evacuation curve N(t)")
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def _plot_door_flow(path, starts, flows, names):
    plt = _pyplot()
    fig, ax = plt.subplots(figsize=(6, 3.5))
    width = starts[1] - starts[0] if len(starts) > 1 else 1.0
    for i, name in enumerate(names):
        if flows[:, i].any():
            ax.step(starts + width, flows[:, i], where="pre", label=name)
    ax.set_xlabel("t [s]")
    ax.set_ylabel("flow [persons/s]")
    ax.set_title("Flow per door")
    if len(names) < 12:
        ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def _plot_floors(path, t, counts, names, between):
    plt = _pyplot()
    fig, axes = plt.subplots(len(names), 1, figsize=(6, 2.2 * len(names)), sharex=True, squeeze=False)
    for ax, n, name in zip(axes[:, 0], counts, names):
        ax.step(t, n, where="post", label="on the floor")
        ax.step(t, between, where="post", alpha=0.5, label="on stairs between floors")
        ax.set_ylabel("persons")
        ax.set_title(name, fontsize=9)
        ax.grid(alpha=0.3)
    axes[0, 0].legend(fontsize=7)
    axes[-1, 0].set_xlabel("t [s]")
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def _plot_area(path, t, rho, vel, rect):
    plt = _pyplot()
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(6, 5), sharex=True)
    top.plot(t, rho, color="#1f77b4")
    top.set_ylabel("density [persons/m²]")
    top.set_ylim(bottom=0)
    top.grid(alpha=0.3)
    bottom.plot(t, vel, color="#d62728")
    bottom.set_ylabel("speed [m/s]")
    bottom.set_ylim(bottom=0)
    bottom.set_xlabel("t [s]")
    bottom.grid(alpha=0.3)
    top.set_title("Measurement area (%.1f, %.1f)–(%.1f, %.1f) m" % tuple(rect))
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def _finite(value):
    """value with every float that is not finite (NaN, infinity) replaced by None, recursively."""
    if isinstance(value, dict):
        return {k: _finite(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_finite(v) for v in value]
    if isinstance(value, float) and not math.isfinite(value):
        return None
    try:
        import numpy as np
        if isinstance(value, np.floating):
            return float(value) if np.isfinite(value) else None
    except ImportError:
        pass
    return value
