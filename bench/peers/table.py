#!/usr/bin/env python3
"""The table of bench/peers/run.sh: the library's and the encoders' times for the 30-line receipt.

Reads the Google Benchmark JSON files of the library's runs and the JSON objects that
bench/peers/peers.mjs printed, one of each a run; prints for each the median time a receipt over
the runs, the range of the runs, the size of its ESC/POS bytes where known, and its ratio to the
library's time (BM_PrintFRParseAndRender: the request to the bytes): the median of the ratios of
each run, whose two programs ran one after the other, so that a slow moment of the machine weighs
on both sides of a ratio.
  bench/peers/table.py --zqrp Z1.json Z2.json ... --peers P1.json P2.json ...
Standard library only.
"""

import argparse
import json
import statistics
import sys

MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}

# The library's benchmarks, in the table's order, and what each times.
OURS = [
    ("BM_PrintFRParseAndRender", "zqrp: request parsed and rendered to ESC/POS"),
    ("BM_PrintFRRenderOnly", "zqrp: parsed receipt rendered to ESC/POS"),
    (
        "BM_PrintFRSalesDocumentThroughExports/real_time",
        "zqrp: PRINTFR export call, sent to a loopback printer",
    ),
]
PEERS = {
    "receiptline": "receiptline {}: document built and transformed",
    "ReceiptPrinterEncoder": "ReceiptPrinterEncoder {}: calls and encode",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zqrp", nargs="+", required=True)
    parser.add_argument("--peers", nargs="+", required=True)
    args = parser.parse_args()

    if len(args.zqrp) != len(args.peers):
        parser.error("--zqrp and --peers need as many runs each")
    times = {}  # label: {run: us}
    sizes = {}  # label: bytes
    for run, path in enumerate(args.zqrp):
        with open(path, encoding="utf-8") as f:
            entries = {e["name"]: e for e in json.load(f)["benchmarks"]}
        for name, label in OURS:
            entry = entries.get(name)
            if entry is None or entry.get("error_occurred"):
                continue
            us = entry["real_time"] * MICROSECONDS[entry["time_unit"]]
            times.setdefault(label, {})[run] = us
            if "bytes" in entry:
                sizes[label] = int(entry["bytes"])
    node = ""
    for run, path in enumerate(args.peers):
        with open(path, encoding="utf-8") as f:
            results = json.load(f)
        node = results["node"]
        for name, form in PEERS.items():
            result = results["encoders"][name]
            label = form.format(result["version"])
            times.setdefault(label, {})[run] = result["us"]
            sizes[label] = result["bytes"]

    reference = OURS[0][1]
    if reference not in times:
        print(f"no time for {reference}", file=sys.stderr)
        return 1
    labels = [OURS[0][1]] + [k for k in times if k not in dict(OURS).values()]
    labels += [label for _, label in OURS[1:] if label in times]
    header = ("30-line receipt, 48 columns", "us a receipt", "runs' range", "bytes", "x zqrp")
    rows = []
    for label in labels:
        values = list(times[label].values())
        median = statistics.median(values)
        base = times[reference]
        ratios = [us / base[run] for run, us in times[label].items() if run in base]
        rows.append(
            (
                label,
                f"{median:.1f}",
                f"{min(values):.1f}-{max(values):.1f}",
                str(sizes.get(label, "")),
                f"{statistics.median(ratios):.2f}" if ratios else "",
            )
        )
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    line = "  ".join(f"{{:{'<' if i == 0 else '>'}{w}}}" for i, w in enumerate(widths))
    print(f"medians of {len(args.zqrp)} runs (the encoders on Node.js {node}); x zqrp: the median of")
    print("the runs' ratios to the first row")
    print(line.format(*header))
    for row in rows:
        print(line.format(*row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
