"""Shared pieces of the zenstudy tests: the tool, the simulator and the tiny scenario."""

import hashlib
import os
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent.parent
TINY = HERE / "data" / "tiny"
ZENSTUDY = os.environ.get("ZENSTUDY", str(SOURCE / "build" / "zenstudy"))
ZENSIM = os.environ.get("ZENSIM", str(SOURCE / "build" / "zensim"))


def zenstudy(*args, cwd=None, env=None):
    """Runs the tool; returns the completed process with its text output."""
    return subprocess.run([ZENSTUDY, *map(str, args)], cwd=cwd, env=env,
                          capture_output=True, text=True)


def tree_digest(folder):
    """One digest of every file name and content below a folder."""
    digest = hashlib.sha256()
    for path in sorted(Path(folder).rglob("*")):
        if path.is_file():
            digest.update(str(path.relative_to(folder)).encode() + b"\0" + path.read_bytes())
    return digest.hexdigest()


def write_study(folder, text, name="study.toml"):
    path = Path(folder) / name
    path.write_text(text)
    return path
