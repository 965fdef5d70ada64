"""Bottleneck where people keep walking: the measured flows (2009) and RiMEA 12.

The people walk on after the bottleneck, as in the experiment: nobody is taken out at the bottleneck,
so the people beyond it can slow the flow. Two geometries, widths w = 0.8 … 1.2 m:
- door into a room: a 10 m × 10 m hall whose east wall has a door of width w in its middle, leading
  into a second room 12 m long and 10 m wide whose whole east wall is the exit (12 m beyond the door);
- corridor-shaped bottleneck: the same hall, then a corridor of width w and 4 m length (the
  experiment's), then the same second room, its exit 12 m beyond the corridor's end.
N = 100 and 180 people start at random free positions in the hall, three seeds each (the quick subset:
0.8 and 1.2 m, N = 100, one seed).

Measured: the first passage of each person across the door (the corridor's entrance), interpolated
between the frames; the flow J
(persons/s) between the 10th and the 90th percent of these passages, and Js = J / w, averaged over the
seeds. Criteria: Js within ±15 % of the measured values at every width, for both N and both
geometries; Js non-decreasing with width (the slope of the least-squares line through the mean Js of
the widths is not negative; data +0.79 /(m²·s)); RiMEA 12: the door's flow J rises with width (each
width at least 95 % of the next narrower one's, J(1.2 m) above J(0.8 m)). Bodies over all frames of all
runs: the overlap depth of the ellipses (99th percentile of the overlapping pair-frames at most 5 cm;
pairs per person-frame reported) and how deep walls cut into the bodies next to a wall (within 0.25 m
of one; 95th percentile at most 2 cm).
"""
import numpy as np

from ...analysis import bodies
from ...analysis.measures import steady_flow
from ...analysis.steady import first_passages, slope
from ..data import BOTTLENECK_JS
from ..criteria import body_rows
from ..engine import Run
from ..scenario import Building, persons_xml, rectangle_walls

KEY, ORDER = "walkon", 12
TITLE = "Bottleneck where people keep walking (measured flows 2009, RiMEA 12)"
QUICK = True
QUICK_SETS = ("calibrated",)     # the quick subset gates the recommended set on these criteria
WIDTHS = sorted(BOTTLENECK_JS)
QUICK_WIDTHS = [0.8, 1.2]
TOLERANCE = 0.15
HALL, BEYOND, CORRIDOR = 10.0, 12.0, 4.0
GEOMETRIES = {"door": "door into a room", "corridor": "corridor-shaped bottleneck (4 m)"}


def geometry(kind, w):
    """The hall, the bottleneck of width w and the room beyond; the measured door is captioned "measured"."""
    y0, y1 = HALL / 2 - w / 2, HALL / 2 + w / 2
    b = Building("walk on: %s" % kind)
    door = ((HALL, y0), (HALL, y1))
    hall = b.room("hall")
    b.subroom(hall, rectangle_walls(0, 0, HALL, HALL, [door]))
    x = HALL
    if kind == "corridor":
        end = ((HALL + CORRIDOR, y0), (HALL + CORRIDOR, y1))
        corr = b.room("bottleneck")
        b.subroom(corr, rectangle_walls(HALL, y0, HALL + CORRIDOR, y1, [door, end]))
        b.transition("measured", (hall, 0), (corr, 0), *door)
        x, door, before = HALL + CORRIDOR, end, (corr, 0)
    else:
        before = None
    exit_ = ((x + BEYOND, 0.0), (x + BEYOND, HALL))
    room = b.room("beyond")
    b.subroom(room, rectangle_walls(x, 0, x + BEYOND, HALL, [door, exit_]))
    if before is None:
        b.transition("measured", (hall, 0), (room, 0), *door)
    else:
        b.transition("corridor end", before, (room, 0), *door)
    b.transition("exit", (room, 0), None, *exit_)
    return b.xml()


def runs(quick, widths=None):
    out = []
    widths = widths or (QUICK_WIDTHS if quick else WIDTHS)
    seeds = [1] if quick else [1, 2, 3]
    counts = [100] if quick else [100, 180]
    for kind in GEOMETRIES:
        for w in widths:
            geo = geometry(kind, w)
            for n in counts:
                persons = persons_xml(n, dists=[("hall", n)])
                for seed in seeds:
                    out.append(Run("%s_w%.1f_n%d_s%d" % (kind, w, n, seed),
                                   {"geo.xml": geo, "persons.xml": persons}, seed=seed, tmax=1200, fps=5,
                                   info={"kind": kind, "w": w, "n": n, "agents": n}))
    return out


def measure(traj, geo, run):
    door = next(d for d in geo.doors if d.caption == "measured")
    # the door's line from its south end to its north end: the hall (west) lies on its left
    south, north = sorted((door.p1, door.p2), key=lambda p: p[1])
    return {"passages": first_passages(traj, south, north), "bodies": bodies.body_measures(traj, geo.walls)}


def _js(run, res):
    """Js of one run, None when fewer than 90 % of the people passed or the flow is undefined."""
    times = res["extra"].get("passages", [])
    if res["status"] != 0 or len(times) < 0.9 * run.info["n"]:
        return None
    j = steady_flow(times)
    return j / run.info["w"] if j else None


def _mean(values):
    """The mean, None when there is no value or one is missing (a run without steady flow)."""
    return float(np.mean(values)) if values and all(v is not None for v in values) else None


