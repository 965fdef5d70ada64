"""The study file (TOML or JSON): base scenario, seeds, variants; read and checked in full before use."""

import json
import re
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

from .errors import StudyError
from .overrides import check_overrides, parse_xml

# Names that become folder names, job-list lines and shell words: a safe character set only.
NAME_PATTERN = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]{0,63}")

TOP_KEYS = ("name", "description", "scenario", "seeds", "first_seed", "output", "aset", "common", "variant")
SEED_MAX = 2**31 - 1
# Most seeds per variant: a study folder holds a run folder per seed and variant.
SEEDS_MAX = 10000


@dataclass
class Variant:
    name: str
    overrides: dict = field(default_factory=dict)  # checked overrides, [common] merged in
    aset: float = None   # s, available safe egress time (the study's, or the variant's own)


@dataclass
class Run:
    variant: str
    seed: int

    @property
    def id(self):
        """Folder of the run below runs/ and its line in the job list."""
        return f"{self.variant}/seed-{self.seed}"


@dataclass
class Study:
    file: Path           # the study file, absolute
    name: str
    description: str
    ini: Path            # the base scenario's initialisation file, absolute
    seeds: list
    output: Path         # the study folder with the runs, absolute
    variants: list

    @property
    def runs(self):
        return [Run(v.name, s) for v in self.variants for s in self.seeds]


RUN_ID_PATTERN = re.compile(r"([A-Za-z0-9][A-Za-z0-9._-]{0,63})/seed-([0-9]{1,10})")


def check_run_id(text):
    """A job-list line: accepted only in the form the planner writes."""
    match = RUN_ID_PATTERN.fullmatch(text)
    if not match or match.group(1) in (".", "..") or int(match.group(2)) > SEED_MAX:
        raise StudyError(f"not a run of a study: {text!r}")
    return text


def _load_table(path):
    try:
        data = path.read_bytes()
    except OSError as error:
        raise StudyError(f"study file {path}: cannot be read: {error.strerror}") from None
    try:
        if path.suffix.lower() == ".json":
            table = json.loads(data.decode("utf-8"))
        else:
            table = tomllib.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError, tomllib.TOMLDecodeError) as error:
        raise StudyError(f"study file {path}: {error}") from None
    if not isinstance(table, dict):
        raise StudyError(f"study file {path}: expected a table at the top")
    return table


def _check_name(value, where):
    if not isinstance(value, str) or not NAME_PATTERN.fullmatch(value):
        raise StudyError(f"{where}: the name {value!r} must be 1 to 64 letters, digits, '.', '_' or '-', "
                         "starting with a letter or digit")
    return value


def _seeds(table, where):
    seeds = table.get("seeds")
    if seeds is None:
        raise StudyError(f"{where}: 'seeds' is missing (a number of seeds or a list of seeds)")
    if isinstance(seeds, bool):
        raise StudyError(f"{where}: 'seeds' must be a number or a list of integers")
    if isinstance(seeds, int):
        first = table.get("first_seed", 1)
        if isinstance(first, bool) or not isinstance(first, int) or first < 0:
            raise StudyError(f"{where}: 'first_seed' must be an integer >= 0")
        if seeds < 1 or seeds > SEEDS_MAX or first + seeds - 1 > SEED_MAX:
            raise StudyError(f"{where}: 'seeds' = {seeds} must be from 1 to {SEEDS_MAX} and the seeds at most "
                             f"{SEED_MAX}")
        return list(range(first, first + seeds))
    if "first_seed" in table:
        raise StudyError(f"{where}: 'first_seed' goes with a number of seeds, not with a list")
    if not isinstance(seeds, list) or not seeds:
        raise StudyError(f"{where}: 'seeds' must be a number or a non-empty list of integers")
    for s in seeds:
        if isinstance(s, bool) or not isinstance(s, int) or not 0 <= s <= SEED_MAX:
            raise StudyError(f"{where}: the seed {s!r} is not an integer from 0 to {SEED_MAX}")
    if len(seeds) > SEEDS_MAX:
        raise StudyError(f"{where}: 'seeds' lists {len(seeds)} seeds: at most {SEEDS_MAX}")
    if len(set(seeds)) != len(seeds):
        raise StudyError(f"{where}: 'seeds' lists a seed twice")
    return list(seeds)


