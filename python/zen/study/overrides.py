"""Overrides of initialisation-file values that a study may set, their checks and how they are applied.

A study names ini values by the element names of the initialisation file (root ZENgcfm):
file names (geometry, person, routing, traffic), the parameters (tmax, solver, stepsize,
exitCrossingStrategy, linkedcells, v0, bmax, bmin, amin, tau, atau, force_ped, force_wall),
the trajectory frame rate (fps) and the routers of the persons file (router, routers).
"""

import math
import xml.etree.ElementTree as ET

from .errors import StudyError

# Input files named by the initialisation file: ini element -> name of the copy in a variant's inputs.
FILE_KEYS = {
    "geometry": "geometry.xml",
    "person": "persons.xml",
    "routing": "routing.xml",
    "traffic": "traffic.xml",
}

ROUTER_METHODS = ("local_shortest", "global_shortest", "quickest", "dynamic", "dummy")
SOLVERS = ("euler", "verlet", "leapfrog")

# Elements of <parameters> with attributes, and the built-in default of every attribute: an attribute
# the study does not set and the ini lacks gets the default (the simulator requires all of them).
ATTRIBUTE_ELEMENTS = {
    "v0": {"mu": 1.24, "sigma": 0.26},
    "bmax": {"mu": 0.25, "sigma": 0.001},
    "bmin": {"mu": 0.2, "sigma": 0.001},
    "amin": {"mu": 0.18, "sigma": 0.001},
    "tau": {"mu": 0.5, "sigma": 0.001},
    "atau": {"mu": 0.53, "sigma": 0.001},
    "force_ped": {"nu": 0.4, "dist_max": 3, "disteff_max": 2, "interpolation_width": 0.1},
    "force_wall": {"nu": 0.2, "dist_max": 3, "disteff_max": 2, "interpolation_width": 0.1},
    "linkedcells": {"enabled": True, "cell_size": 2.2},
}

# Elements of <parameters> with a text value: key -> kind.
TEXT_ELEMENTS = {
    "tmax": "number",
    "stepsize": "number",
    "exitCrossingStrategy": "int",
    "solver": "solver",
}

OTHER_KEYS = ("fps", "router", "routers")

# The root element each input file must have.
FILE_ROOTS = {"geometry": "geometry", "person": "persons", "routing": "routing", "traffic": "traffic"}

# Valid ranges of the numbers, as zensim checks them: (low, low included, high, high included);
# None for no bound. A value outside would only fail later, in every run.
RANGES = {
    "tmax": (0, False, None, False),
    "stepsize": (1e-6, True, None, False),
    "exitCrossingStrategy": (1, True, 4, True),
    "fps": (0, False, None, False),
    "v0.mu": (0, False, 10, True),
    "atau.mu": (0, True, None, False),
    "force_ped.nu": (0, True, 1, True),
    "force_wall.nu": (0, True, 1, True),
}
# Every other attribute: sigma 0 or more, the rest above 0.
SIGMA_RANGE = (0, True, None, False)
POSITIVE_RANGE = (0, False, None, False)


def _check_range(value, where, bounds):
    low, low_in, high, high_in = bounds
    below = low is not None and (value < low if low_in else value <= low)
    above = high is not None and (value > high if high_in else value >= high)
    if below or above:
        parts = []
        if low is not None:
            parts.append(f"{'at least' if low_in else 'above'} {low}")
        if high is not None:
            parts.append(f"{'at most' if high_in else 'below'} {high}")
        raise StudyError(f"{where}: {value!r} is out of range: it has to be {' and '.join(parts)}")
    return value


def _check_root(path, key, where):
    """The file is XML with the root element of its kind (a geometry file for 'geometry', ...)."""
    root = parse_xml(path, f"{where}: the file")
    if root.tag != FILE_ROOTS[key]:
        raise StudyError(f"{where}: the file {path} has the root element <{root.tag}>, not <{FILE_ROOTS[key]}>")

ALL_KEYS = tuple(FILE_KEYS) + tuple(TEXT_ELEMENTS) + tuple(ATTRIBUTE_ELEMENTS) + OTHER_KEYS


def format_number(value):
    """Text of a number as the ini file gets it: integers as such, floats in their shortest exact form."""
    if isinstance(value, int):
        return str(value)
    return repr(float(value))


def _check_number(value, where, integer=False):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise StudyError(f"{where}: expected {'an integer' if integer else 'a number'}, got {value!r}")
    if integer and not isinstance(value, int):
        raise StudyError(f"{where}: expected an integer, got {value!r}")
    if isinstance(value, float) and not math.isfinite(value):
        raise StudyError(f"{where}: expected a finite number, got {value!r}")
    if integer and not -2**31 <= value < 2**31:
        raise StudyError(f"{where}: {value} is out of the integer range")
    return value


def _check_method(value, where):
    if value not in ROUTER_METHODS:
        raise StudyError(f"{where}: unknown router method {value!r} (one of {', '.join(ROUTER_METHODS)})")
    return value


