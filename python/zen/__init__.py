"""ZEN's Python package: readers of zensim's files, the zensim launcher and the tools built on them.

Shared modules: `trajectory` (the trajectory file), `geometry` (the geometry file: outlines, doors,
exits), `logsummary` (the log's status and summary lines), `frames` (when a frame was written) and
`runner` (starting zensim). Tools: `analysis` (one run), `study` (many runs), `validation` (the
validation suite) and `viewer` (the browser viewer). Lengths in metres, times in seconds.
"""
