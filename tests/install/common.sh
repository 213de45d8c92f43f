# shellcheck shell=bash
# Shared by the tests of the installed tree, the examples and the Debian package (sourced).
# From the environment: ZQRP_SOURCE_DIR, ZQRP_BUILD_DIR, ZQRP_BUILD_TYPE, ZQRP_SANITIZE (1 or 0)
# and CC, the C compiler of the build.
set -euo pipefail
export LC_ALL=C

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zqrp-install-test.XXXXXX")
printer_pid=""
# The scratch folder goes at the end, unless the test failed: then it is kept for a look.
cleanup() {
  local status=$?
  if [ -n "$printer_pid" ]; then kill "$printer_pid" 2>/dev/null || true; fi
  if [ "$status" -eq 0 ]; then rm -rf "$scratch"; else echo "files of the failed test: $scratch"; fi
}
trap cleanup EXIT
export ZQRP_HOME="$scratch/home"
mkdir -p "$ZQRP_HOME"

# How C programs are built against the library. A sanitized build's library needs the sanitizer
# runtime loaded first: C programs built here carry it themselves; programs that do not (Python)
# get it preloaded by run_uninstrumented, without the leak check (the interpreter keeps its memory
# to the end by design).
example_cflags=(-std=c11 -Wall -Wextra -Wpedantic -Werror)
run_uninstrumented=()
if [ "$ZQRP_SANITIZE" = 1 ]; then
  example_cflags+=(-fsanitize=address,undefined -fno-omit-frame-pointer)
  run_uninstrumented=(env "LD_PRELOAD=$("$CC" -print-file-name=libasan.so)"
    "ASAN_OPTIONS=detect_leaks=0")
fi

# The version the build takes from resources/version.txt (its last block) and the text of the
# VERSION export: "Version " + version + " - " + the release date as the "C" locale's mm/dd/yy.
version=$(sed -n 's/^\$VERSION=\([0-9.]*\).*/\1/p' "$ZQRP_SOURCE_DIR/resources/version.txt" |
  tail -n 1)
release=$(sed -n 's/^\$RELEASEDATE=\([0-9\/]*\).*/\1/p' "$ZQRP_SOURCE_DIR/resources/version.txt" |
  tail -n 1)
version_text="Version $version - ${release:3:2}/${release:0:2}/${release:8:2}"

# Fails unless ACTUAL is EXPECTED, showing both: expect_eq WHAT ACTUAL EXPECTED.
expect_eq() {
  [ "$2" = "$3" ] || { echo "$1: got [$2], expected [$3]" && return 1; }
}

# The files an installation holds, relative to its prefix ("PATH -> TARGET" for a link), sorted.
expected_files() {
  local config
  config=$(echo "${ZQRP_BUILD_TYPE:-noconfig}" | tr '[:upper:]' '[:lower:]')
  {
    sed "s/@CONFIG@/$config/" "$ZQRP_SOURCE_DIR/tests/install/installed-files.txt"
    for header in "$ZQRP_SOURCE_DIR"/include/ZQRP_*.h; do
      echo "include/zqrp/$(basename "$header")"
    done
    (cd "$ZQRP_SOURCE_DIR" && find schemas -type f | sed 's|^|include/zqrp/|')
  } | LC_ALL=C sort
}

# Runs COMMAND... while the virtual printer of the zqrp command ZQRP listens on a free loopback
# port, recording into DIR; "@PORT@" in COMMAND is that port. Fails unless the command succeeds
# and the printer records job 2 (OPEN connects once without printing; PRINTFR prints job 2).
print_on_virtual_printer() {
  local zqrp=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  "$zqrp" printer --listen 127.0.0.1:0 --out "$dir" > "$dir/printer.log" 2>&1 &
  printer_pid=$!
  local port=""
  for _ in $(seq 600); do
    port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$dir/printer.log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  if [ -z "$port" ]; then
    echo "the virtual printer did not start:" && cat "$dir/printer.log" && return 1
  fi
  "${@//@PORT@/$port}" > "$dir/program.log" 2>&1 || {
    echo "$* failed:" && cat "$dir/program.log" && return 1
  }
  for _ in $(seq 600); do
    grep -q '^job 2:' "$dir/printer.log" && break
    sleep 0.05
  done
  kill "$printer_pid"
  wait "$printer_pid" || true
  printer_pid=""
  if ! grep -q '^job 2:' "$dir/printer.log"; then
    echo "the receipt did not arrive:" && cat "$dir/printer.log" "$dir/program.log" && return 1
  fi
}

# Checks that the receipt the printer of DIR decoded is the one of examples/requests/printfr.xml,
# all of it; the time of printing, which the receipt shows, reads DD-MM-YYYY HH:MM.
check_receipt() {
  diff -u "$ZQRP_SOURCE_DIR/tests/install/receipt.txt" <(sed -E \
    's/^( +)[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}$/\1DD-MM-YYYY HH:MM/' "$1/job-2.txt")
}
