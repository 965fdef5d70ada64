"""Collecting a study: per-run and per-variant tables (CSV), the N(t) band, plots (PNG) and a short
report in Markdown and HTML, all in the study folder's results/."""

import csv
import html
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import numpy as np

from .errors import StudyError
from .planner import build_plan, planned_fingerprint, read_jobs
from .results import exit_doors, read_run
from ..analysis import maps
from . import provenance
from .crowding import FLOW_BIN, VariantTrajectories, configured_speed, pre_movement
from .stats import imo_rank, nt_band, percentile_ci, running_percentile, runs_for_upper_bound, summary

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
    crowds = {}
    for variant in study.variants:
        geometry = study.output / "inputs" / variant.name / inputs[variant.name]["geometry"][0]
        exits[variant.name] = exit_doors(geometry) if geometry.is_file() else {}
        if geometry.is_file():
            crowds[variant.name] = VariantTrajectories(geometry)

    def visit(result, traj):
        if result.variant in crowds:
            crowds[result.variant].add(result, traj)

    results = [read_run(study.output, p.run.id, p.run.variant, p.run.seed, exits[p.run.variant], visit)
               for p in planned]
    return results, exits, crowds


def variant_rows(study, results):
    rows = []
    for variant in study.variants:
        runs = [r for r in results if r.variant == variant.name]
        done = [r for r in runs if r.state == "finished"]
        evac = [r.evac_precise for r in done]
        times = summary(evac)
        low, high, coverage, ranks = percentile_ci(evac)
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
            "p95_ci_low_s": low,
            "p95_ci_high_s": high,
            "p95_ci_coverage": coverage,
            "p95_ci_ranks": "%s-%s" % (ranks[0] if ranks[0] else "-", ranks[1] if ranks[1] else "open"),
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
    times = {n: [r.evac_precise for r in results if r.variant == n and r.state == "finished"] for n in names}
    everything = [t for ts in times.values() for t in ts]
    if everything:
        low, high = min(everything), max(everything)
        bins = np.linspace(low, high + 1e-6, max(2, min(31, len(everything) // 2 + 2)))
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
        ordered = [r.evac_precise for r in sorted(results, key=lambda r: r.seed)
                   if r.variant == n and r.state == "finished"]
        if ordered:
            ax.plot(range(1, len(ordered) + 1), running_percentile(ordered), marker=".", color=colours[i % len(colours)],
                    label=n)
    ax.axvline(50, color="#888", linestyle=":", linewidth=1)
    ax.text(50, ax.get_ylim()[0], " 50 runs (IMO)", fontsize=7, color="#666", va="bottom")
    ax.set_xlabel("runs (in seed order)")
    ax.set_ylabel("IMO 95th percentile so far [s]")
    ax.set_title("Convergence of the 95th percentile")
    ax.grid(alpha=0.3)
    if everything:
        ax.legend(fontsize=8)
    fig.tight_layout()
    files["convergence"] = "convergence.png"
    fig.savefig(folder / files["convergence"], dpi=90)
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

    if not exit_table:
        return files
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
                   ("p95_ci", "95 % confidence interval [s]"),
                   ("evac_max_s", "max [s]"), ("not_evacuated_mean", "not evacuated (mean)"),
                   ("runs_not_fully_evacuated", "runs not fully evacuated")]

IMO_RUNS = 50           # runs per case the IMO guideline (MSC.1/Circ.1533) asks for
IMO_POPULATIONS = 10    # different populations (here: seeds) at the least


def _ci_text(row):
    low, high = row["p95_ci_low_s"], row["p95_ci_high_s"]
    if low is None:
        return "too few runs"
    if high is None:
        return f"{low:.1f} to open (above the largest run)"
    return f"{low:.1f} to {high:.1f}"


def _crowd_plots(study, crowds, folder):
    """Plan figures (one per different geometry), population, crowding maps and door flows."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    files = {}
    plans = {}
    for variant in study.variants:
        crowd = crowds.get(variant.name)
        if crowd is None:
            continue
        geometry = study.output / "inputs" / variant.name / "geometry.xml"
        digest = provenance.sha256(geometry)
        if digest not in plans:
            name = f"plan_{variant.name}.png"
            fig, ax = plt.subplots(figsize=(7, 4.5))
            maps.draw_plan(ax, crowd.geo, label_exits=True, label_rooms=True)
            ax.set_title(f"Plan ({geometry.name} of variant {variant.name}); exits in red with their width", fontsize=9)
            fig.tight_layout()
            fig.savefig(folder / name, dpi=80)
            plt.close(fig)
            plans[digest] = (name, [])
        plans[digest][1].append(variant.name)
        if crowd.density is not None:
            name = f"crowding_{variant.name}.png"
            maps.plot_maps(folder / name, crowd.geo, crowd.grid, crowd.density,
                           f"Variant {variant.name}: highest over {len(crowd.passages)} runs", crowd.window)
            files[f"crowding:{variant.name}"] = name
        starts, flows = crowd.flows()
        if starts is not None and flows.any():
            name = f"door_flows_{variant.name}.png"
            fig, ax = plt.subplots(figsize=(7, 3.5))
            for i, door in enumerate(crowd.doors):
                if flows[:, i].any():
                    ax.step(starts + FLOW_BIN, flows[:, i], where="pre",
                            label=door.caption + (" (exit)" if door.is_exit else ""))
            ax.set_xlabel("time [s]")
            ax.set_ylabel("flow [persons/s]")
            ax.set_title(f"Door flows of variant {variant.name}: mean over the runs, {FLOW_BIN:g} s bins", fontsize=9)
            ax.set_ylim(bottom=0)
            ax.grid(alpha=0.3)
            ax.legend(fontsize=7)
            fig.tight_layout()
            fig.savefig(folder / name, dpi=80)
            plt.close(fig)
            files[f"flows:{variant.name}"] = name
        if crowd.desired is not None and len(crowd.desired):
            name = f"population_{variant.name}.png"
            mu, sigma = configured_speed(study.output / "runs" / variant.name / f"seed-{study.seeds[0]}" / "ini.xml")
            fig, ax = plt.subplots(figsize=(6, 3))
            ax.hist(crowd.desired, bins=15, color="#6a8caf", edgecolor="#36526e", density=True,
                    label=f"estimated, {len(crowd.desired)} of {crowd.pedestrians}")
            if sigma > 0:
                # zensim draws the desired speed uniformly from mu - sigma to mu + sigma.
                ax.plot([mu - sigma, mu - sigma, mu + sigma, mu + sigma], [0, 1 / (2 * sigma), 1 / (2 * sigma), 0],
                        color="#d62728", label=f"configured: uniform {mu - sigma:g}-{mu + sigma:g} m/s")
            ax.set_xlabel("desired speed [m/s]")
            ax.set_ylabel("density [1/(m/s)]")
            ax.set_title(f"Desired speeds of variant {variant.name} (first run)", fontsize=9)
            ax.legend(fontsize=7)
            fig.tight_layout()
            fig.savefig(folder / name, dpi=80)
            plt.close(fig)
            files[f"population:{variant.name}"] = name
    files["plans"] = list(plans.values())
    return files


def _zensim_of(study, results):
    """The simulator the runs used (their status records), else the one zenstudy would use."""
    from .tasks import read_status
    for r in results:
        if r.state == "finished":
            status = read_status(study.output / "runs" / r.run) or {}
            if status.get("zensim"):
                return status["zensim"]
    from .. import runner
    try:
        return str(runner.find_zensim(None))
    except runner.ZensimNotFound:
        return "zensim"


def _context(study, results, crowds):
    """Provenance, parameter sets and populations of the report."""
    inputs = [("study file", study.file), ("base scenario ini", study.ini)]
    for variant in study.variants:
        folder = study.output / "inputs" / variant.name
        for path in sorted(folder.glob("*.xml")) if folder.is_dir() else []:
            inputs.append((f"variant {variant.name}", path))
    rows, hashes, commit = provenance.header(study, _zensim_of(study, results), inputs)
    sets, populations = {}, {}
    for variant in study.variants:
        ini = study.output / "runs" / variant.name / f"seed-{study.seeds[0]}" / "ini.xml"
        sets[variant.name] = provenance.parameter_set(ini) if ini.is_file() else None
        crowd = crowds.get(variant.name)
        populations[variant.name] = {
            "count": crowd.pedestrians if crowd else None,
            "speed": configured_speed(ini),
            "pre": pre_movement(study.output / "inputs" / variant.name / "persons.xml"),
        }
    return {"rows": rows, "hashes": hashes, "commit": commit, "sets": sets, "populations": populations}


def _report_texts(study, results, variants, exit_table, files, context):
    """The report as (Markdown, HTML)."""
    e = html.escape
    md, h = [], []

    def both(markdown, markup):
        md.append(markdown)
        h.append(markup)

    def heading(text):
        both(f"\n## {text}\n", f"<h2>{e(text)}</h2>")

    def para(text):
        both(text + "\n", f"<p>{e(text)}</p>")

    def table(header, rows, cls=""):
        md.append("| " + " | ".join(header) + " |")
        md.append("|" + "---|" * len(header))
        md.extend("| " + " | ".join(str(c).replace("|", "/") for c in row) + " |" for row in rows)
        md.append("")
        h.append(f"<table{cls}><tr>" + "".join(f"<th>{e(str(c))}</th>" for c in header) + "</tr>")
        h.extend("<tr>" + "".join(f"<td>{e(str(c))}</td>" for c in row) + "</tr>" for row in rows)
        h.append("</table>")

    def image(name, alt):
        both(f"![{alt}]({name})\n", f"<img src=\"{e(name)}\" alt=\"{e(alt)}\">")

    def warning(text):
        both(f"> **WARNING:** {text}\n", f"<div class=\"warning\"><b>WARNING:</b> {e(text)}</div>")

    finished = sum(1 for r in results if r.state == "finished")
    failed = [r for r in results if r.state == "failed"]
    pending = [r for r in results if r.state == "pending"]
    scenario = os.path.relpath(study.ini, study.file.parent)

    h += ["<!DOCTYPE html>", "<html><head><meta charset=\"utf-8\">", f"<title>Study {e(study.name)}</title>",
          "<style>body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em}"
          "table{border-collapse:collapse;margin:0.5em 0}td,th{border:1px solid #bbb;padding:2px 8px;text-align:right}"
          "td:first-child,th:first-child{text-align:left;white-space:nowrap}table.text td,table.text th{text-align:left}"
          "td{overflow-wrap:anywhere}code{font-family:monospace;font-size:90%}.warning{border:2px solid #c60;background:#fff3e0;"
          "padding:6px 10px;margin:0.8em 0}img{max-width:100%}@media print{body{font-size:9pt;max-width:none}img{max-width:80%;max-height:9cm}h2{break-after:avoid}td,th{padding:1px 4px}}"
          "</style></head><body>"]
    both(f"# Study {study.name}\n", f"<h1>Study {e(study.name)}</h1>")
    if study.description:
        para(study.description)
    para(f"Study file {study.file.name}, scenario {scenario}. {len(results)} runs: {len(study.variants)} variants x "
         f"{len(study.seeds)} seeds; {finished} finished, {len(failed)} failed, {len(pending)} not run.")

    heading("Software, date and inputs")
    table(["item", "value"], context["rows"], " class=\"text\"")
    para("SHA-256 of every input file:")
    table(["input", "file", "SHA-256"], context["hashes"], " class=\"text\"")

    heading("Model and parameter set")
    rows = []
    recommended = False
    for v in study.variants:
        ps = context["sets"].get(v.name)
        overrides = ", ".join(f"{k} = {_describe(val)}" for k, val in v.overrides.items()) or "base scenario"
        rows.append((v.name, ps.model if ps else "-", ps.describe() if ps else "-", overrides))
        recommended |= bool(ps and ps.name == "recommended")
    table(["variant", "model", "parameter set", "overrides"], rows, " class=\"text\"")
    para("Parameter sets by name: 'recommended' is the calibrated set validation/calibrated.xml; 'built-in defaults' "
         "are zensim's own values; 'custom' lists every value that differs from the built-in defaults.")
    if recommended:
        where = provenance.VALIDATION_REPORT
        para("Validation of the recommended set: its deviations from the measured data (door bottleneck flows, the "
             "fundamental diagram, free speed, guideline cases) are in the validation report "
             + (f"{where} (SHA-256 {provenance.sha256(where)})" if where.is_file() else
                "written by build/zenvalidate (validation-report/report.md; the README's section 'Recommended "
                "configuration' summarises it)") + ".")

    heading("Plan")
    for name, names in files.get("plans", []):
        para("Variants " + ", ".join(names) + ":")
        image(name, "Plan")

    heading("Population")
    rows = []
    for v in study.variants:
        pop = context["populations"][v.name]
        mu, sigma = pop["speed"]
        rows.append((v.name, pop["count"] if pop["count"] is not None else "-",
                     f"uniform from {mu - sigma:g} to {mu + sigma:g} m/s (v0 mu {mu:g}, sigma {sigma:g})",
                     "; ".join(f"{w}: {d}" for w, d in pop["pre"]) or "none given (0 s)"))
    table(["variant", "pedestrians", "desired speed", "pre-movement time"], rows, " class=\"text\"")
    para("Desired speeds of the first run, estimated per pedestrian from its walking speed and the speed fraction "
         "the trajectory records (ellipseColor = 255 x speed / desired speed), over the frames in which it walks at "
         "half its desired speed or more; the line is the configured distribution (zensim draws each desired speed "
         "uniformly from mu - sigma to mu + sigma of the v0 element).")
    for v in study.variants:
        if f"population:{v.name}" in files:
            image(files[f"population:{v.name}"], f"Desired speeds {v.name}")

    heading("Evacuation times")
    few = [row for row in variants if row["finished"] < IMO_RUNS or row["finished"] < IMO_POPULATIONS]
    for row in few:
        warning(f"variant {row['variant']}: {row['finished']} runs (each with its own population: "
                f"{row['finished']} populations); the IMO guideline (MSC.1/Circ.1533) asks for at least {IMO_RUNS} runs "
                f"and at least {IMO_POPULATIONS} different populations. The 95th percentile is not yet reliable.")
    para("Evacuation time of a run: the end of its last time step (the time of the last 't=' line of the log plus "
         "one step), not the whole seconds of the log's summary line. The IMO 95th percentile is the time that at "
         "least 95 % of the finished runs of a variant do not exceed (nearest rank: of n sorted times the one at "
         "rank ceil(0.95 n)).")
    para("Confidence interval (95 %, order-statistic, distribution-free): the number of runs at or below the true "
         "95th percentile is binomial(n, 0.95), so the k-th and m-th smallest times enclose it with probability "
         "P(k <= B < m); the table gives the shortest such pair. With fewer than "
         f"{runs_for_upper_bound()} runs no run bounds it from above, so the interval is open upwards (its lower "
         "end is then the highest order statistic that still bounds it from below with 95 %).")
    shown = [dict(row, p95_ci=_ci_text(row)) for row in variants]
    table([title for _, title in VARIANT_COLUMNS], [[_fmt(row[key], 2) if key.endswith("_s") else _fmt(row[key])
                                                    for key, _ in VARIANT_COLUMNS] for row in shown])
    image(files["convergence"], "Convergence of the 95th percentile")
    image(files["hist"], "Evacuation times")

    heading("RSET and safety margin")
    has_pre = any(context["populations"][v.name]["pre"] for v in study.variants)
    para("RSET = pre-movement time + travel time. Pedestrians wait out their pre-movement time in the runs "
         "before they walk, so a run's evacuation time is its RSET; the table takes the IMO 95th percentile and the "
         "upper end of its confidence interval." if has_pre else
         "RSET = pre-movement time + travel time. The persons file gives no pre-movement time, so these times are "
         "travel times only: add the pre-movement time of the occupancy before comparing with an ASET.")
    rows = []
    for v, row in zip(study.variants, variants):
        rset = row["evac_p95_imo_s"]
        high = row["p95_ci_high_s"]
        margin = "-" if v.aset is None or rset is None else f"{v.aset - rset:.1f}"
        margin_high = "-" if v.aset is None or high is None else f"{v.aset - high:.1f}"
        rows.append((v.name, _fmt(rset, 2), _fmt(high, 2) if high is not None else "open",
                     _fmt(v.aset, 1) if v.aset is not None else "not given", margin, margin_high))
    table(["variant", "RSET (95th percentile) [s]", "RSET, upper confidence bound [s]", "ASET [s]",
           "margin ASET - RSET [s]", "margin at the upper bound [s]"], rows)
    if all(v.aset is None for v in study.variants):
        para("No ASET given: set 'aset' (seconds) in the study file, for all variants or per variant, for the margin.")
    for row in rows:
        if row[4] != "-" and float(row[4]) < 0:
            warning(f"variant {row[0]}: RSET exceeds ASET by {-float(row[4]):.1f} s")

    heading("Pedestrians in the building")
    image(files["nt"], "N(t)")

    heading("Exit usage")
    if exit_table is None:
        para("The building has one exit: everybody leaves through it, so there is no exit usage to show.")
    else:
        table(["variant", "exit", "mean", "min", "max"],
              [(v, x, f"{mean:.1f}", lo, hi) for v, x, mean, lo, hi in exit_table])
        image(files["exits"], "Exit usage")

    heading("Crowding: maximum density and level of service")
    para(f"Density per cell of {maps.CELL:g} m x {maps.CELL:g} m: persons whose centre lies in the cell divided by "
         f"the walkable area of the cell, averaged over a sliding window of {maps.WINDOW:g} s; each cell shows the "
         "highest value over the run, and over all runs of the variant. Cells with less than a quarter of walkable "
         "area are blank. " + maps.fruin_text() + ".")
    for v in study.variants:
        if f"crowding:{v.name}" in files:
            image(files[f"crowding:{v.name}"], f"Density map {v.name}")

    heading("Door flows over time")
    for v in study.variants:
        if f"flows:{v.name}" in files:
            image(files[f"flows:{v.name}"], f"Door flows {v.name}")

    if failed:
        heading("Failed runs")
        table(["run", "status", "last error"], [(r.run, r.exit, r.error) for r in failed], " class=\"text\"")
    if pending:
        heading("Runs not run yet")
        para(", ".join(r.run for r in pending))
    h += ["</body></html>", ""]
    return "\n".join(md), "\n".join(h)


def write_pdf(page, pdf):
    """Prints the HTML report to PDF with headless Chromium; returns None, or why there is no PDF."""
    browser = next((shutil.which(n) for n in ("chromium", "chromium-browser", "google-chrome") if shutil.which(n)), None)
    if browser is None:
        return "Chromium is not installed (Debian package chromium)"
    with tempfile.TemporaryDirectory() as profile:
        try:
            run = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                                  f"--user-data-dir={profile}", f"--print-to-pdf={pdf}", Path(page).resolve().as_uri()],
                                 capture_output=True, text=True, timeout=120)
        except (OSError, subprocess.TimeoutExpired) as error:
            return f"Chromium failed: {error}"
    if run.returncode != 0 or not Path(pdf).is_file() or Path(pdf).stat().st_size == 0:
        return f"Chromium failed (status {run.returncode}): {run.stderr.strip().splitlines()[-1:] or ''}"
    return None


def _describe(value):
    if isinstance(value, Path):
        return value.name
    if isinstance(value, dict):
        return "{" + ", ".join(f"{k} = {_describe(v)}" for k, v in value.items()) + "}"
    return str(value)


def collect(study):
    """Writes results/ and returns (per-variant rows, failed runs, pending runs)."""
    read_jobs(study.output)  # a study that was never planned has nothing to collect
    results, exits, crowds = gather(study)
    folder = study.output / RESULTS
    folder.mkdir(parents=True, exist_ok=True)

    labels = list(dict.fromkeys(label for v in study.variants for label in exits[v.name].values()))
    _write_csv(folder / "runs.csv",
               ["run", "variant", "seed", "state", "exit_status", "evac_time_s", "not_evacuated", "pedestrians",
                "exec_time_s"] + [f"exit {label}" for label in labels] + ["error"],
               [[r.run, r.variant, r.seed, r.state, _fmt(r.exit), _fmt(r.evac_precise, 2), _fmt(r.not_evacuated),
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

    many_exits = max((len(set(e.values())) for e in exits.values()), default=0) >= 2
    files = _plots(study, results, bands, exit_table if many_exits else [], folder)
    files.update(_crowd_plots(study, crowds, folder))
    context = _context(study, results, crowds)
    md, page = _report_texts(study, results, variants, exit_table if many_exits else None, files, context)
    (folder / "report.md").write_text(md)
    (folder / "report.html").write_text(page)
    pdf = write_pdf(folder / "report.html", folder / "report.pdf")
    if pdf is not None:
        print(f"WARNING: no PDF of the report: {pdf}")
    return variants, [r for r in results if r.state == "failed"], [r for r in results if r.state == "pending"]
