#!/usr/bin/env bash
# The set-up script: a wrong option is refused with its usage, and on a machine that has every
# package (this one, after the test command's own set-up) it only checks, says nothing and
# installs nothing.
source "$(dirname "$0")/common.sh"
setup="$ZQRP_SOURCE_DIR/scripts/setup.sh"
set +e
"$setup" --bogus > "$scratch/bogus.out" 2> "$scratch/bogus.err"
status=$?
set -e
expect_eq "status of a wrong option" "$status" 2
expect_eq "usage" "$(cat "$scratch/bogus.err")" "usage: scripts/setup.sh [--tests] [--windows]"
expect_eq "output of a wrong option" "$(cat "$scratch/bogus.out")" ""
expect_eq "set-up with everything present" "$("$setup" --tests 2>&1)" ""
