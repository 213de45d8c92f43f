#!/usr/bin/env bash
# Builds the release library and the zqrp command, then runs the sample request.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j2 --target zqrp
build/release/zqrp call OPEN samples/open.xml VERSION samples/version.txt
