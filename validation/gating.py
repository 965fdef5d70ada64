"""Which criteria the CI quick subset gates on, per parameter set: the one place to tighten.

Gated are the criteria today's engine meets and that do not depend on open mends of the engine.
Report-only (measured and printed, never failing CI) are those that wait for a mend or that measure
calibration; once the mend has landed, move its keys into CI_GATED.
"""

CI_GATED = {
    "defaults": [
        "rimea01.travel_time",
        "imo01.travel_time",
        "rimea06.all_arrive",
        "rimea07.speeds_in_range",
        "rimea07.group_means",
        "rimea10.assigned_exit",
        "rimea10.invariants.aborts",
        "rimea07.invariants.aborts",
        "rimea01.invariants",
        "imo01.invariants",
        "rimea06.invariants.aborts",
        "rimea12.flow_rises_with_width",
    ],
    "calibrated": [
        "rimea01.travel_time",
        "imo01.travel_time",
        "rimea06.all_arrive",
        "rimea07.speeds_in_range",
        "rimea07.group_means",
        "rimea10.assigned_exit",
        "rimea10.invariants.aborts",
        "rimea07.invariants.aborts",
        "rimea01.invariants",
        "imo01.invariants",
        "rimea06.invariants.aborts",
        "rimea12.flow_rises_with_width",
        "free_speed.mean",
    ],
}

# Why the other criteria are report-only (a gated key above wins over a pattern here).
REPORT_ONLY = {
    "suite.walls, *.invariants": "agents crossing walls, closed doors being passable and aborts in dense "
                                 "runs are being mended on another branch",
    "rimea09.*": "one passage through a closed exit with the defaults (closed doors); full run only",
    "rimea11.*, rimea14.*": "exit and route choice need the quickest router (-R 3)",
    "imo08.*": "counterflow runs abort (coinciding ellipse centres, no visible destination) and lose people "
               "through walls",
    "bottleneck.*, fd.*, imo04.*, free_speed.mean (defaults)": "calibration targets, not engine correctness",
    "rimea13.*": "stairs do not slow people: the stair tests do not apply",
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
