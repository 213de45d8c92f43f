#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS on its corpus, two at a time:
#   fuzz/run.sh SECONDS [TARGET...]
# The corpus of a target grows in build/fuzz/corpus/TARGET from the seeds in fuzz/seeds (the
# exports' seeds are made from samples/ and fuzz/seeds/exports); logs go to build/fuzz/logs.
# FUZZ_RUNS=N also ends a target after N runs.
# Fails when a target crashes, leaks, hangs or a sanitizer reports; the input that did it is left
# in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(exports receipt_xml mail_receipt layout pictures counters rtserver_answers
    epos_answers escpos_decoder http_answers)
fi
root=$(pwd)
build=$root/build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZQRP_FUZZ=ON -DZQRP_BUILD_TESTS=OFF -DZQRP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target zqrp_fuzzers

# Export seeds: the export's index in a first byte, then the request in UTF-16LE.
port=45871
exports_seeds=$build/seeds/exports
rm -rf "$exports_seeds"
mkdir -p "$exports_seeds"
seed_export() {  # index file
  {
    printf "\\x$(printf %02x "$1")"
    sed -e "s/{{PORT}}/$port/" -e 's/{{HANDLE}}/1/' "$2" | iconv -f UTF-8 -t UTF-16LE
  } >"$exports_seeds/$1-$(basename "$2")"
}
seed_export 8 samples/demo-open.xml
seed_export 0 samples/demo-receipt.xml
seed_export 3 samples/demo-nfreceipt.xml
seed_export 5 samples/demo-drawer.xml
seed_export 9 samples/demo-close.xml
for f in fuzz/seeds/exports/*.xml; do
  name=$(basename "$f")
  seed_export "$((10#${name%%-*}))" "$f"
done

seeds_of() {
  case "$1" in
    exports) echo "$exports_seeds" ;;
    mail_receipt) echo "$root/fuzz/seeds/receipt_xml" ;;
    *) echo "$root/fuzz/seeds/$1" ;;
  esac
}

mkdir -p "$build/logs" "$build/artifacts"
run_target() {
  local target=$1
  local corpus=$build/corpus/$target work=$build/work/$target
  mkdir -p "$corpus" "$work/home"
  (cd "$work" && ZQRP_HOME="$work/home" "$build/fuzz/fuzz_$target" \
    -max_total_time="$seconds" ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$corpus" "$(seeds_of "$target")") \
    >"$build/logs/$target.log" 2>&1
}

failed=()
pids=()
names=()
finish_one() {
  local i
  wait -n -p done_pid || true
  for i in "${!pids[@]}"; do
    if [ "${pids[$i]}" = "$done_pid" ]; then
      wait "$done_pid" && status=0 || status=$?
      report "${names[$i]}" "$status"
      unset 'pids[i]' 'names[i]'
    fi
  done
}
report() {
  local target=$1 status=$2 runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ${runs:-?} runs, clean"
  else
    echo "fuzz $target: FAILED (status $status) after ${runs:-?} runs; see $build/logs/$target.log"
    tail -n 30 "$build/logs/$target.log"
    failed+=("$target")
  fi
}
for target in "${targets[@]}"; do
  if [ ${#pids[@]} -ge 2 ]; then finish_one; fi
  run_target "$target" &
  pids+=($!)
  names+=("$target")
done
while [ ${#pids[@]} -gt 0 ]; do finish_one; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
