#!/usr/bin/env bash
# Builds the release library and the zqrp command, then runs the sample request.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j2
build/release/zqrp call VERSION samples/version.txt OPEN samples/open.xml