def check_overrides(table, where, base_dir):
    """Checks the override keys of a table (a variant or [common]) and returns them normalised.

    File names are resolved against base_dir (the study file's folder) and must exist. Keys that are
    not overrides are left to the caller (name, ...); the caller passes only override keys."""
    result = {}
    for key, value in table.items():
        at = f"{where}: '{key}'"
        if key in FILE_KEYS:
            if not isinstance(value, str) or not value:
                raise StudyError(f"{at}: expected a file name")
            path = (base_dir / value).resolve()
            if not path.is_file():
                raise StudyError(f"{at}: the file {path} does not exist")
            _check_root(path, key, at)
            result[key] = path
        elif key in TEXT_ELEMENTS:
            kind = TEXT_ELEMENTS[key]
            if kind == "solver":
                if value not in SOLVERS:
                    raise StudyError(f"{at}: expected one of {', '.join(SOLVERS)}, got {value!r}")
                result[key] = value
            else:
                result[key] = _check_range(_check_number(value, at, integer=(kind == "int")), at, RANGES[key])
        elif key in ATTRIBUTE_ELEMENTS:
            if not isinstance(value, dict) or not value:
                names = ", ".join(ATTRIBUTE_ELEMENTS[key])
                raise StudyError(f"{at}: expected a table of {names} (e.g. {key}.{next(iter(ATTRIBUTE_ELEMENTS[key]))} = ...)")
            attributes = {}
            for name, attribute in value.items():
                if name not in ATTRIBUTE_ELEMENTS[key]:
                    names = ", ".join(ATTRIBUTE_ELEMENTS[key])
                    raise StudyError(f"{at}: unknown attribute '{name}' (known: {names})")
                if name == "enabled":
                    if not isinstance(attribute, bool):
                        raise StudyError(f"{at}: 'enabled' must be true or false")
                    attributes[name] = attribute
                else:
                    bounds = RANGES.get(f"{key}.{name}", SIGMA_RANGE if name == "sigma" else POSITIVE_RANGE)
                    attributes[name] = _check_range(_check_number(attribute, f"{at}.{name}"), f"{at}.{name}", bounds)
            result[key] = attributes
        elif key == "fps":
            result[key] = _check_range(_check_number(value, at), at, RANGES["fps"])
        elif key == "router":
            result[key] = _check_method(value, at)
        elif key == "routers":
            if not isinstance(value, dict) or not value:
                raise StudyError(f"{at}: expected a table of router id = method")
            routers = {}
            for rid, method in value.items():
                try:
                    number = int(str(rid), 10)
                except ValueError:
                    raise StudyError(f"{at}: router id {rid!r} is not an integer") from None
                routers[number] = _check_method(method, f"{at}.{rid}")
            result[key] = routers
        else:
            raise StudyError(f"{where}: unknown key '{key}' (known: {', '.join(ALL_KEYS)})")
    return result


def _child(parent, tag):
    element = parent.find(tag)
    if element is None:
        element = ET.SubElement(parent, tag)
    return element


def apply_ini_overrides(root, overrides):
    """Writes the parameter and frame-rate overrides into an ini tree (root ZENgcfm)."""
    if "fps" in overrides:
        _child(root, "trajectories").set("fps", format_number(overrides["fps"]))
    parameter_keys = [k for k in overrides if k in TEXT_ELEMENTS or k in ATTRIBUTE_ELEMENTS]
    if not parameter_keys:
        return
    params = _child(root, "parameters")
    for key in parameter_keys:
        value = overrides[key]
        element = _child(params, key)
        if key in TEXT_ELEMENTS:
            element.text = value if isinstance(value, str) else format_number(value)
            if key == "tmax" and element.get("unit") is None:
                element.set("unit", "s")
            continue
        for name, default in ATTRIBUTE_ELEMENTS[key].items():
            attribute = value.get(name)
            if attribute is None and element.get(name) is not None:
                continue
            if attribute is None:
                attribute = default
            if isinstance(attribute, bool):
                element.set(name, "true" if attribute else "false")
            else:
                element.set(name, format_number(attribute))


def apply_router_overrides(persons_root, overrides, persons_file):
    """Sets router methods in a persons tree: 'router' for the one router of the file, 'routers' by id.

    A router id of 'routers' that the file does not list is added."""
    if "router" not in overrides and "routers" not in overrides:
        return False
    if persons_root.tag != "persons":
        raise StudyError(f"persons file {persons_file}: the root element is <{persons_root.tag}>, not <persons>")
    routers = _child(persons_root, "routers")
    elements = routers.findall("router")
    if "router" in overrides:
        # One router per method: with several routers the study has to say which one changes.
        if len(elements) > 1:
            raise StudyError(f"persons file {persons_file} lists {len(elements)} routers: set their methods "
                             "by id (routers = { 1 = \"...\" }) instead of 'router'")
        if not elements:
            elements = [ET.SubElement(routers, "router", {"id": "1"})]
        elements[0].set("method", overrides["router"])
    for rid, method in overrides.get("routers", {}).items():
        for element in elements:
            try:
                if int((element.get("id") or "").strip(), 10) == rid:
                    element.set("method", method)
                    break
            except ValueError:
                continue
        else:
            ET.SubElement(routers, "router", {"id": str(rid), "method": method})
    return True


def parse_xml(path, what):
    """Parses an XML file keeping its comments; reports a broken file as a study error."""
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    try:
        return ET.parse(str(path), parser=parser).getroot()
    except (OSError, ET.ParseError) as error:
        raise StudyError(f"{what} {path}: cannot be read: {error}") from None


def xml_text(root):
    """The bytes of an XML tree, indented, with the UTF-8 declaration."""
    ET.indent(root, space="  ")
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8", xml_declaration=False) + b"\n"

