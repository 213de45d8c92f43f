#!/usr/bin/env bash
# The 30-line receipt of the benchmarks through two open-source ESC/POS encoders for Node.js,
# receiptline and ReceiptPrinterEncoder (pinned in bench/peers/package-lock.json), and through
# the library, each timed in memory from the receipt's data to the printer's bytes (the library:
# BM_PrintFRParseAndRender, from the request's XML; the encoders: bench/peers/peers.mjs). Prints
# the median time a receipt over RUNS runs of each, the range of the runs, and the ratio to the
# library's; the library's rendering alone and its whole PRINTFR call to a loopback printer are
# listed beside them.
#   bench/peers/run.sh [RUNS]
# RUNS defaults to 5. The packages are installed with npm ci in build/peers, never in the
# sources; the library is timed by the release build's zqrp_bench (build/release).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/peers/run.sh [RUNS]" >&2
  exit 2
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQRP_BUILD_TESTS=OFF \
  -DZQRP_BUILD_BENCH=ON > /dev/null
cmake --build build/release -j2 --target zqrp_bench > /dev/null
peers=build/peers
mkdir -p "$peers"
cp bench/peers/package.json bench/peers/package-lock.json bench/peers/peers.mjs "$peers/"
(cd "$peers" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error > /dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zqrp=() node=()
for i in $(seq "$runs"); do
  echo "run $i of $runs" >&2
  # A home and a temporary folder of the run's own for the library's log files.
  mkdir -p "$work/home-$i"
  ZQRP_HOME="$work/home-$i" TMPDIR="$work/home-$i" build/release/bench/zqrp_bench \
    --benchmark_filter='^BM_PrintFR(ParseAndRender|RenderOnly|SalesDocumentThroughExports)(/|$)' \
    --benchmark_format=json > "$work/zqrp-$i.json" 2> "$work/zqrp-$i.err"
  zqrp+=("$work/zqrp-$i.json")
  node "$peers/peers.mjs" > "$work/peers-$i.json"
  node+=("$work/peers-$i.json")
done
python3 bench/peers/table.py --zqrp "${zqrp[@]}" --peers "${node[@]}"
echo "the encoders' bytes: $peers/receiptline.bin, $peers/ReceiptPrinterEncoder.bin"
