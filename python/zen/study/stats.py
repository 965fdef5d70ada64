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


CONFIDENCE = 0.95


def _binom_cdf(k, n, p):
    """P(B <= k) for B ~ Binomial(n, p), exact in floating point (n is a number of runs)."""
    if k < 0:
        return 0.0
    if k >= n:
        return 1.0
    total = 0.0
    term = (1 - p) ** n
    for i in range(0, k + 1):
        if i > 0:
            term *= (n - i + 1) / i * p / (1 - p)
        total += term
    return min(1.0, total)


def percentile_ci(values, percent=95, confidence=CONFIDENCE):
    """Distribution-free (order-statistic) confidence interval of the percent-th percentile.

    The number B of runs at or below the true percentile is Binomial(n, percent/100), so the k-th
    and m-th smallest values enclose it with probability P(k <= B < m). Returns (low, high, coverage,
    ranks): the shortest such pair of ranks with coverage >= confidence; when no value is high enough
    to bound it from above (fewer than 59 runs for the 95th at 95 %), high is None (open: above the
    largest run) and low is the highest rank whose one-sided coverage P(B >= k) still reaches the
    confidence; low is None as well when even the smallest run cannot bound it from below."""
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return None, None, None, (None, None)
    p = percent / 100
    best = None
    for k in range(1, n + 1):
        for m in range(k + 1, n + 1):
            coverage = _binom_cdf(m - 1, n, p) - _binom_cdf(k - 1, n, p)
            if coverage >= confidence and (best is None or m - k < best[1] - best[0]):
                best = (k, m, coverage)
    if best is not None:
        k, m, coverage = best
        return ordered[k - 1], ordered[m - 1], coverage, (k, m)
    for k in range(n, 0, -1):
        coverage = 1.0 - _binom_cdf(k - 1, n, p)
        if coverage >= confidence:
            return ordered[k - 1], None, coverage, (k, None)
    return None, None, None, (None, None)


def runs_for_upper_bound(percent=95, confidence=CONFIDENCE):
    """The fewest runs whose largest value bounds the percentile from above at the confidence."""
    n = 1
    while 1.0 - (percent / 100) ** n < confidence:
        n += 1
    return n


def running_percentile(values, percent=95):
    """The IMO percentile of the first 1, 2, ..., n values (in the order given)."""
    return [imo_percentile(values[: i + 1], percent) for i in range(len(values))]
