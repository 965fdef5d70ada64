"""The verification report: summary table, one section per case with its plots, and the limits."""
import os
import time

import matplotlib

matplotlib.use("Agg")

from . import gating  # noqa: E402

MAX_OUTSIDE_M = 0.01   # an agent's centre may lie at most 1 cm beyond a wall line


class Plots:
    """Where a case puts its plots: <report>/plots/<set>/<case>_<name>.png; rel() gives the report link."""

    def __init__(self, out, set_name, cid):
        self.out, self.set_name, self.cid = out, set_name, cid
        os.makedirs(os.path.join(out, "plots", set_name), exist_ok=True)

    def path(self, name):
        return os.path.join(self.out, "plots", self.set_name, "%s_%s.png" % (self.cid, name))

    def rel(self, name):
        return "plots/%s/%s_%s.png" % (self.set_name, self.cid, name)

    def save(self, fig, name):
        fig.tight_layout()
        fig.savefig(self.path(name), dpi=80)
        import matplotlib.pyplot as plt
        plt.close(fig)
        return self.rel(name)


def invariants(cid, case_results):
    """The invariants every case is checked for, over all its runs. Removals come from the log's removal
    lines (reason "faster than ..." = speed-removed, "pushed out of its room" = lost through a wall) and its
    summary line "Pedestrians removed [n]"; parts: outside (walls, nobody lost), closed_doors, speed
    (nobody removed for speed), aborts (no aborted run)."""
    aborted, outside, outside_n, closed, removed, lost, broken = [], 0.0, 0, 0, 0, 0, []
    other = 0   # removed for another reason (no route), counted by the log's summary line
    deepest_run = None
    checked = 0
    for name, (_run, res) in sorted(case_results.items()):
        checked += 1
        log = res["log"]
        s = res["summary"]
        if res.get("exception"):
            broken.append("%s: %s" % (name, res["exception"]))
        if res["status"] != 0:
            aborted.append("%s (status %s%s)" % (name, res["status"],
                                                 ": " + log.errors[0] if log.errors else ""))
        if s.get("outside_deepest_m", 0.0) > outside:
            outside, deepest_run = s["outside_deepest_m"], name
        outside_n += s.get("outside_agents_1cm", 0)
        closed += s.get("closed_door_passages", 0)
        removed += log.speed_removals
        lost += log.left_room
        other += max(log.removed, sum(log.removals.values()) + log.deleted) - log.speed_removals - log.left_room
    value = ("outside %.3f m (%d > 1 cm), %d closed-door, %d speed-removed, %d lost, %d otherwise removed, "
             "%d/%d aborted" % (outside, outside_n, closed, removed, lost, other, len(aborted), checked))
    details = aborted + broken
    if outside > MAX_OUTSIDE_M:
        value += "; deepest in run %s" % deepest_run
    return {
        "key": cid + ".invariants",
        "criterion": "invariants: inside the walls (≤ 1 cm) in every frame, no closed-door passage, "
                     "nobody removed or lost, no abort",
        "value": value + ("; " + "; ".join(details[:3]) if details else ""),
        "passed": outside <= MAX_OUTSIDE_M and closed == 0 and removed == 0 and lost == 0 and other == 0
                  and not details,
        "parts": {"outside": outside <= MAX_OUTSIDE_M and lost == 0, "closed_doors": closed == 0,
                  "speed": removed == 0, "aborts": not aborted and not broken},
    }


def suite_walls(all_results):
    """Over every run of every case: nobody beyond a wall by more than 1 cm, nobody lost through one."""
    deepest, agents, lost = 0.0, 0, 0
    for _key, (_run, res) in all_results.items():
        deepest = max(deepest, res["summary"].get("outside_deepest_m", 0.0))
        agents += res["summary"].get("outside_agents_1cm", 0)
        lost += res["log"].left_room
    return {"key": "suite.walls", "criterion": "no agent beyond a wall by more than 1 cm in any frame of any case, "
            "nobody lost through a wall",
            "value": "deepest %.3f m, %d agents > 1 cm, %d lost, over %d runs" % (deepest, agents, lost, len(all_results)),
            "passed": deepest <= MAX_OUTSIDE_M and lost == 0}


def _mark(passed):
    return {True: "PASS", False: "FAIL", None: "n/a"}[passed]


