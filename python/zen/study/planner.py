"""Plan of a study: one folder per run with its ini file, the variants' input files and the job list.

Layout of the study folder:
    jobs.txt                      one run per line, <variant>/seed-<seed>
    inputs/<variant>/*.xml        copies of the scenario's input files, with the variant's changes
    runs/<variant>/seed-<seed>/   ini.xml and plan.sha256; after the run its log and outputs

Nothing is written outside the study folder; the base scenario is only read.
"""

import copy
import hashlib
import os
from dataclasses import dataclass
from pathlib import Path

from .errors import StudyError
from .studyfile import Run, check_run_id
from .overrides import FILE_KEYS, apply_ini_overrides, apply_router_overrides, parse_xml, xml_text

# Outputs a run leaves in its folder (the pathway option -Q pathway writes pathway_p0).
RUN_OUTPUTS = ("status.json", "zensim.log", "zensim.err", "trajectories.xml", "pathway_p0")
TRAJECTORIES = "trajectories.xml"
PATHWAY_OPTION = "pathway"


@dataclass
class PlannedRun:
    run: object          # study.Run
    folder: Path
    ini: bytes
    fingerprint: str


def _write_if_changed(path, data):
    """Writes a file through a temporary name, only when its content changes."""
    try:
        if path.read_bytes() == data:
            return
    except OSError:
        pass
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_bytes(data)
    os.replace(tmp, path)


def _variant_inputs(study, base_root, variant):
    """The input files of one variant: {ini element: (copy name, bytes)}."""
    ini_folder = study.ini.parent
    inputs = {}
    for key, copy_name in FILE_KEYS.items():
        if key in variant.overrides:
            source = variant.overrides[key]
        else:
            element = base_root.find(key)
            text = (element.text or "").strip() if element is not None else ""
            if not text:
                continue
            source = (ini_folder / text).resolve()
            if not source.is_file():
                raise StudyError(f"ini file {study.ini}: the {key} file {source} does not exist")
        if key == "person" and ("router" in variant.overrides or "routers" in variant.overrides):
            persons = parse_xml(source, "persons file")
            apply_router_overrides(persons, variant.overrides, source)
            data = xml_text(persons)
        else:
            data = source.read_bytes()
        inputs[key] = (copy_name, data)
    for key in ("geometry", "person"):
        if key not in inputs:
            raise StudyError(f"ini file {study.ini}: no <{key}> file, and variant '{variant.name}' sets none")
    return inputs


def _run_ini(base_root, variant, seed, inputs):
    """The ini file of one run: the base ini with the variant's values, its seed and inputs, and
    its outputs (log on standard output, XML trajectories) inside the run folder."""
    root = copy.deepcopy(base_root)
    seed_element = root.find("seed")
    if seed_element is None:
        seed_element = root.makeelement("seed", {})
        root.insert(0, seed_element)
    seed_element.text = str(seed)
    for key, (copy_name, _) in inputs.items():
        element = root.find(key)
        if element is None:
            element = root.makeelement(key, {})
            root.insert(1, element)
        element.text = f"../../../inputs/{variant.name}/{copy_name}"
    for element in root.findall("logfile"):
        root.remove(element)
    trajectories = root.find("trajectories")
    if trajectories is None:
        trajectories = root.makeelement("trajectories", {"fps": "1"})
        root.append(trajectories)
    trajectories.set("format", "xml-plain")
    for element in trajectories.findall("socket") + trajectories.findall("file"):
        trajectories.remove(element)
    trajectories.insert(0, trajectories.makeelement("file", {"location": TRAJECTORIES}))
    apply_ini_overrides(root, variant.overrides)
    return xml_text(root)


def build_plan(study):
    """The plan in memory: the inputs of every variant and the ini of every run."""
    base_root = parse_xml(study.ini, "ini file")
    inputs = {}
    runs = []
    for variant in study.variants:
        inputs[variant.name] = _variant_inputs(study, base_root, variant)
        digest = hashlib.sha256()
        for key in sorted(inputs[variant.name]):
            name, data = inputs[variant.name][key]
            digest.update(f"{name}\0{len(data)}\0".encode())
            digest.update(data)
        for seed in study.seeds:
            run = Run(variant.name, seed)
            ini = _run_ini(base_root, variant, seed, inputs[variant.name])
            run_digest = digest.copy()
            run_digest.update(b"ini.xml\0")
            run_digest.update(ini)
            runs.append(PlannedRun(run, study.output / "runs" / run.id, ini, run_digest.hexdigest()))
    return inputs, runs


def planned_fingerprint(folder):
    try:
        return (folder / "plan.sha256").read_text().strip()
    except OSError:
        return None


def has_results(folder):
    return any((folder / name).exists() for name in RUN_OUTPUTS)


def write_plan(study):
    """Writes the study folder. Runs whose inputs are unchanged keep their results; a run with
    results from other inputs stops the plan (its results would be mixed up with the new plan)."""
    inputs, runs = build_plan(study)
    stale = [p.run.id for p in runs
             if p.folder.exists() and planned_fingerprint(p.folder) != p.fingerprint and has_results(p.folder)]
    if stale:
        shown = ", ".join(stale[:5]) + (f" and {len(stale) - 5} more" if len(stale) > 5 else "")
        raise StudyError(f"the study folder {study.output} holds results of runs planned with other inputs "
                         f"({shown}); delete those run folders (or the study folder) or choose another output")
    for variant, files in inputs.items():
        for name, data in files.values():
            _write_if_changed(study.output / "inputs" / variant / name, data)
    for planned in runs:
        _write_if_changed(planned.folder / "ini.xml", planned.ini)
        _write_if_changed(planned.folder / "plan.sha256", (planned.fingerprint + "\n").encode())
    _write_if_changed(study.output / "jobs.txt", "".join(p.run.id + "\n" for p in runs).encode())
    return runs


def read_jobs(output):
    """The job list of a planned study folder."""
    try:
        lines = (Path(output) / "jobs.txt").read_text().splitlines()
    except OSError:
        raise StudyError(f"the study folder {output} has no job list: run 'zenstudy plan' first") from None
    return [check_run_id(line) for line in lines if line]
