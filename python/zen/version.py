"""The version of ZEN and the source commit, as `--version` of the tools prints them."""

import os
import subprocess

VERSION = "1.0.0"  # the same as zensim's


def source_commit():
    """The commit of the source tree this package lies in (12 hex digits), or "unknown" when it is
    not in a git work tree (an installed copy) or git is missing."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        out = subprocess.run(["git", "-C", here, "rev-parse", "--short=12", "HEAD"], capture_output=True,
                             text=True, timeout=10)
    except (OSError, subprocess.SubprocessError):
        return "unknown"
    commit = out.stdout.strip()
    return commit if out.returncode == 0 and commit else "unknown"


def version_text(tool):
    """"zenview 1.0.0 (source commit 0123456789ab)"."""
    return f"{tool} {VERSION} (source commit {source_commit()})"
