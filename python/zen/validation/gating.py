"""Which criteria the CI quick subset gates on, per parameter set: the one place to tighten.

Gated are the criteria today's engine meets that do not depend on calibration, for both sets, and for
the calibrated set also the calibration targets it meets. Report-only (measured and printed, never
failing CI) are those the engine or the set still misses, those of the full run only, and the
calibration targets of the defaults; REPORT_ONLY says why.
"""

# The invariants of every case of the quick subset: inside the walls (≤ 1 cm), nobody lost through a wall,
# no closed-door passage, nobody removed for speed or otherwise, no aborted run.
_QUICK_INVARIANTS = ["%s.invariants" % c for c in
                     ("rimea01", "imo01", "free_speed", "fd", "rimea06", "rimea07", "rimea09", "rimea10",
                      "bottleneck", "rimea13", "imo04")]

# Criteria that do not depend on calibration: RiMEA 1, 6, 7, 9 (8/9), 10, 12's monotonic flow and 13.
_ENGINE = [
    "rimea01.travel_time",
    "imo01.travel_time",
    "rimea06.all_arrive",
    "rimea07.speeds_in_range",
    "rimea07.group_means",
    "rimea09.all_out",
    "rimea09.time_ratio",
    "rimea09.closed_exits_unused",
    "rimea10.assigned_exit",
    "rimea12.flow_rises_with_width",
    "rimea13.stair_speed",
    "rimea13.jam",
]

CI_GATED = {
    "defaults": _ENGINE + _QUICK_INVARIANTS + ["suite.walls"],
    # and the calibration targets the calibrated set meets in the quick subset (one seed, N = 100)
    "calibrated": _ENGINE + _QUICK_INVARIANTS + [
        "suite.walls",
        "free_speed.mean",
        "bottleneck.js_w0.8_n100",
        "bottleneck.js_w0.9_n100",
        "bottleneck.js_w1.0_n100",
        "bottleneck.js_w1.1_n100",
        "bottleneck.js_w1.2_n100",
        "fd.speed_rho0.5",
        "fd.speed_rho1.0",
        "fd.speed_rho2.0",
        "fd.speed_rho3.0",
    ],
}

# Why the other criteria are report-only (a gated key above wins over a pattern here).
REPORT_ONLY = {
    "rimea11.*": "full run only; the local shortest router weighs distance only (reported for comparison)",
    "rimea14.*": "full run only (the quickest router's route choice by travel time across rooms)",
    "imo08.*": "full run only; with the defaults the counterflow runs jam in the corridor until tmax",
    "bottleneck.*, fd.*, imo04.*, free_speed.mean": "calibration targets: gated for the calibrated set where "
                                                    "listed above, report-only for the defaults",
    "bottleneck.js_non_decreasing (calibrated)": "Js falls slightly with width in the model (slope "
                                                  "-0.18 /(m²·s)) while the data rise (+0.79)",
    "bottleneck.corridor_js": "the corridor-shaped bottleneck carries 13–32 % less than the data "
                              "(calibrated), about 78 % less (defaults)",
    "bottleneck.*_n180, bottleneck.jamb_stalls": "full run only (three seeds, N = 180); the calibrated set "
                                                 "meets them",
    "fd.speed_rho4.0, fd.speed_rho5.0": "beyond the target range: above 3 persons/m² the calibrated set "
                                        "is faster than the reference diagram (+21 %, +139 %)",
    "imo04.mean_flow (calibrated)": "the set matches the measured bottleneck flows (1.8 /s through 1 m), above the "
                                    "IMO bound of 1.33 /s",
}

LIMITS_TEXT = [
    "Known limits of the comparison itself: one random population per configuration and seed "
    "(three seeds for the bottlenecks) instead of the 50 runs the IMO guideline asks for; flows are "
    "measured from the frames (one frame period of uncertainty per passage); the fundamental diagram "
    "comes from the transient of a corridor filled at a fixed density, not from a periodic corridor.",
    "",
]


def is_gated(set_name, key):
    return key in CI_GATED.get(set_name, [])


def broken(summary, sets):
    """The gated criteria of the sets run that failed or were not measured."""
    out = []
    for s in sets:
        for key in CI_GATED.get(s, []):
            e = summary.get(s, {}).get(key)
            if e is None:
                out.append("%s %s: not measured" % (s, key))
            elif e["passed"] is not True:
                out.append("%s %s: %s" % (s, key, e["value"]))
    return out
