"""Bottleneck with the exit line in the door (reported extra, full run only).

Reported for comparison only, not a criterion: here the door is itself the exit line, so people are
taken out on passing and nobody beyond it slows the flow, which the experiment did not have. The
criteria of the measured flows and RiMEA 12 are in the case walkon, where people keep walking.

N = 100 people start at random free positions in a 10 m × 10 m room and leave through one door of
width w = 0.8 … 1.2 m in the middle of its east wall, the exit; one seed per width. Reported: the
flow J between the 10th and the 90th percent of people out and Js = J / w against the measured
values, whether J rises with width, stands of more than 5 s within 0.5 m of a door jamb, and
overlapping ellipse pairs per person and frame.
"""
import numpy as np

from ..data import BOTTLENECK_JS
from ..engine import Run
from ..layouts import room_with_door
from ..scenario import persons_xml

KEY, ORDER = "bottleneck", 12
TITLE = "Bottleneck with the exit line in the door (extra)"
QUICK = False
WIDTHS = sorted(BOTTLENECK_JS)
TOLERANCE = 0.15
MAX_STALL_S = 60.0


def runs(quick):
    out = []
    seeds, counts = [1], [100]      # a reported extra: one run per width
    for w in WIDTHS:
        geo = room_with_door(10.0, 10.0, w).xml()
        for n in counts:
            persons = persons_xml(n, dists=[("room", n)])
            for seed in seeds:
                out.append(Run("door_w%.1f_n%d_s%d" % (w, n, seed), {"geo.xml": geo, "persons.xml": persons},
                               seed=seed, tmax=1200, fps=5, info={"kind": "door", "w": w, "n": n, "agents": n}))
    return out


def _flows(results, kind, n=None):
    """{width: [J per run]} for the runs of one kind (and N)."""
    from ...analysis.measures import steady_flow
    out = {}
    for run, res in results.values():
        if run.info["kind"] != kind or (n is not None and run.info["n"] != n):
            continue
        times = res["summary"].get("passages", {}).get("exit", [])
        j = steady_flow(times) if len(times) >= 0.9 * run.info["n"] else None
        out.setdefault(run.info["w"], []).append(j)
    return out


def _mean(values):
    vals = [v for v in values if v is not None]
    return float(np.mean(vals)) if vals and len(vals) == len(values) else None


