#!/usr/bin/env python3
"""The table of bench/peers/run.sh: the library's and the encoders' times for the 30-line receipt.

Reads the Google Benchmark JSON files of the library's runs and the JSON objects that
bench/peers/peers.mjs printed, one of each a run; prints for each the median time a receipt over
the runs, the range of the runs, the size of its ESC/POS bytes where known, and the ratio of the
median to the library's (BM_PrintFRParseAndRender: the request to the bytes).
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

    times = {}  # label: [us of each run]
    sizes = {}  # label: bytes
    for path in args.zqrp:
        with open(path, encoding="utf-8") as f:
            entries = {e["name"]: e for e in json.load(f)["benchmarks"]}
        for name, label in OURS:
            entry = entries.get(name)
            if entry is None or entry.get("error_occurred"):
                continue
            us = entry["real_time"] * MICROSECONDS[entry["time_unit"]]
            times.setdefault(label, []).append(us)
            if "bytes" in entry:
                sizes[label] = int(entry["bytes"])
    node = ""
    for path in args.peers:
        with open(path, encoding="utf-8") as f:
            results = json.load(f)
        node = results["node"]
        for name, form in PEERS.items():
            result = results["encoders"][name]
            label = form.format(result["version"])
            times.setdefault(label, []).append(result["us"])
            sizes[label] = result["bytes"]

    reference = OURS[0][1]
    if reference not in times:
        print(f"no time for {reference}", file=sys.stderr)
        return 1
    base = statistics.median(times[reference])
    labels = [OURS[0][1]] + [k for k in times if k not in dict(OURS).values()]
    labels += [label for _, label in OURS[1:] if label in times]
    header = ("30-line receipt, 48 columns", "us a receipt", "runs' range", "bytes", "x zqrp")
    rows = []
    for label in labels:
        values = times[label]
        median = statistics.median(values)
        rows.append(
            (
                label,
                f"{median:.1f}",
                f"{min(values):.1f}-{max(values):.1f}",
                str(sizes.get(label, "")),
                f"{median / base:.2f}",
            )
        )
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    line = "  ".join(f"{{:{'<' if i == 0 else '>'}{w}}}" for i, w in enumerate(widths))
    print(f"medians of {len(args.zqrp)} runs (the encoders on Node.js {node}); x zqrp: the median")
    print("over the first row's")
    print(line.format(*header))
    for row in rows:
        print(line.format(*row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