def evaluate(results, plots):
    rows = []
    widths = sorted({r.info["w"] for r, _ in results.values()})
    counts = sorted({r.info["n"] for r, _ in results.values()})
    js = {}   # (kind, w, n) -> [Js per seed]
    for run, res in results.values():
        js.setdefault((run.info["kind"], run.info["w"], run.info["n"]), []).append(_js(run, res))
    data_slope = slope(WIDTHS, [BOTTLENECK_JS[w] for w in WIDTHS])
    curves = {}
    for kind, label in GEOMETRIES.items():
        for n in counts:
            for w in widths:
                m = _mean(js.get((kind, w, n), []))
                ref = BOTTLENECK_JS[w]
                rows.append({"key": "walkon.%s_js_w%.1f_n%d" % (kind, w, n),
                             "criterion": "%s w = %.1f m, N = %d: Js within ±15 %% of %.2f /(m·s)" % (label, w, n, ref),
                             "value": "%.2f (%+.0f %%)" % (m, 100 * (m / ref - 1)) if m is not None else
                             "no steady flow in %d of %d runs" % (sum(1 for v in js.get((kind, w, n), []) if v is None),
                                                                  len(js.get((kind, w, n), []))),
                             "passed": m is not None and abs(m / ref - 1) <= TOLERANCE,
                             "group": "bottleneck Js", "score": (m / ref - 1) / TOLERANCE if m is not None else None})
        # the mean over the runs with a steady flow; a clogged run (no steady flow) fails its width's
        # criteria above and is counted here
        runs_w = {w: sum((js.get((kind, w, n), []) for n in counts), []) for w in widths}
        clogged = {w: sum(1 for v in runs_w[w] if v is None) for w in widths}
        by_w = {w: _mean([v for v in runs_w[w] if v is not None]) for w in widths}
        curves[kind] = by_w
        if all(v is not None for v in by_w.values()):
            s = slope(widths, [by_w[w] for w in widths])
            value = " / ".join("%.2f" % by_w[w] for w in widths) + " at %s m: slope %+.2f /(m²·s) (data %+.2f)" % (
                " / ".join("%.1f" % w for w in widths), s, data_slope)
            if any(clogged.values()):
                value += "; runs without steady flow left out: %s" % ", ".join(
                    "%d at %.1f m" % (clogged[w], w) for w in widths if clogged[w])
            ok = s >= 0.0
            score = max(0.0, data_slope - s) / data_slope   # 1 at a flat Js, 0 at the data's rise
        else:
            value, ok, score = "a run without steady flow", False, None
        rows.append({"key": "walkon.%s_js_slope" % kind, "criterion": "%s: Js non-decreasing with width" % label,
                     "value": value, "passed": ok, "group": "Js slope", "score": score})
        order = 10 if kind == "door" else 20
        rows[-1]["table"] = [
            {"order": order, "row": "%s: Js at w %s m (mean of N and seeds)" % (label, " / ".join("%.1f" % w for w in widths)),
             "data": " / ".join("%.2f" % BOTTLENECK_JS[w] for w in widths) + " /(m·s), ±15 %",
             "cell": " / ".join("%.2f" % by_w[w] if by_w[w] is not None else "–" for w in widths) + " (%s)" % (
                 ", ".join("%+.0f" % (100 * (by_w[w] / BOTTLENECK_JS[w] - 1)) if by_w[w] is not None else "–"
                           for w in widths) + " %") + "".join(
                 "; %d of %d runs at %.1f m without steady flow" % (clogged[w], len(runs_w[w]), w)
                 for w in widths if clogged[w])},
            {"order": order + 1, "row": "%s: slope of Js over w" % label, "data": "%+.2f /(m²·s), at least 0" % data_slope,
             "cell": "%+.2f" % s if score is not None else "–"}]
    door = curves["door"]
    if all(v is not None for v in door.values()):
        j = {w: door[w] * w for w in widths}
        ok = all(j[b] >= 0.95 * j[a] for a, b in zip(widths, widths[1:])) and j[widths[-1]] > j[widths[0]]
        value = "J = " + " / ".join("%.2f" % j[w] for w in widths) + " /s"
    else:
        ok, value = False, "a run without steady flow"
    rows.append({"key": "rimea12.flow_rises_with_width",
                 "criterion": "RiMEA 12: flow J through the door into a room rises with width", "value": value, "passed": ok})
    rows += body_rows("walkon", [res["extra"].get("bodies") for _r, res in results.values()], "bottlenecks")
    rows[-1]["plots"] = [_plot(plots, curves)]
    return rows


def _plot(plots, curves):
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(6, 4))
    ax.plot(WIDTHS, [BOTTLENECK_JS[w] for w in WIDTHS], "ks-", label="measured flows (2009)")
    ax.fill_between(WIDTHS, [BOTTLENECK_JS[w] * 0.85 for w in WIDTHS], [BOTTLENECK_JS[w] * 1.15 for w in WIDTHS],
                    color="0.85", label="±15 %")
    for kind, by_w in curves.items():
        ws = sorted(by_w)
        ax.plot(ws, [by_w[w] if by_w[w] is not None else np.nan for w in ws], "o-", label=GEOMETRIES[kind])
    ax.set_xlabel("width [m]")
    ax.set_ylabel("specific flow Js [1/(m·s)]")
    ax.set_ylim(0, 2.5)
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return plots.save(fig, "js")
