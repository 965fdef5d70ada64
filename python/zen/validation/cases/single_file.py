"""Single file: speed against density in a one-person-wide corridor (the single-file experiment, 2005).

The data: in single file the speed is linear in the inverse density, 1/ρ = 0.36 m + 1.06 s · v (1/ρ,
in metres per person, is the length a pedestrian needs to walk at speed v), so v = (1/ρ − 0.36)/1.06
m/s, at most the free speed 1.34 m/s.

A corridor 200 m long and 0.6 m wide (narrower than two bodies side by side, wider than one), its
whole east end the exit. People stand in one row along its middle line, 1/λ apart (each moved by up to
5 % of that, and by up to 1 cm across), at λ = 0.5, 1, 1.5 and 2 persons/m, at rest, around the
corridor's middle, 100 m ± L, L = 2.2 m/s × t1 + 5 m as in the steady fundamental diagram; the window
is 10 s to t1 = 40 s (quick subset: 25 s, at 1 and 2 persons/m only). The measurement section is x
95–105 m.

Measured per person and frame in the section over the window: the local density 1/d (d the distance
to the person ahead) and the speed along the corridor. Per run the mean speed is compared with the mean
of the reference speed over the same person-frames (so that platoons behind slow walkers are compared
at their own headways). Criteria: within ±25 % at every λ of 0.5–2 persons/m, with at least 30
person-frames, and the run stationary (the two halves of the window agree, speeds within 10 % or
0.05 m/s). Reported: the lateral standard deviation of the positions (a
zig-zag). Bodies in the section over the window: overlap depth p99 at most 5 cm, walls cutting into
the bodies next to them p95 at most 2 cm.
"""
import random

import numpy as np

from ...analysis import bodies
from ...analysis.steady import frame_velocities
from ..criteria import body_rows
from ..engine import Run
from ..layouts import corridor
from ..scenario import persons_xml

KEY, ORDER = "sfile", 5
TITLE = "Single file: speed against density (single-file experiment, 2005)"
QUICK = True
QUICK_SETS = ("calibrated",)     # the quick subset gates the recommended set on these criteria
A, B = 0.36, 1.06               # m, s: 1/ρ = A + B·v
FREE_SPEED = 1.34               # m/s
DENSITIES = [0.5, 1.0, 1.5, 2.0]
QUICK_DENSITIES = [1.0, 2.0]
LENGTH, WIDTH, MIDDLE = 200.0, 0.6, 100.0
SECTION = (MIDDLE - 5.0, MIDDLE + 5.0)
START, END, QUICK_END = 10.0, 40.0, 25.0
WAVE_SPEED, MARGIN = 2.2, 5.0
TOLERANCE = 0.25
MIN_SAMPLES = 30
FPS = 4


def reference_speed(rho):
    """Single-file reference speed (m/s) at line density rho (persons/m)."""
    rho = np.asarray(rho, float)
    return np.clip((1.0 / rho - A) / B, 0.0, FREE_SPEED)


def row(x1, x2, density, seed):
    rng = random.Random(seed)
    step = 1.0 / density
    out, x = [], x1 + step / 2
    while x < x2:
        out.append({"id": len(out) + 1, "startX": round(x + rng.uniform(-0.05, 0.05) * step, 3),
                    "startY": round(WIDTH / 2 + rng.uniform(-0.01, 0.01), 3)})
        x += step
    return out


def runs(quick, densities=None):
    end = QUICK_END if quick else END
    reach = WAVE_SPEED * end + MARGIN
    geo = corridor(LENGTH, WIDTH).xml()
    out = []
    for lam in densities or (QUICK_DENSITIES if quick else DENSITIES):
        people = row(SECTION[0] - reach, SECTION[1] + reach, lam, seed=int(lam * 100))
        out.append(Run("lambda%.1f" % lam, {"geo.xml": geo, "persons.xml": persons_xml(len(people), persons=people)},
                       seed=1, tmax=end + 0.5, fps=FPS, info={"lambda": lam, "agents": len(people), "window": (START, end)}))
    return out