def write(out, sets, cases, rows, runs, results, elapsed, quick, commit="unknown"):
    """Writes report.md and returns the summary {set: {key: {value, passed}}}; commit names the
    source tree measured."""
    summary = {s: {} for s in sets}
    for (s, _cid), crit in rows.items():
        for c in crit:
            summary[s][c["key"]] = {"criterion": c["criterion"], "value": c["value"], "passed": c["passed"]}
            for part, ok in c.get("parts", {}).items():
                summary[s]["%s.%s" % (c["key"], part)] = {"criterion": part, "value": "", "passed": ok}
    lines = ["# ZEN verification report", ""]
    lines.append("Generated %s by `zenvalidate`%s: %d runs in %.0f s wall time. "
                 "Parameter sets: %s (see the README's Validation section)."
                 % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), " --quick" if quick else "",
                    len(runs), elapsed, ", ".join("`validation/%s.xml`" % s for s in sets)))
    lines += ["", "Measured commit: `%s`." % commit]
    lines += ["", "CI gate: criteria marked ● are checked by the quick subset in CI "
              "(list in `python/zen/validation/gating.py`); the others are reported only.", ""]
    lines.append("## Summary")
    lines.append("")
    head = "| criterion | " + " | ".join("%s value | %s" % (s, s) for s in sets) + " |"
    lines.append(head)
    lines.append("|---|" + "---|---|" * len(sets))
    keys = []
    for cid in [None] + list(cases):
        for s in sets:
            for c in rows.get((s, cid), []):
                if c["key"] not in keys:
                    keys.append(c["key"])
    for key in keys:
        crit = next(summary[s][key]["criterion"] for s in sets if key in summary[s])
        cells = []
        for s in sets:
            e = summary[s].get(key)
            if e is None:
                cells.append(" | ")
                continue
            gate = " ●" if gating.is_gated(s, key) else ""
            cells.append("%s | %s%s" % (e["value"], _mark(e["passed"]), gate))
        lines.append("| `%s` %s | %s |" % (key, crit, " | ".join(cells)))
    lines.append("")
    for cid, case in cases.items():
        lines.append("## %s (`python/zen/validation/cases/%s.py`)" % (case.TITLE, cid))
        lines.append("")
        lines.append((case.__doc__ or "").strip())
        lines.append("")
        for s in sets:
            lines.append("**%s**" % s)
            lines.append("")
            for c in rows.get((s, cid), []):
                lines.append("- %s: %s — **%s**" % (c["criterion"], c["value"], _mark(c["passed"])))
            for c in rows.get((s, cid), []):
                for plot in c.get("plots", []):
                    lines.append("")
                    lines.append("![%s](%s)" % (c["key"], plot))
            lines.append("")
            slow = sorted(((results[k]["seconds"], k[2]) for k in results if k[0] == s and k[1] == cid), reverse=True)
            if slow:
                lines.append("Runs: %d (longest %.1f s wall time); inputs and logs in `runs/%s/%s/`."
                             % (len(slow), slow[0][0], s, cid))
                lines.append("")
    lines += ["## CI gate", "", "Gated by `zenvalidate --quick --gate` (the CTest test "
              "`validation_quick`), from `python/zen/validation/gating.py`:", ""]
    for s in sets:
        lines.append("- %s: %s" % (s, ", ".join("`%s`" % k for k in gating.CI_GATED.get(s, []))))
    lines += ["", "Report-only:", ""]
    lines += ["- %s: %s" % (k, why) for k, why in gating.REPORT_ONLY.items()]
    lines.append("")
    lines += report_limits(summary, sets)
    with open(os.path.join(out, "report.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return summary


def report_limits(summary, sets):
    """The section on where the model misses the data, from the measured values."""
    lines = ["## Limits: where the model misses the data", ""]
    found = False
    for s in sets:
        misses = [(k, e) for k, e in summary[s].items() if e["passed"] is False and e["criterion"]
                  and not k.endswith((".outside", ".closed_doors", ".speed", ".aborts"))]
        if misses:
            found = True
            lines.append("**%s**: %d criteria missed:" % (s, len(misses)))
            lines.append("")
            for k, e in misses:
                lines.append("- `%s` %s: measured %s" % (k, e["criterion"], e["value"]))
            lines.append("")
    if not found:
        lines.append("No criterion missed.")
        lines.append("")
    lines += gating.LIMITS_TEXT
    return lines
