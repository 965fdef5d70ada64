"""Fundamental diagram at steady state (RiMEA 4, reference diagram).

A corridor 220 m long and 4 m wide whose whole east end is the exit. A crowd at a fixed density (a
square lattice, each person moved by up to 5 % of the spacing, everybody at rest) fills the corridor
around its middle, x = 110 m ± L. The measurement area is x 100–120 m over the whole width (so that the
rows of the start lattice settling across the corridor do not change its count), 20 m long so that it
holds 40 people at 0.5 persons/m²: in a 4 m area the count of 8 people rose and fell by half between
5 s bins once people left the start lattice's lanes, and the halves check read that counting noise as
a transient. The window starts after the start-up, at 10 s, and ends at t1 = 40 s (the quick subset: 25 s);
the crowd reaches L = 2.2 m/s × t1 + 5 m beyond the area either way, so that neither its tail nor the
release wave from its head arrives at the area before the window ends, nor anybody from beyond the
crowd's ends: 2.2 m/s is faster than the desired speed of 99.9 % of the people (1.34 + 3.3 × 0.26 m/s)
and than any wave seen in the runs. The window is checked: its two halves agree (densities within 10 % of the
mean, speeds within 10 % or 0.05 m/s, whichever is larger); a window that fails is reported as not
stationary and fails its criterion.

Measured (classic method, per frame, two frames per second): the density in the area and the mean
velocity along the corridor of the people in it, averaged over the window. Criteria: the speed within
±15 % of the reference speed at the measured density at 0.5–4 persons/m² (5 persons/m² reported
against the same band), and the peak specific flow ρ·v of the stationary points within ±15 % of 1.22
/(m·s) (taken from at least four stationary densities, so reported only in the quick subset).
Bodies in the area over the window: overlap depth p99 at most 5 cm. The quick subset runs
1 and 3 persons/m².
"""
import numpy as np

from ...analysis import bodies
from ...analysis.steady import area_series, steady_window
from ..data import plot_fundamental_diagram, reference_speed
from ..criteria import body_rows
from ..engine import Run
from ..layouts import corridor, lattice
from ..scenario import persons_xml

KEY, ORDER = "fds", 4
TITLE = "RiMEA 4: fundamental diagram at steady state (reference)"
QUICK = True
QUICK_SETS = ("calibrated",)     # the quick subset gates the recommended set on these criteria
DENSITIES = [0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0]
TARGET = [0.5, 1.0, 1.5, 2.0, 3.0, 4.0]
QUICK_DENSITIES = [1.0, 3.0]
LENGTH, WIDTH, MIDDLE = 220.0, 4.0, 110.0
AREA = (MIDDLE - 10.0, 0.0, MIDDLE + 10.0, WIDTH)   # the whole width: people moving across do not change the count
START = 10.0                    # s: the start-up is over
END, QUICK_END = 40.0, 25.0     # s: end of the window
WAVE_SPEED = 2.2                # m/s: nobody walks faster (mean desired speed + 3.3 sd) and no wave travels faster
MARGIN = 5.0                    # m
TOLERANCE = 0.15
PEAK_JS = 1.22
MIN_PEAK_POINTS = 4             # stationary densities a peak flow is taken from
FPS = 2


def crowd_reach(end):
    """How far (m) the crowd reaches beyond the measurement area on either side for a window ending at end."""
    return WAVE_SPEED * end + MARGIN


def runs(quick, densities=None):
    end = QUICK_END if quick else END
    reach = crowd_reach(end)
    x1, x2 = AREA[0] - reach, AREA[2] + reach
    geo = corridor(LENGTH, WIDTH).xml()
    out = []
    for rho in densities or (QUICK_DENSITIES if quick else DENSITIES):
        people = lattice(x1, 0.0, x2, WIDTH, rho, seed=int(rho * 100))
        persons = persons_xml(len(people), persons=people)
        out.append(Run("rho%.1f" % rho, {"geo.xml": geo, "persons.xml": persons}, seed=1, tmax=end + 0.5, fps=FPS,
                       areas=[AREA], info={"rho": rho, "agents": len(people), "window": (START, end)}))
    return out


