"""Fundamental diagram on the transient of a short corridor (reported extra, full run only).

Reported for comparison only, not a criterion: the window lies in the start-up and the release wave
from the crowd's head, which biases the speed low at low density and high at high density. The
criteria are in the case fd_steady.

A corridor 4 m wide and 70 m long; its first 30 m are filled at a fixed density (people on a square
lattice, each moved by up to 5 % of the spacing) of 0.5, 1, 1.5, 2, 2.5, 3, 4 and 5 persons/m²; the
whole east end is the exit. Everybody starts at rest. The measurement area is x 18–22 m, y 0.5–3.5 m,
in the middle of the filled part; it is read from t = 4 s (after the start-up) to 12 s, before the end
of the crowd reaches it and before the thinning that starts at the crowd's head arrives there.

Measured: mean density and mean speed in the area over that window (classic method), compared with
the reference speed at the measured density, against a band of ±20 %. Specific flow Js = ρ·v is
plotted against the reference diagram's.
"""
import numpy as np

from ..data import plot_fundamental_diagram, reference_speed
from ..engine import Run
from ..layouts import corridor, lattice
from ..scenario import persons_xml

KEY, ORDER = "fd", 4
TITLE = "Fundamental diagram on a transient (extra)"
QUICK = False
DENSITIES = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0]
TARGET = [0.5, 1.0, 2.0, 3.0]
AREA = (18.0, 0.5, 22.0, 3.5)
WINDOW = (4.0, 12.0)
TOLERANCE = 0.20


def runs(quick, densities=None):
    out = []
    geo = corridor(70.0, 4.0).xml()
    for rho in densities or (TARGET if quick else DENSITIES):
        people = lattice(0.0, 0.0, 30.0, 4.0, rho, seed=int(rho * 100))
        persons = persons_xml(len(people), persons=people)
        out.append(Run("rho%.1f" % rho, {"geo.xml": geo, "persons.xml": persons}, seed=1, tmax=WINDOW[1] + 0.5,
                       fps=10, areas=[AREA], info={"rho": rho, "agents": len(people)}))
    return out


def measure(traj, geo, run):
    from ...analysis.measures import rectangle_series
    t, rho, vel = rectangle_series(traj, AREA)
    sel = (t >= WINDOW[0]) & (t <= WINDOW[1]) & ~np.isnan(vel)
    if not sel.any():
        return {}
    return {"density": float(rho[sel].mean()), "speed": float(vel[sel].mean()),
            "window_end": float(t[sel].max())}


def evaluate(results, plots):
    rows, points = [], []
    for name in sorted(results, key=lambda n: results[n][0].info["rho"]):
        run, res = results[name]
        nominal = run.info["rho"]
        e = res["extra"]
        ok = res["status"] == 0 and "speed" in e and e.get("window_end", 0) >= WINDOW[1] - 0.2
        if ok:
            ref = float(reference_speed(e["density"]))
            dev = e["speed"] / ref - 1 if ref > 0 else np.inf
            points.append((e["density"], e["speed"]))
            value = "ρ %.2f, v %.2f m/s vs %.2f (%+.0f %%)" % (e["density"], e["speed"], ref, 100 * dev)
        else:
            err = res["log"].errors[0] if res["log"].errors else "status %s" % res["status"]
            value = "run ended before the window closed (%s)" % err
            dev = None
        where = "" if nominal in TARGET else " (beyond the target range)"
        rows.append({"key": "fd.speed_rho%.1f" % nominal,
                     "criterion": "speed at %.1f P/m² within ±20 %% of the reference%s" % (nominal, where),
                     "value": value, "passed": dev is not None and abs(dev) <= TOLERANCE})
    if points:
        js = [r * v for r, v in points]
        k = int(np.argmax(js))
        rows.append({"key": "fd.peak_flow", "criterion": "peak specific flow (reference: 1.22 /(m·s) near 1.75 P/m²), reported",
                     "value": "%.2f /(m·s) at %.2f P/m²" % (js[k], points[k][0]), "passed": None})
        rows[-1]["plots"] = plot_fundamental_diagram(plots, points, 0.2, "ZEN")
    for row in rows:   # measured on a transient: reported, never a criterion
        row["criterion"] = "(extra, transient) " + row["criterion"]
        row["passed"] = None
    return rows

