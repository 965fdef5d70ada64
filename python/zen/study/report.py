"""Collecting a study: per-run and per-variant tables (CSV), the N(t) band, plots (PNG) and a short
report in Markdown and HTML, all in the study folder's results/."""

import csv
import html
import os
from pathlib import Path

from .errors import StudyError
from .planner import build_plan, planned_fingerprint, read_jobs
from .results import exit_doors, read_run
from .stats import imo_rank, nt_band, summary

RESULTS = "results"


def _fmt(value, digits=1):
    if value is None:
        return ""
    if isinstance(value, float):
        return f"{value:.{digits}f}"
    return str(value)


def _write_csv(path, header, rows):
    tmp = path.with_name(path.name + ".tmp")
    with open(tmp, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(header)
        writer.writerows(rows)
    os.replace(tmp, path)


def gather(study):
    """Reads every run of the plan; a run folder planned from other inputs than the study file
    gives now is an error (its numbers would not belong to this study)."""
    inputs, planned = build_plan(study)
    changed = [p.run.id for p in planned if p.folder.exists() and planned_fingerprint(p.folder) != p.fingerprint]
    if changed:
        raise StudyError(f"runs of {study.output} were planned from other inputs than {study.file} gives now "
                         f"({', '.join(changed[:5])}{' ...' if len(changed) > 5 else ''}): run 'zenstudy plan' first")
    exits = {}
    for variant in study.variants:
        exits[variant.name] = exit_doors(study.output / "inputs" / variant.name / inputs[variant.name]["geometry"][0]) \
            if (study.output / "inputs" / variant.name).is_dir() else {}
    results = [read_run(study.output, p.run.id, p.run.variant, p.run.seed, exits[p.run.variant]) for p in planned]
    return results, exits


def variant_rows(study, results):
    rows = []
    for variant in study.variants:
        runs = [r for r in results if r.variant == variant.name]
        done = [r for r in runs if r.state == "finished"]
        times = summary([r.evac_time for r in done])
        left = [r.not_evacuated for r in done]
        rows.append({
            "variant": variant.name,
            "runs": len(runs),
            "finished": len(done),
            "failed": sum(1 for r in runs if r.state == "failed"),
            "pending": sum(1 for r in runs if r.state == "pending"),
            "evac_min_s": times["min"],
            "evac_mean_s": times["mean"],
            "evac_median_s": times["median"],
            "evac_p95_imo_s": times["p95_imo"],
            "p95_rank": imo_rank(len(done)),
            "evac_max_s": times["max"],
            "not_evacuated_mean": sum(left) / len(left) if left else None,
            "not_evacuated_max": max(left) if left else None,
            "runs_not_fully_evacuated": sum(1 for n in left if n > 0),
        })
    return rows


def exit_rows(study, results, exits):
    rows = []
    for variant in study.variants:
        done = [r for r in results if r.variant == variant.name and r.state == "finished"]
        for label in dict.fromkeys(exits[variant.name].values()):
            counts = [r.exits.get(label, 0) for r in done]
            if counts:
                rows.append((variant.name, label, sum(counts) / len(counts), min(counts), max(counts)))
    return rows


def _plots(study, results, bands, exit_table, folder):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    names = [v.name for v in study.variants]
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    files = {}

    fig, ax = plt.subplots(figsize=(7, 4))
    times = {n: [r.evac_time for r in results if r.variant == n and r.state == "finished"] for n in names}
    everything = [t for ts in times.values() for t in ts]
    if everything:
        low, high = min(everything), max(everything)
        bins = range(low, high + 2, max(1, (high - low + 1) // 30))
        for i, n in enumerate(names):
            if times[n]:
                colour = colours[i % len(colours)]
                ax.hist(times[n], bins=bins, alpha=0.5, color=colour, label=n, edgecolor=colour)
                p95 = summary(times[n])["p95_imo"]
                ax.axvline(p95, color=colour, linestyle="--", linewidth=1.2)
        ax.legend(title="variant (dashed: IMO 95th percentile)", fontsize=8, title_fontsize=8)
    ax.set_xlabel("evacuation time [s]")
    ax.set_ylabel("runs")
    ax.set_title("Evacuation times")
    fig.tight_layout()
    files["hist"] = "evacuation_times.png"
    fig.savefig(folder / files["hist"], dpi=90)
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(7, 4))
    for i, n in enumerate(names):
        rows = bands.get(n)
        if not rows:
            continue
        colour = colours[i % len(colours)]
        t = [row[0] for row in rows]
        ax.fill_between(t, [row[2] for row in rows], [row[3] for row in rows], color=colour, alpha=0.25, linewidth=0)
        ax.plot(t, [row[1] for row in rows], color=colour, label=n)
    ax.set_xlabel("time [s]")
    ax.set_ylabel("pedestrians in the building")
    ax.set_title("N(t): median and 5-95 % range over runs")
    if bands:
        ax.legend(fontsize=8)
    ax.set_ylim(bottom=0)
    fig.tight_layout()
    files["nt"] = "nt_band.png"
    fig.savefig(folder / files["nt"], dpi=90)
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(7, 3.5))
    labels = list(dict.fromkeys(row[1] for row in exit_table))
    width = 0.8 / max(1, len(names))
    for i, n in enumerate(names):
        rows = {row[1]: row for row in exit_table if row[0] == n}
        xs = [j + (i - (len(names) - 1) / 2) * width for j in range(len(labels)) if labels[j] in rows]
        means = [rows[label][2] for label in labels if label in rows]
        errors = [[rows[label][2] - rows[label][3] for label in labels if label in rows],
                  [rows[label][4] - rows[label][2] for label in labels if label in rows]]
        if xs:
            ax.bar(xs, means, width=width, yerr=errors, capsize=3, color=colours[i % len(colours)], label=n)
    ax.set_xticks(range(len(labels)), labels)
    highest = max((row[4] for row in exit_table), default=0)
    ax.set_ylim(0, max(1, highest) * 1.3)
    ax.set_ylabel("pedestrians per run")
    ax.set_title("Exit usage: mean, bars min-max over runs")
    if labels:
        ax.legend(fontsize=8, loc="upper right", ncol=min(4, len(names)))
    fig.tight_layout()
    files["exits"] = "exit_usage.png"
    fig.savefig(folder / files["exits"], dpi=90)
    plt.close(fig)
    return files


VARIANT_COLUMNS = [("variant", "variant"), ("finished", "runs finished"), ("failed", "failed"),
                   ("pending", "pending"), ("evac_min_s", "min [s]"), ("evac_mean_s", "mean [s]"),
                   ("evac_median_s", "median [s]"), ("evac_p95_imo_s", "IMO 95th percentile [s]"),
                   ("evac_max_s", "max [s]"), ("not_evacuated_mean", "not evacuated (mean)"),
                   ("runs_not_fully_evacuated", "runs not fully evacuated")]


def _report_texts(study, results, variants, exit_table, files):
    """The report as (Markdown, HTML)."""
    finished = sum(1 for r in results if r.state == "finished")
    failed = [r for r in results if r.state == "failed"]
    pending = [r for r in results if r.state == "pending"]
    intro = (f"{len(results)} runs: {len(study.variants)} variants x {len(study.seeds)} seeds; "
             f"{finished} finished, {len(failed)} failed, {len(pending)} not run.")
    note = ("The IMO 95th percentile is the evacuation time that at least 95 % of the finished runs of a "
            "variant do not exceed (nearest rank: of n sorted times the one at rank ceil(0.95 n)).")
    overrides = [(v.name, ", ".join(f"{k} = {_describe(val)}" for k, val in v.overrides.items()) or "base scenario")
                 for v in study.variants]

    scenario = os.path.relpath(study.ini, study.file.parent)
    md = [f"# Study {study.name}", ""]
    if study.description:
        md += [study.description, ""]
    md += [f"Study file `{study.file.name}`, scenario `{scenario}`", "", intro, "", "## Variants", "", "| variant | overrides |", "|---|---|"]
    md += [f"| {n} | {o} |" for n, o in overrides]
    md += ["", "## Evacuation times", "", note, "",
           "| " + " | ".join(title for _, title in VARIANT_COLUMNS) + " |",
           "|" + "---|" * len(VARIANT_COLUMNS)]
    md += ["| " + " | ".join(_fmt(row[key]) for key, _ in VARIANT_COLUMNS) + " |" for row in variants]
    md += ["", f"![Evacuation times]({files['hist']})", "", "## Pedestrians in the building", "",
           f"![N(t)]({files['nt']})", "", "## Exit usage", "", "| variant | exit | mean | min | max |", "|---|---|---|---|---|"]
    md += [f"| {v} | {e} | {mean:.1f} | {lo} | {hi} |" for v, e, mean, lo, hi in exit_table]
    md += ["", f"![Exit usage]({files['exits']})", ""]
    if failed:
        md += ["## Failed runs", "", "| run | status | last error |", "|---|---|---|"]
        md += [f"| {r.run} | {r.exit} | {r.error.replace('|', '/')} |" for r in failed]
        md += [""]
    if pending:
        md += ["## Runs not run yet", "", ", ".join(r.run for r in pending), ""]

    e = html.escape
    h = ["<!DOCTYPE html>", "<html><head><meta charset=\"utf-8\">", f"<title>Study {e(study.name)}</title>",
         "<style>body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em}"
         "table{border-collapse:collapse;margin:0.5em 0}td,th{border:1px solid #bbb;padding:2px 8px;text-align:right}"
         "td:first-child,th:first-child{text-align:left;white-space:nowrap}td.text,th.text{text-align:left}"
         "img{max-width:100%}</style></head><body>",
         f"<h1>Study {e(study.name)}</h1>"]
    if study.description:
        h.append(f"<p>{e(study.description)}</p>")
    h += [f"<p>Study file <code>{e(study.file.name)}</code>, scenario <code>{e(scenario)}</code></p>", f"<p>{e(intro)}</p>", "<h2>Variants</h2>",
          "<table><tr><th>variant</th><th class=\"text\">overrides</th></tr>"]
    h += [f"<tr><td>{e(n)}</td><td class=\"text\">{e(o)}</td></tr>" for n, o in overrides]
    h += ["</table>", "<h2>Evacuation times</h2>", f"<p>{e(note)}</p>", "<table><tr>"
          + "".join(f"<th>{e(title)}</th>" for _, title in VARIANT_COLUMNS) + "</tr>"]
    h += ["<tr>" + "".join(f"<td>{e(_fmt(row[key]))}</td>" for key, _ in VARIANT_COLUMNS) + "</tr>" for row in variants]
    h += ["</table>", f"<img src=\"{files['hist']}\" alt=\"Evacuation times\">", "<h2>Pedestrians in the building</h2>",
          f"<img src=\"{files['nt']}\" alt=\"N(t)\">", "<h2>Exit usage</h2>",
          "<table><tr><th>variant</th><th>exit</th><th>mean</th><th>min</th><th>max</th></tr>"]
    h += [f"<tr><td>{e(v)}</td><td>{e(x)}</td><td>{mean:.1f}</td><td>{lo}</td><td>{hi}</td></tr>"
          for v, x, mean, lo, hi in exit_table]
    h += ["</table>", f"<img src=\"{files['exits']}\" alt=\"Exit usage\">"]
    if failed:
        h += ["<h2>Failed runs</h2>", "<table><tr><th>run</th><th>status</th><th class=\"text\">last error</th></tr>"]
        h += [f"<tr><td>{e(r.run)}</td><td>{r.exit}</td><td class=\"text\">{e(r.error)}</td></tr>" for r in failed]
        h += ["</table>"]
    if pending:
        h += ["<h2>Runs not run yet</h2>", f"<p>{e(', '.join(r.run for r in pending))}</p>"]
    h += ["</body></html>", ""]
    return "\n".join(md), "\n".join(h)


def _describe(value):
    if isinstance(value, Path):
        return value.name
    if isinstance(value, dict):
        return "{" + ", ".join(f"{k} = {_describe(v)}" for k, v in value.items()) + "}"
    return str(value)


def collect(study):
    """Writes results/ and returns (per-variant rows, failed runs, pending runs)."""
    read_jobs(study.output)  # a study that was never planned has nothing to collect
    results, exits = gather(study)
    folder = study.output / RESULTS
    folder.mkdir(parents=True, exist_ok=True)

    labels = list(dict.fromkeys(label for v in study.variants for label in exits[v.name].values()))
    _write_csv(folder / "runs.csv",
               ["run", "variant", "seed", "state", "exit_status", "evac_time_s", "not_evacuated", "pedestrians",
                "exec_time_s"] + [f"exit {label}" for label in labels] + ["error"],
               [[r.run, r.variant, r.seed, r.state, _fmt(r.exit), _fmt(r.evac_time), _fmt(r.not_evacuated),
                 _fmt(r.pedestrians), _fmt(r.exec_time, 2)]
                + [_fmt(r.exits.get(label)) if r.state == "finished" else "" for label in labels] + [r.error]
                for r in results])

    variants = variant_rows(study, results)
    keys = list(variants[0])
    _write_csv(folder / "variants.csv", keys, [[_fmt(row[k], 3) for k in keys] for row in variants])

    exit_table = exit_rows(study, results, exits)
    _write_csv(folder / "exits.csv", ["variant", "exit", "mean", "min", "max"],
               [[v, e, f"{mean:.3f}", lo, hi] for v, e, mean, lo, hi in exit_table])

    bands = {}
    for v in study.variants:
        series = [(r.nt_times, r.nt_counts, r.end_time, r.not_evacuated) for r in results if r.variant == v.name and r.state == "finished"]
        if series:
            bands[v.name] = nt_band(series)
    _write_csv(folder / "nt_band.csv", ["variant", "time_s", "median", "p05", "p95"],
               [[n, t, _fmt(m, 2), _fmt(lo, 2), _fmt(hi, 2)] for n, rows in bands.items() for t, m, lo, hi in rows])

    files = _plots(study, results, bands, exit_table, folder)
    md, page = _report_texts(study, results, variants, exit_table, files)
    (folder / "report.md").write_text(md)
    (folder / "report.html").write_text(page)
    return variants, [r for r in results if r.state == "failed"], [r for r in results if r.state == "pending"]
