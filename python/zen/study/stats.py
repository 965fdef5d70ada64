"""Statistics over the runs of a variant."""

import math


def imo_percentile(values, percent=95):
    """The value that at least percent % of the runs do not exceed (nearest rank): of the n values
    sorted ascending, the one at rank ceil(percent/100 * n). This is the travel time the IMO
    guidelines (MSC.1/Circ.1533) take from the runs of a case: 48th of 50, 19th of 20, 10th of 10."""
    if not values:
        return None
    ordered = sorted(values)
    rank = max(1, -(-percent * len(ordered) // 100))  # integer ceiling, exact for whole percents
    return ordered[rank - 1]


def imo_rank(n, percent=95):
    return max(1, -(-percent * n // 100)) if n else None


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return None
    middle = n // 2
    return ordered[middle] if n % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def linear_percentile(values, percent):
    """Percentile with linear interpolation between the sorted values (for the N(t) band)."""
    ordered = sorted(values)
    if not ordered:
        return None
    position = (len(ordered) - 1) * percent / 100
    low = math.floor(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def summary(values):
    """min, mean, median, IMO 95th percentile and max of a list of numbers (None when empty)."""
    if not values:
        return {"min": None, "mean": None, "median": None, "p95_imo": None, "max": None}
    return {
        "min": min(values),
        "mean": sum(values) / len(values),
        "median": median(values),
        "p95_imo": imo_percentile(values),
        "max": max(values),
    }


def nt_band(series):
    """Median and 5-95 % range of N(t) over runs on the runs' common frame clock.

    series: (frame times, counts per frame, end time, count at the end) per run. Between its last
    frame and its end a run keeps its last frame's count; from its end on, its count at the end
    (0 after a full evacuation)."""
    if not series:
        return []
    longest = max(series, key=lambda s: len(s[0]))[0]
    step = longest[1] - longest[0] if len(longest) > 1 else 1.0
    end = max(max(s[2] for s in series), longest[-1])
    frames = int(math.ceil(end / step - 1e-9)) + 1
    rows = []
    for i in range(frames):
        t = round(i * step, 6)
        values = []
        for times, counts, end_time, final in series:
            if i < len(counts):
                values.append(counts[i])
            elif t >= end_time - 1e-9:
                values.append(final)
            else:
                values.append(counts[-1])
        rows.append((t, median(values), linear_percentile(values, 5), linear_percentile(values, 95)))
    return rows