def headway_samples(traj, section, window):
    """Per person-frame in the section over the window: (time, local density 1/d, speed along x, y),
    d the distance to the nearest person ahead (larger x) in the same frame; people with nobody ahead
    are left out."""
    vel = frame_velocities(traj)
    times = traj.times()
    out = []
    for k, (ids, xy, *_rest) in enumerate(traj.frames):
        if not (window[0] <= times[k] <= window[1]) or len(ids) < 2:
            continue
        order = np.argsort(xy[:, 0])
        x = xy[order, 0]
        gap = np.diff(x)
        inside = (x[:-1] >= section[0]) & (x[:-1] < section[1]) & (gap > 1e-3)
        idx = order[:-1][inside]
        out.append(np.column_stack([np.full(len(idx), times[k]), 1.0 / gap[inside], vel[k][idx, 0], xy[idx, 1]]))
    return np.concatenate(out) if out else np.zeros((0, 4))


def measure(traj, geo, run):
    t0, t1 = run.info["window"]

    def in_section(k, time, ids, xy):
        return (xy[:, 0] >= SECTION[0]) & (xy[:, 0] < SECTION[1]) & (t0 <= time <= t1)
    return {"samples": headway_samples(traj, SECTION, run.info["window"]),
            "bodies": bodies.body_measures(traj, geo.walls, select=in_section)}


def evaluate(results, plots):
    rows, points, pooled, devs = [], [], [], {}
    for name in sorted(results, key=lambda n: results[n][0].info["lambda"]):
        run, res = results[name]
        lam = run.info["lambda"]
        t0, t1 = run.info["window"]
        mid = 0.5 * (t0 + t1)
        s = res["extra"].get("samples", np.zeros((0, 4)))
        pooled.append(s)
        n = len(s)
        passed, value, score = False, "%d person-frames" % n, None
        if n >= MIN_SAMPLES and res["status"] == 0:
            v = float(s[:, 2].mean())
            ref = float(reference_speed(s[:, 1]).mean())
            halves = [s[s[:, 0] < mid, 2], s[s[:, 0] >= mid, 2]]
            stationary = bool(all(len(h) for h in halves)
                              and abs(halves[0].mean() - halves[1].mean()) <= max(0.1 * abs(v), 0.05))
            dev = v / ref - 1 if ref > 0 else np.inf
            value = "ρ %.2f /m, v %.2f m/s vs %.2f (%+.0f %%), halves v %.2f/%.2f, lateral sd %.3f m%s" % (
                float(s[:, 1].mean()), v, ref, 100 * dev, halves[0].mean(), halves[1].mean(),
                float(s[:, 3].std()), "" if stationary else ": not stationary")
            passed = stationary and abs(dev) <= TOLERANCE
            score = dev / TOLERANCE if stationary else None
            devs[lam] = "%+.0f%s" % (100 * dev, "" if stationary else "*")
            points.append((float(s[:, 1].mean()), v))
        rows.append({"key": "sfile.speed_lambda%.1f" % lam,
                     "criterion": "single-file speed at %.1f /m within ±25 %% of the reference" % lam,
                     "value": value, "passed": passed, "group": "single file", "score": score})
    s = np.concatenate(pooled) if pooled else np.zeros((0, 4))
    rows[-1]["table"] = [{"order": 50, "row": "single-file speed at %s /m (* not stationary)" % " / ".join(
        "%g" % r for r in sorted({r.info["lambda"] for r, _res in results.values()})),
        "data": "(1/ρ − 0.36)/1.06 m/s, at most 1.34; ±25 %", "cell": " / ".join(devs.get(lam, "–") for lam in sorted(
            {r.info["lambda"] for r, _res in results.values()})) + " %"}]
    rows += body_rows("sfile", [res["extra"].get("bodies") for _r, res in results.values()], "single file")
    rows[-1]["plots"] = [_plot(plots, s, points)]
    return rows


def _plot(plots, s, points):
    import matplotlib.pyplot as plt
    rho = np.linspace(0.3, 2.6, 200)
    fig, ax = plt.subplots(figsize=(6, 4))
    if len(s):
        pick = s[:: max(1, len(s) // 3000)]
        ax.plot(pick[:, 1], pick[:, 2], ".", color="0.7", ms=2, label="person-frames")
    ax.plot(rho, reference_speed(rho), "k-", label="single-file data (2005)")
    ax.fill_between(rho, 0.75 * reference_speed(rho), 1.25 * reference_speed(rho), color="0.85", label="±25 %")
    if points:
        ax.plot([p[0] for p in points], [p[1] for p in points], "o", label="ZEN, run means")
    ax.set_xlim(0, 3)
    ax.set_xlabel("line density [1/m]")
    ax.set_ylabel("speed [m/s]")
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return plots.save(fig, "single_file")
