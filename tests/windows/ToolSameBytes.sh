#!/usr/bin/env bash
# zqrp.exe under Wine and the Linux zqrp print the README's example receipt (OPEN, PRINTFR,
# CLOSE through the library) each on its own virtual printer: the printers must receive the
# same bytes and draw the same paper, and the calls answer the same results.
# The C example built for Windows (print_receipt.exe, the same three requests) must print the
# same too. (The receipt shows the minute it is printed in: the runs are made within one.)
#   tests/windows/ToolSameBytes.sh WINE ZQRP_EXE LINUX_ZQRP SOURCE_DIR PRINT_RECEIPT_EXE
set -euo pipefail
wine=$1
windows_zqrp=$2
linux_zqrp=$3
source=$4
example=$5
source "$(dirname "$0")/common.sh"

# Prints the receipt with the tool given (its printer in the background) into $work/$name; with
# --example, through the C example instead of the tool's call.
print_with() {
  local name=$1
  shift
  local through_example=0
  if [ "$1" = --example ]; then
    through_example=1
    shift
  fi
  local port
  port=$(free_port)
  "$@" printer --listen "127.0.0.1:$port" --out "$work/$name/paper" > "$work/$name/printer.out" 2>&1 &
  local printer=$!
  for _ in $(seq 100); do grep -q listening "$work/$name/printer.out" && break; sleep 0.1; done
  if [ $through_example = 1 ]; then
    (cd "$source" && ZQRP_HOME="$work/$name/home" "$wine" "$example" 127.0.0.1 "$port" \
      examples/requests > "$work/$name/call.out")
  else
    # The requests from a folder named with "è": the tool reads its arguments as UTF-8.
    (cd "$work" && ZQRP_HOME="$work/$name/home" "$@" call --set ADDRESS=127.0.0.1 \
      --set PORT="$port" OPEN richieste-è/open.xml PRINTFR richieste-è/printfr.xml \
      CLOSE richieste-è/close.xml > "$work/$name/call.out")
  fi
  # The printer names a job once all its files are written (a loaded machine under Wine may
  # take seconds for the first picture).
  for _ in $(seq 300); do grep -q '^job 2:' "$work/$name/printer.out" && break; sleep 0.1; done
  kill "$printer"
  wait "$printer" || true
}

cp -r "$source/examples/requests" "$work/richieste-è"
# The receipt prints the minute it is printed in: the three runs must fall in one minute. They
# start early in a minute and are run again when they straddle two.
for attempt in 1 2 3; do
  second=$(date +%S)
  [ "${second#0}" -gt 40 ] && sleep $((61 - ${second#0}))
  minute=$(date +%Y%m%d%H%M)
  rm -rf "$work/windows" "$work/linux" "$work/example"
  mkdir -p "$work/windows" "$work/linux" "$work/example"
  print_with windows "$wine" "$windows_zqrp"
  print_with linux "$linux_zqrp"
  print_with example --example "$wine" "$windows_zqrp"
  [ "$(date +%Y%m%d%H%M)" = "$minute" ] && break
  echo "attempt $attempt straddled two minutes: printing again"
done
status=0
for printed in windows example; do
  for file in job-1.bin job-1.txt job-1.png job-2.bin job-2.txt job-2.png; do
    if ! cmp -s "$work/linux/paper/$file" "$work/$printed/paper/$file"; then
      echo "$printed: $file differs (or is missing)"
      status=1
    fi
  done
done
if [ $status != 0 ]; then
  for printed in linux windows example; do
    echo "== $printed: the calls"; cat "$work/$printed/call.out"
    echo "== $printed: the printer"; cat "$work/$printed/printer.out"
    ls -l "$work/$printed/paper"
  done
fi
# The results agree but for the log file's path.
if ! diff <(grep -v LogFileName "$work/linux/call.out") \
  <(grep -v LogFileName "$work/windows/call.out"); then
  status=1
fi
exit $status
