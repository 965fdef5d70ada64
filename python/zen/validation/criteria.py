"""Criteria shared by several cases of the validation suite."""
from ..analysis import bodies

MAX_OVERLAP_P99 = 0.05      # m: real bodies are compressible by a few centimetres at most
MAX_WALL_P95 = 0.02         # m


def body_rows(key, measured, where, walls=True):
    """The body criteria over the pooled body measures (zen.analysis.bodies.body_measures) of a case's
    runs: the overlap depth p99 of the overlapping pair-frames at most 5 cm and, with walls, the depth
    walls cut into the bodies next to them (within 0.25 m) p95 at most 2 cm. where names the measured
    part in the criterion and the calibration table. Each row carries its score (p99 / 5 cm, p95 / 2 cm)."""
    s = bodies.summary([m for m in measured if m])
    rows = []
    if s is None:
        rows.append({"key": key + ".overlap_p99", "criterion": "ellipse overlap depth p99 ≤ 5 cm (%s)" % where,
                     "value": "not measured", "passed": False, "group": "bodies", "score": None})
        if walls:
            rows.append({"key": key + ".walls_p95", "criterion": "walls cut into bodies next to them: p95 ≤ 2 cm (%s)"
                         % where, "value": "not measured", "passed": False, "group": "bodies", "score": None})
        return rows
    o, b = s["overlap"], s["beyond"]
    rows.append({"key": key + ".overlap_p99",
                 "criterion": "ellipse overlap depth p99 ≤ %.0f cm (overlapping pair-frames, %s)" % (100 * MAX_OVERLAP_P99, where),
                 "value": "%.2f pairs per person-frame; depth p50/p95/p99/max %.1f/%.1f/%.1f/%.1f cm" % (
                     s["pairs_per_person_frame"], 100 * o["p50"], 100 * o["p95"], 100 * o["p99"], 100 * o["max"]),
                 "passed": o["p99"] <= MAX_OVERLAP_P99, "group": "bodies", "score": o["p99"] / MAX_OVERLAP_P99,
                 "table": [{"order": 60, "row": "overlap depth p99 (%s)" % where, "data": "at most 5 cm",
                            "cell": "%.1f cm (%.2f pairs per person-frame)" % (100 * o["p99"], s["pairs_per_person_frame"])}]})
    if walls:
        rows.append({"key": key + ".walls_p95",
                     "criterion": "walls cut into bodies next to them (within 0.25 m): p95 ≤ %.0f cm (%s)" % (
                         100 * MAX_WALL_P95, where),
                     "value": "%.0f %% of %d person-frames > 1 mm; p95/p99/max %.1f/%.1f/%.1f cm" % (
                         100 * s["beyond_share"], s["near_wall"], 100 * b["p95"], 100 * b["p99"], 100 * b["max"]),
                     "passed": b["p95"] <= MAX_WALL_P95, "group": "bodies", "score": b["p95"] / MAX_WALL_P95,
                     "table": [{"order": 70, "row": "walls cut into bodies next to them, p95 (%s)" % where,
                                "data": "at most 2 cm",
                                "cell": "%.1f cm (%.0f %% of them)" % (100 * b["p95"], 100 * s["beyond_share"])}]})
    return rows
