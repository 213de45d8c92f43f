#!/usr/bin/env python3
"""The table of bench/compare.sh: Google Benchmark JSON files of two builds, run in pairs.

For each benchmark that both builds ran: the median real time of each (in its own unit) and the
median of the per-pair ratios current/REF, with the lowest and highest of those ratios. A pair is
the current build's run i and REF's run i, made one after the other, so that a slow moment of the
machine weighs on both sides of a ratio. Benchmarks that only one build has are listed apart.
  bench/compare.py [--ref-label TEXT] --current A1.json A2.json ... --ref B1.json B2.json ...
Standard library only.
"""

import argparse
import json
import statistics
import sys

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def read_run(path):
    """{name: (real time, unit)} of a run's benchmarks; None for those that failed."""
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    times = {}
    for entry in document.get("benchmarks", []):
        # Aggregates (mean, median...) only appear with repetitions: the runs are what counts.
        if entry.get("run_type", "iteration") != "iteration":
            continue
        if entry.get("error_occurred") or entry.get("skipped"):
            times[entry["name"]] = None
        else:
            times[entry["name"]] = (entry["real_time"], entry.get("time_unit", "ns"))
    return times


def ordered_names(runs):
    """The names in the order the runs met them."""
    names = {}
    for run in runs:
        for name in run:
            names.setdefault(name, None)
    return list(names)


def median_time(values):
    """The median of (time, unit) values, in the unit of the first."""
    unit = values[0][1]
    return statistics.median(t * SECONDS[u] / SECONDS[unit] for t, u in values), unit


def format_time(value, unit):
    """Four significant digits, or whole numbers from 1000 on."""
    decimals = 0 if value >= 1000 else 1 if value >= 100 else 2 if value >= 10 else 3
    return f"{value:.{decimals}f} {unit}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ref-label", default="REF")
    parser.add_argument("--current", nargs="+", required=True)
    parser.add_argument("--ref", nargs="+", required=True)
    args = parser.parse_args()
    if len(args.current) != len(args.ref):
        parser.error("--current and --ref need as many runs each")
    current = [read_run(p) for p in args.current]
    ref = [read_run(p) for p in args.ref]
    current_names = ordered_names(current)
    ref_names = set(ordered_names(ref))

    rows = []
    failures = []
    for name in current_names:
        if name not in ref_names:
            continue
        pairs = [(c.get(name), r.get(name)) for c, r in zip(current, ref)]
        ratios = [
            c[0] * SECONDS[c[1]] / (r[0] * SECONDS[r[1]])
            for c, r in pairs
            if c is not None and r is not None and r[0] > 0
        ]
        current_times = [c for c, _ in pairs if c is not None]
        ref_times = [r for _, r in pairs if r is not None]
        failed = len(pairs) - len(ratios)
        if failed:
            failures.append(f"{name}: {failed} of {len(pairs)} pairs failed or missing")
        if not ratios:
            continue
        rows.append(
            (
                name,
                format_time(*median_time(current_times)),
                format_time(*median_time(ref_times)),
                f"{statistics.median(ratios):.3f}",
                f"{min(ratios):.3f}-{max(ratios):.3f}",
            )
        )

    header = ("benchmark", "current", args.ref_label, "current/REF", "ratio range")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    line = "  ".join(
        f"{{:{'<' if i == 0 else '>'}{w}}}" for i, w in enumerate(widths)
    )
    print(f"{len(args.current)} runs each; medians of real time; ratio below 1: current is faster")
    print(line.format(*header))
    for row in rows:
        print(line.format(*row))
    only_current = [n for n in current_names if n not in ref_names]
    only_ref = [n for n in ordered_names(ref) if n not in set(current_names)]
    for label, names in (("only in current", only_current), (f"only in {args.ref_label}", only_ref)):
        for name in names:
            print(f"{label}: {name}")
    for failure in failures:
        print(f"failed: {failure}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
