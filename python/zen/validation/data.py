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
