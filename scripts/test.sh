#!/usr/bin/env bash
# Installs the packages, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQRP_SANITIZE=ON
cmake --build build/test -j2
cd build/test
ctest --output-on-failure -j2
# Every fuzz target for 20 seconds on its corpus (clang, libFuzzer).
cd ../..
fuzz/run.sh 20
# The Windows build of what is ported so far, its tests under Wine.
scripts/windows-test.sh
# The README's main job on a fresh Debian 12 (a minimal system made by debootstrap).
scripts/fresh-machine-test.sh
