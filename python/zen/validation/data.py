"""Empirical reference data (see the validation anchors in the README's Validation section)."""
import numpy as np

REFERENCE_FREE_SPEED = 1.34      # m/s
REFERENCE_JAM_DENSITY = 5.4      # persons/m²
BOTTLENECK_JS = {0.8: 1.61, 0.9: 1.86, 1.0: 1.90, 1.1: 1.93, 1.2: 1.97}   # persons/(m·s) by width (m)
AGE_GROUPS = [  # (name, lowest, highest desired speed in m/s), as RiMEA uses them
    ("under 30", 0.58, 1.61),
    ("30 to 50", 1.41, 1.54),
    ("over 50", 0.68, 1.41),
    ("limited mobility", 0.46, 0.76),
]


def reference_speed(rho):
    """The reference speed (m/s) at density rho (persons/m²); 0 at and beyond the jam density."""
    rho = np.asarray(rho, float)
    with np.errstate(divide="ignore"):
        v = REFERENCE_FREE_SPEED * (1.0 - np.exp(-1.913 * (1.0 / rho - 1.0 / REFERENCE_JAM_DENSITY)))
    return np.clip(v, 0.0, None)


def plot_fundamental_diagram(plots, points, band, label):
    """Speed and specific flow of the measured (density, speed) points against the reference
    diagram, with a shaded band of +-band (a fraction) around the reference speed; saved as "fd"."""
    import matplotlib.pyplot as plt
    rho = np.linspace(0.2, 5.4, 200)
    v = reference_speed(rho)
    pr = np.array([p[0] for p in points])
    pv = np.array([p[1] for p in points])
    fig, ax = plt.subplots(1, 2, figsize=(9, 3.6))
    ax[0].plot(rho, v, "k-", label="reference")
    ax[0].fill_between(rho, (1 - band) * v, (1 + band) * v, color="0.85", label="±%d %%" % round(100 * band))
    ax[0].plot(pr, pv, "o", label=label)
    ax[0].set_xlabel("density [1/m²]")
    ax[0].set_ylabel("speed [m/s]")
    ax[0].legend(fontsize=7)
    ax[1].plot(rho, rho * v, "k-", label="reference")
    ax[1].plot(pr, pr * pv, "o", label="ZEN")
    ax[1].set_xlabel("density [1/m²]")
    ax[1].set_ylabel("specific flow [1/(m·s)]")
    ax[1].legend(fontsize=7)
    for a in ax:
        a.grid(alpha=0.3)
    return [plots.save(fig, "fd")]
