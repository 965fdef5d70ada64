"""Which criteria the CI quick subset gates on, per parameter set: the one place to tighten.

Gated are the criteria today's engine meets that do not depend on calibration, for both sets, and for
the recommended set (calibrated) also the sound calibration targets it meets in the quick subset: the
bottleneck where people keep walking, the steady fundamental diagram, single file and the bodies.
Report-only (measured and printed, never failing CI) are those the engine or the set still misses,
those of the full run only, the reported extras and the calibration targets of the defaults;
REPORT_ONLY says why.
"""

# The invariants of every case of the quick subset: inside the walls (≤ 1 cm), nobody lost through a wall,
# no closed-door passage, nobody removed for speed or otherwise, no aborted run.
_QUICK_INVARIANTS = ["%s.invariants" % c for c in
                     ("rimea01", "imo01", "free_speed", "rimea06", "rimea07", "rimea09", "rimea10",
                      "rimea13", "imo04")]
# ... and of the sound cases, which the quick subset runs for the recommended set only
_SOUND_INVARIANTS = ["walkon.invariants", "fds.invariants", "sfile.invariants"]

# Criteria that do not depend on calibration: RiMEA 1, 6, 7, 9 (8/9), 10 and 13.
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
    "rimea13.stair_speed",
    "rimea13.jam",
]

CI_GATED = {
    "defaults": _ENGINE + _QUICK_INVARIANTS + ["suite.walls"],
    # and the sound targets the recommended set meets in the quick subset (one seed, N = 100)
    # (RiMEA 13's jam criterion is not met by the recommended set: see REPORT_ONLY)
    "calibrated": [k for k in _ENGINE if k != "rimea13.jam"] + _QUICK_INVARIANTS + _SOUND_INVARIANTS + [
        "suite.walls",
        "rimea12.flow_rises_with_width",
        "free_speed.mean",
        "walkon.door_js_w0.8_n100",
        "walkon.door_js_w1.2_n100",
        "walkon.door_js_slope",
        "walkon.corridor_js_slope",
        "walkon.overlap_p99",
        "walkon.walls_p95",
        "fds.speed_rho3.0",
        "fds.overlap_p99",
        "sfile.overlap_p99",
        "sfile.walls_p95",
        "sfile.speed_lambda1.0",
        "sfile.speed_lambda2.0",
    ],
}

# Why the other criteria are report-only (a gated key above wins over a pattern here).
REPORT_ONLY = {
    "rimea11.*": "full run only; the local shortest router weighs distance only (reported for comparison)",
    "rimea14.*": "full run only (the quickest router's route choice by travel time across rooms)",
    "imo08.*": "full run only; with the defaults the counterflow runs jam in the corridor until tmax",
    "walkon.*, fds.*, sfile.*, rimea12.* (defaults)": "the quick subset runs the sound cases for the "
                                                      "recommended set only (run time); the full run measures both",
    "walkon.*, fds.*, sfile.* (calibrated) not listed above": "missed by the recommended set: the report's "
                                                              "Limits section lists each with its value",
    "walkon.*_n180, walkon.* at 0.9–1.1 m, fds.speed_rho0.5, 1.5, 2.0, 4.0, 5.0, sfile.speed_lambda0.5, 1.5":
        "full run only (three seeds, N = 180, every width and density)",
    "fds.peak_flow": "needs at least four stationary densities: full run only",
    "fds.speed_rho1.0 (calibrated)": "met in the quick subset at the edge of the band (+15 %), missed in the full "
                                     "run (+17 %)",
    "rimea13.jam (calibrated)": "with stepping aside the crowd spreads along the front of the stair instead of "
                                "queueing in line: the density before it is 1.12 times that before a stair that "
                                "does not slow (threshold 1.15), while the flow on the stair is the stair's "
                                "(0.85 times)",
    "fds.speed_rho5.0": "beyond the target range (0.5–4 persons/m²)",
    "bottleneck.*, fd.*": "reported extras, full run only: the door as the exit line (people deleted on "
                          "passing) and the fundamental diagram on a transient, the biased measures the "
                          "sound cases replace",
    "imo04.mean_flow (calibrated)": "the exit of IMO 4 is the door itself: people are taken out on passing, and "
                                    "the collision-free speed model, whose speed follows the gap to the person "
                                    "ahead, then carries far more than 1.33 /s (the walk-on bottleneck measures "
                                    "the flow where people keep walking)",
}

LIMITS_TEXT = [
    "Known limits of the comparison itself: one random population per configuration and seed "
    "(three seeds for the bottlenecks) instead of the 50 runs the IMO guideline asks for; the steady "
    "fundamental diagram and single file come from one long crowd each (a window checked for "
    "stationarity), not from a periodic corridor; overlap depths and wall reach are read from the "
    "trajectory file (positions and axes rounded to 0.1 mm).",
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
