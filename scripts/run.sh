#!/usr/bin/env bash
# The main job: builds the release library and the zqrp command, starts the virtual printer on a
# free loopback port, prints a sample fiscal receipt (a sales document of the built-in layout)
# and a non-fiscal receipt on it through the library (OPEN, PRINTFR, PRINTNFR, OPENDR, CLOSE),
# shows the result of each call and what the printer received.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQRP_BUILD_TESTS=OFF \
  -DZQRP_BUILD_BENCH=OFF > /dev/null
cmake --build build/release -j2 --target zqrp
out="$PWD/out/demo"
rm -rf "$out"
mkdir -p "$out"
export ZQRP_HOME="$out/home"
mkdir -p "$ZQRP_HOME"
fifo="$out/printer.out"
build/release/zqrp printer --listen 127.0.0.1:0 --out "$out" > "$fifo" &
printer=$!
trap 'kill "$printer" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^listening on' "$fifo" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$fifo" | head -n 1)
build/release/zqrp call --set PORT="$port" OPEN samples/demo-open.xml PRINTFR samples/demo-receipt.xml \
  PRINTNFR samples/demo-nfreceipt.xml OPENDR samples/demo-drawer.xml CLOSE samples/demo-close.xml
# OPEN connects once without printing; the two receipts and the drawer pulse are one job each.
for _ in $(seq 100); do
  [ -f "$out/job-4.txt" ] && break
  sleep 0.05
done
kill "$printer"
wait "$printer" 2>/dev/null || true
trap - EXIT
for job in "$out"/job-*.txt; do
  [ -s "${job%.txt}.bin" ] || continue
  echo
  echo "== $(basename "$job"): what the virtual printer printed"
  cat "$job"
  echo "   preview: ${job%.txt}.png"
  echo "   bytes:   ${job%.txt}.bin"
done