def _aset(value, where):
    """The available safe egress time: a number of seconds above 0, or None when not given."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not value > 0 or value != value \
            or value == float("inf"):
        raise StudyError(f"{where}: 'aset' must be a number of seconds above 0, not {value!r}")
    return float(value)


def load_study(path, output=None):
    """Reads and checks a study file; output, when given, replaces the file's study folder."""
    path = Path(path).resolve()
    where = f"study file {path}"
    table = _load_table(path)
    for key in table:
        if key not in TOP_KEYS:
            raise StudyError(f"{where}: unknown key '{key}' (known: {', '.join(TOP_KEYS)})")
    base = path.parent

    name = _check_name(table.get("name", path.stem), f"{where}: 'name'")
    description = table.get("description", "")
    if not isinstance(description, str):
        raise StudyError(f"{where}: 'description' must be a text")

    scenario = table.get("scenario")
    if not isinstance(scenario, str) or not scenario:
        raise StudyError(f"{where}: 'scenario' is missing (the scenario folder or its ini file)")
    scenario_path = (base / scenario).resolve()
    ini = scenario_path / "ini.xml" if scenario_path.is_dir() else scenario_path
    if not scenario_path.exists():
        raise StudyError(f"{where}: the scenario {scenario_path} does not exist")
    if not ini.is_file():
        raise StudyError(f"{where}: the scenario folder {scenario_path} has no ini.xml")
    root = parse_xml(ini, "ini file")
    if root.tag != "ZENgcfm":
        raise StudyError(f"ini file {ini}: the root element is <{root.tag}>, not <ZENgcfm>")

    seeds = _seeds(table, where)

    out = table.get("output", name) if output is None else output
    if not isinstance(out, str) or not out:
        raise StudyError(f"{where}: 'output' must be a folder name")
    out_path = (Path.cwd() / out).resolve() if output is not None else (base / out).resolve()
    if out_path == ini.parent.resolve() or ini.parent.resolve().is_relative_to(out_path):
        raise StudyError(f"{where}: the study folder {out_path} would hold the base scenario; choose another 'output'")

    aset = _aset(table.get("aset"), where)

    common = table.get("common", {})
    if not isinstance(common, dict):
        raise StudyError(f"{where}: 'common' must be a table of overrides")
    common = check_overrides(common, f"{where}: [common]", base)

    raw_variants = table.get("variant", [{"name": "base"}])
    if isinstance(raw_variants, dict):
        raw_variants = [raw_variants]
    if not isinstance(raw_variants, list) or not raw_variants:
        raise StudyError(f"{where}: 'variant' must be a list of tables ([[variant]])")
    variants = []
    for number, raw in enumerate(raw_variants, start=1):
        if not isinstance(raw, dict):
            raise StudyError(f"{where}: variant {number} is not a table")
        vname = _check_name(raw.get("name"), f"{where}: variant {number}")
        if any(v.name == vname for v in variants):
            raise StudyError(f"{where}: two variants are named '{vname}'")
        own_aset = _aset(raw.get("aset"), f"{where}: variant '{vname}'")
        own = check_overrides({k: v for k, v in raw.items() if k not in ("name", "aset")},
                              f"{where}: variant '{vname}'", base)
        merged = dict(common)
        for key, value in own.items():
            if isinstance(value, dict) and isinstance(merged.get(key), dict):
                merged[key] = {**merged[key], **value}
            else:
                merged[key] = value
        variants.append(Variant(vname, merged, own_aset if own_aset is not None else aset))

    return Study(path, name, description, ini.resolve(), seeds, out_path, variants)
