"""What a study report states about where its numbers come from: the software (zensim's version and
source commit, zenstudy's version), when and where it was made, the SHA-256 of every input file,
and the model and parameter set of each variant by name."""

import datetime
import hashlib
import re
import socket
import subprocess
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from pathlib import Path

from .. import runner

ZENSTUDY_VERSION = "0.2.0"

# zensim's built-in values of the model parameters (flattened element.attribute names of the
# <parameters> element of an initialisation file).
BUILT_IN = {
    "model": "gcfm", "solver": "euler", "stepsize": 0.01, "exitCrossingStrategy": 2,
    "v0.mu": 1.24, "v0.sigma": 0.26, "bmax.mu": 0.25, "bmax.sigma": 0.001, "bmin.mu": 0.2,
    "bmin.sigma": 0.001, "amin.mu": 0.18, "amin.sigma": 0.001, "tau.mu": 0.5, "tau.sigma": 0.001,
    "atau.mu": 0.53, "atau.sigma": 0.001,
    "force_ped.nu": 0.4, "force_ped.dist_max": 3.0, "force_ped.disteff_max": 2.0, "force_ped.interpolation_width": 0.1,
    "force_wall.nu": 0.2, "force_wall.dist_max": 3.0, "force_wall.disteff_max": 2.0,
    "force_wall.interpolation_width": 0.1,
}
MODEL_NAMES = {"gcfm": "generalized centrifugal force model", "collision_free_speed": "collision-free speed model"}
# Elements of <parameters> that set how a run is computed, not what the model is.
NOT_MODEL = ("tmax", "linkedcells", "seed", "numberOfThreads")

RECOMMENDED = runner.SOURCE_ROOT / "validation" / "calibrated.xml"
VALIDATION_REPORT = runner.SOURCE_ROOT / "validation-report" / "report.md"


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()


def _number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return text


def flatten(parameters):
    """{element[.attribute]: value} of a <parameters> element (numbers as floats)."""
    values = {}
    if parameters is None:
        return values
    for child in parameters:
        if not isinstance(child.tag, str) or child.tag in NOT_MODEL:
            continue
        text = (child.text or "").strip()
        if text:
            values[child.tag] = _number(text)
        for name, value in child.attrib.items():
            if name != "unit":
                values[f"{child.tag}.{name}"] = _number(value)
    return values


def _same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
    return str(a) == str(b)


def _show(value):
    return f"{value:g}" if isinstance(value, float) else str(value)


@dataclass
class ParameterSet:
    name: str                       # "recommended", "built-in defaults" or "custom"
    model: str                      # the model's name
    differences: list = field(default_factory=list)   # (key, value, built-in value) of a custom set
    source: str = ""                # the file of the recommended set

    def describe(self):
        if self.name == "custom":
            return "custom: " + ", ".join(f"{k} = {_show(v)} (built-in {_show(d)})" for k, v, d in self.differences)
        if self.name == "recommended":
            return f"recommended ({self.source})"
        return self.name


def parameter_set(ini_file):
    """The parameter set of a run's initialisation file by name."""
    root = ET.parse(str(ini_file)).getroot()
    given = flatten(root.find("parameters"))
    values = dict(BUILT_IN)
    values.update(given)
    model = str(values.get("model", "gcfm"))
    model_name = MODEL_NAMES.get(model, model)
    if RECOMMENDED.is_file():
        recommended = dict(BUILT_IN)
        recommended.update(flatten(ET.parse(str(RECOMMENDED)).getroot()))
        keys = set(recommended) | set(values)
        if all(_same(values.get(k), recommended.get(k)) for k in keys):
            return ParameterSet("recommended", model_name, source="validation/calibrated.xml")
    keys = sorted(set(values) | set(BUILT_IN))
    differences = [(k, values.get(k), BUILT_IN.get(k, "-")) for k in keys if not _same(values.get(k), BUILT_IN.get(k))]
    if not differences:
        return ParameterSet("built-in defaults", model_name)
    return ParameterSet("custom", model_name, differences)


def _git(folder, *args):
    try:
        out = subprocess.run(["git", "-C", str(folder), *args], capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return out.stdout.strip() if out.returncode == 0 else None


def source_commit(folder):
    """(commit, clean) of the git work tree holding folder, or (None, None)."""
    commit = _git(folder, "rev-parse", "HEAD")
    if not commit or not re.fullmatch(r"[0-9a-f]{40}", commit):
        return None, None
    status = _git(folder, "status", "--porcelain", "--untracked-files=no")
    return commit, (status == "") if status is not None else None


def zensim_identity(zensim):
    """(version text, commit it states or None) of a zensim executable, from its --version."""
    try:
        out = subprocess.run([str(zensim), "--version"], capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return "not stated (zensim did not start)", None
    if out.returncode != 0 or not out.stdout.strip():
        return "not stated (this zensim has no --version)", None
    version = out.stdout.strip().splitlines()[0]
    found = re.search(r"\b[0-9a-f]{7,40}\b", out.stdout)
    return version, found.group(0) if found else None


def source_text(zensim):
    """The source commit of zensim: the one it states, and the git commit of the source tree it
    was built in (the whole hash, whether the tree has uncommitted changes, whether they agree)."""
    _version, stated = zensim_identity(zensim)
    tree, clean = source_commit(Path(zensim).resolve().parent.parent)
    if tree is None:
        tree, clean = source_commit(runner.SOURCE_ROOT)
    parts = []
    if stated:
        parts.append(f"{stated} (stated by zensim --version)")
    if tree:
        state = "" if clean is None else (", clean" if clean else ", with uncommitted changes")
        agree = "" if not stated else (" (the same commit)" if tree.startswith(stated) else
                                        " (not the commit zensim states: rebuild zensim)")
        parts.append(f"source tree at {tree}{state}{agree}")
    return "; ".join(parts) or "unknown", stated or tree


def header(study, zensim, inputs):
    """Rows (label, value) of the report's header block; inputs: [(label, path)]."""
    version, _stated = zensim_identity(zensim)
    commit_text, commit = source_text(zensim)
    rows = [("zensim", f"{zensim}"), ("zensim version", version),
            ("zensim source commit", commit_text),
            ("zenstudy version", ZENSTUDY_VERSION),
            ("report made", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC")),
            ("host", socket.gethostname())]
    hashes = [(label, str(path), sha256(path)) for label, path in inputs if Path(path).is_file()]
    return rows, hashes, commit
