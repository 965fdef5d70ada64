"""The reader of zensim's pathway file (-Q name writes name_p0): one line per door a removed pedestrian
used, the caption of the room, a blank and the caption of the door; lines starting with "#" are the header."""


def read_pathway(path):
    """The records counted: {"room door": count}."""
    counts = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            # captions may hold blanks, so the line is kept whole
            counts[line] = counts.get(line, 0) + 1
    return counts


def exit_counts(path, exit_lines):
    """Pedestrians per exit: {exit label: count} for the exits of Geometry.exit_lines()."""
    records = read_pathway(path)
    counts = {label: 0 for label in exit_lines.values()}
    for line, label in exit_lines.items():
        counts[label] += records.get(line, 0)
    return counts
