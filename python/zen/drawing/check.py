"""zengeo check: the input files against their schemas (xmllint), then zensim's check of the whole
set-up (`zensim --check`), which reads every file and runs every check of the set-up and of the mesh
builder, reporting every problem with file, line, element, what is wrong and the fix."""
import os
import re
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

from .. import runner
from .plan import parse_xml

PACKAGE_DIR = Path(__file__).resolve().parent.parent      # .../zen
KINDS = {"ZENgcfm": "ini", "geometry": "geometry", "persons": "persons", "routing": "routing", "traffic": "traffic"}


@dataclass
class Problem:
    file: str
    line: int
    text: str                 # the element, what is wrong, the fix
    x: float = None           # where on the plan (metres), when known
    y: float = None

    def __str__(self):
        return "%s%s: %s" % (self.file, ":%d" % self.line if self.line else "", self.text)


def schema_dir():
    """The folder of the schemas: ZEN_SCHEMA_DIR, the source tree's schema/, or an install's
    share/zen/schema (the package is in <prefix>/lib/zen/python/zen)."""
    candidates = [os.environ.get("ZEN_SCHEMA_DIR"), runner.SOURCE_ROOT / "schema",
                  PACKAGE_DIR.parents[3] / "share" / "zen" / "schema"]
    for c in candidates:
        if c and (Path(c) / "geometry.xsd").is_file():
            return Path(c)
    raise FileNotFoundError("cannot find the schemas of the input files (geometry.xsd): set ZEN_SCHEMA_DIR")


def kind_of(path):
    try:
        return KINDS.get(parse_xml(path).tag)
    except Exception:
        return None


_XMLLINT = re.compile(r"^(?P<file>.*?):(?P<line>\d+): (?P<text>.*)$")


def validate(path, kind=None):
    """Problems of one file against the schema of its kind (by its root element when not given)."""
    path = str(path)
    if not Path(path).is_file():
        return [Problem(path, 0, "cannot be read: no such file")]
    kind = kind or kind_of(path)
    if kind is None:
        return [Problem(path, 0, "is not an input file of ZEN: its root element is none of %s" % ", ".join(KINDS))]
    result = subprocess.run(["xmllint", "--noout", "--schema", str(schema_dir() / ("%s.xsd" % kind)), path],
                            capture_output=True, text=True)
    problems = []
    for line in result.stderr.splitlines():
        m = _XMLLINT.match(line)
        if m:
            text = m.group("text").replace("Schemas validity error : ", "")
            problems.append(Problem(path, int(m.group("line")), "does not follow %s.xsd: %s" % (kind, text)))
    if result.returncode != 0 and not problems:
        problems.append(Problem(path, 0, "does not follow %s.xsd: %s" % (kind, result.stderr.strip())))
    return problems


# "ERROR: \tproblem <n>: <file>:<line>: <text>[ at (x, y)]": the list zensim --check ends with.
_PROBLEM = re.compile(r"^ERROR: \tproblem \d+: (?:(?P<file>[^:]+?)(?::(?P<line>\d+))?: )?(?P<text>.*?)"
                      r"(?: at \((?P<x>-?[0-9.]+), (?P<y>-?[0-9.]+)\))?$")

EMPTY_PERSONS = """<?xml version="1.0" encoding="UTF-8"?>
<persons>
  <header><number>0</number></header>
  <distribution/>
  <routers><router id="1" method="local_shortest"/></routers>
</persons>
"""


def zensim_check(geometry, persons=None, routing=None, traffic=None, zensim=None):
    """zensim's check of the set-up of these files (an initialisation file made for it; without a
    persons file, nobody is placed). Returns (problems, output)."""
    with tempfile.TemporaryDirectory(prefix="zengeo_") as tmp:
        if persons is None:
            persons = os.path.join(tmp, "persons.xml")
            Path(persons).write_text(EMPTY_PERSONS)
        ini = ['<?xml version="1.0" encoding="UTF-8"?>\n<ZENgcfm>\n']
        for tag, name in (("geometry", geometry), ("person", persons), ("routing", routing), ("traffic", traffic)):
            if name:
                ini.append("  <%s>%s</%s>\n" % (tag, os.path.abspath(name), tag))
        ini.append("  <parameters/>\n</ZENgcfm>\n")
        ini_path = os.path.join(tmp, "ini.xml")
        Path(ini_path).write_text("".join(ini))
        result = subprocess.run([str(runner.find_zensim(zensim)), "--check", "-q", ini_path],
                                capture_output=True, text=True, cwd=tmp)
    output = result.stdout + result.stderr
    shown = {os.path.abspath(n): n for n in (geometry, persons, routing, traffic) if n}
    problems = []
    for line in output.splitlines():
        m = _PROBLEM.match(line)
        if not m:
            continue
        x, y = m.group("x"), m.group("y")
        name = m.group("file")
        problems.append(Problem(shown.get(name, name or "zensim"), int(m.group("line") or 0), m.group("text"),
                                float(x) if x else None, float(y) if y else None))
    if result.returncode != 0 and not problems:
        problems.append(Problem("zensim", 0, "the check of the set-up failed (status %d)" % result.returncode))
    return problems, output


def check(geometry, persons=None, routing=None, traffic=None, zensim=None):
    """Every problem of the files: schema problems first (zensim is not asked when a file breaks
    its schema, its check would stop at the same place), then zensim's."""
    problems = []
    for path, kind in ((geometry, "geometry"), (persons, "persons"), (routing, "routing"), (traffic, "traffic")):
        if path:
            problems += validate(path, kind)
    if problems:
        return problems
    found, _ = zensim_check(geometry, persons, routing, traffic, zensim)
    return found