def measure(traj, geo, run):
    t, rho, v, _count = area_series(traj, AREA)
    w = steady_window(t, rho, v, run.info["window"])
    t0, t1 = run.info["window"]
    x1, y1, x2, y2 = AREA

    def in_area(k, time, ids, xy):
        inside = (xy[:, 0] >= x1) & (xy[:, 0] < x2) & (xy[:, 1] >= y1) & (xy[:, 1] < y2)
        return inside & (t0 <= time <= t1)
    w["bodies"] = bodies.body_measures(traj, geo.walls, select=in_area)
    return w


def evaluate(results, plots):
    rows, points, devs = [], [], {}
    for name in sorted(results, key=lambda n: results[n][0].info["rho"]):
        run, res = results[name]
        nominal = run.info["rho"]
        e = res["extra"]
        dev = None
        if res["status"] != 0 or e.get("speed") is None:
            err = res["log"].errors[0] if res["log"].errors else "status %s" % res["status"]
            value = "not measured (%s)" % err
        else:
            ref = float(reference_speed(e["density"]))
            dev = e["speed"] / ref - 1 if ref > 0 else np.inf
            (r1, v1), (r2, v2) = e["halves"]
            value = "ρ %.2f, v %.2f m/s vs %.2f (%+.0f %%); halves ρ %.2f/%.2f, v %.2f/%.2f%s" % (
                e["density"], e["speed"], ref, 100 * dev, r1, r2, v1, v2,
                "" if e["stationary"] else ": not stationary")
            if e["stationary"]:
                points.append((e["density"], e["speed"]))
        devs[nominal] = ("%+.0f" % (100 * dev) if dev is not None else "–") + ("" if e.get("stationary") else "*")
        where = "" if nominal in TARGET else " (beyond the target range)"
        rows.append({"key": "fds.speed_rho%.1f" % nominal,
                     "criterion": "steady speed at %.1f P/m² within ±15 %% of the reference%s" % (nominal, where),
                     "value": value,
                     "passed": dev is not None and e.get("stationary", False) and abs(dev) <= TOLERANCE,
                     "group": "fundamental diagram" if nominal in TARGET else None,
                     "score": dev / TOLERANCE if dev is not None and e.get("stationary", False) else None})
    if points:
        js = [r * v for r, v in points]
        k = int(np.argmax(js))
        # a peak needs points on both sides of it: from fewer than four densities it is reported only
        few = len(points) < MIN_PEAK_POINTS
        rows.append({"key": "fds.peak_flow", "criterion": "peak specific flow within ±15 % of 1.22 /(m·s)",
                     "value": "%.2f /(m·s) at %.2f P/m² (%+.0f %%)%s" % (
                         js[k], points[k][0], 100 * (js[k] / PEAK_JS - 1),
                         ", from %d densities only: reported" % len(points) if few else ""),
                     "passed": None if few else abs(js[k] / PEAK_JS - 1) <= TOLERANCE,
                     "group": None if few else "peak flow", "score": (js[k] / PEAK_JS - 1) / TOLERANCE})
    else:
        rows.append({"key": "fds.peak_flow", "criterion": "peak specific flow within ±15 % of 1.22 /(m·s)",
                     "value": "no stationary point", "passed": False})
    rows[-1]["table"] = [
        {"order": 30, "row": "steady speed at %s P/m² (* not stationary)" % " / ".join("%g" % r for r in devs),
         "data": "reference diagram at the measured density, ±15 % (0.5–4 P/m²)",
         "cell": " / ".join(devs.values()) + " %"},
        {"order": 40, "row": "peak specific flow", "data": "1.22 /(m·s) near 1.75 P/m², ±15 %",
         "cell": rows[-1]["value"].split(",")[0] if points else "–"}]
    rows += body_rows("fds", [res["extra"].get("bodies") for _r, res in results.values()],
                      "fundamental diagram", walls=False)
    rows[-1]["plots"] = plot_fundamental_diagram(plots, points, 0.15, "ZEN (stationary windows)")
    return rows