def evaluate(results, plots):
    rows = []
    counts = sorted({r.info["n"] for r, _ in results.values() if r.info["kind"] == "door"})
    js_by_n = {}
    for n in counts:
        flows = _flows(results, "door", n)
        js_by_n[n] = {w: (_mean(flows[w]) / w if _mean(flows[w]) is not None else None) for w in WIDTHS}
        for w in WIDTHS:
            js = js_by_n[n][w]
            ref = BOTTLENECK_JS[w]
            rows.append({
                "key": "bottleneck.js_w%.1f_n%d" % (w, n),
                "criterion": "door w = %.1f m, N = %d: Js within ±15 %% of %.2f /(m·s)" % (w, n, ref),
                "value": "%.2f (%+.0f %%)" % (js, 100 * (js / ref - 1)) if js is not None else "no steady flow",
                "passed": js is not None and abs(js / ref - 1) <= TOLERANCE,
            })
    # Js and J by width, averaged over N and seeds
    all_flows = _flows(results, "door")
    j_mean = {w: _mean(all_flows[w]) for w in WIDTHS}
    complete = all(j_mean[w] is not None for w in WIDTHS)
    js_mean = {w: j_mean[w] / w for w in WIDTHS} if complete else {}
    if complete:
        slope = float(np.polyfit(WIDTHS, [js_mean[w] for w in WIDTHS], 1)[0])
        ok = slope >= 0.0
        value = " / ".join("%.2f" % js_mean[w] for w in WIDTHS) + ", slope %+.2f /(m²·s) (data %+.2f)" % (
            slope, float(np.polyfit(WIDTHS, [BOTTLENECK_JS[w] for w in WIDTHS], 1)[0]))
    else:
        ok, value = False, "a run without steady flow"
    rows.append({"key": "bottleneck.js_non_decreasing", "criterion": "door Js non-decreasing with width 0.8–1.2 m",
                 "value": value, "passed": ok})
    if complete:
        ok = all(j_mean[b] >= 0.95 * j_mean[a] for a, b in zip(WIDTHS, WIDTHS[1:])) and j_mean[1.2] > j_mean[0.8]
        value = "J = " + " / ".join("%.2f" % j_mean[w] for w in WIDTHS) + " /s"
    rows.append({"key": "bottleneck.flow_rises_with_width", "criterion": "door flow J rises with width 0.8–1.2 m",
                 "value": value, "passed": ok})
    # corridor-shaped bottleneck
    cflows = _flows(results, "corridor")
    if cflows:
        devs = {w: (_mean(cflows[w]) / w / BOTTLENECK_JS[w] - 1) if _mean(cflows[w]) is not None else None for w in WIDTHS}
        rows.append({"key": "bottleneck.corridor_js",
                     "criterion": "corridor-shaped bottleneck (4 m): Js within ±15 % at every width",
                     "value": ", ".join("%.1f m %s" % (w, "%+.0f %%" % (100 * d) if d is not None else "-") for w, d in devs.items()),
                     "passed": all(d is not None and abs(d) <= TOLERANCE for d in devs.values())})
    # stalls and overlaps over the door runs
    stalled = sum(res["summary"].get("jamb_stalls", 0) for r, res in results.values() if r.info["kind"] == "door")
    longest = max([res["summary"].get("jamb_stall_longest_s", 0.0) for r, res in results.values()] or [0.0])
    ndoor = sum(1 for r, _ in results.values() if r.info["kind"] == "door")
    rows.append({"key": "bottleneck.jamb_stalls",
                 "criterion": "no stand of 60 s or more within 0.5 m of a door jamb",
                 "value": "%.1f people per run stand > 5 s, longest %.0f s" % (stalled / max(1, ndoor), longest),
                 "passed": longest < MAX_STALL_S})
    ov = [res["summary"].get("overlap_pairs_per_person_frame") for r, res in results.values() if r.info["kind"] == "door"]
    ov = [v for v in ov if v is not None]
    rows.append({"key": "bottleneck.overlaps", "criterion": "overlapping ellipse pairs per person and frame (reported)",
                 "value": "%.2f" % np.mean(ov) if ov else "-", "passed": None})
    rows[-1]["plots"] = [_plot(plots, js_by_n, cflows)]
    for row in rows:   # an exit line in the door: reported, never a criterion
        row["criterion"] = "(extra, exit line in the door) " + row["criterion"]
        row["passed"] = None
    return rows


def _plot(plots, js_by_n, cflows):
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(6, 4))
    ax.plot(WIDTHS, [BOTTLENECK_JS[w] for w in WIDTHS], "ks-", label="measured flows (2009)")
    ax.fill_between(WIDTHS, [BOTTLENECK_JS[w] * 0.85 for w in WIDTHS], [BOTTLENECK_JS[w] * 1.15 for w in WIDTHS],
                    color="0.85", label="±15 %")
    for n, js in js_by_n.items():
        ax.plot(WIDTHS, [js[w] if js[w] is not None else np.nan for w in WIDTHS], "o-", label="door, N = %d" % n)
    if cflows:
        ax.plot(WIDTHS, [(_mean(cflows[w]) or np.nan) / w for w in WIDTHS], "^--", label="corridor 4 m, N = 100")
    ax.set_xlabel("width [m]")
    ax.set_ylabel("specific flow Js [1/(m·s)]")
    ax.set_ylim(0, 2.5)
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return plots.save(fig, "js")
