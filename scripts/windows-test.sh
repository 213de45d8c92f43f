#!/usr/bin/env bash
# The Windows build: installs the cross compilers and Wine, builds the third-party libraries
# (cached), builds ZQRP_GENERIC_10.dll for 32-bit and 64-bit Windows and runs its tests under
# Wine (32-bit and 64-bit).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows
scripts/windows-deps.sh win32 win64
windeps=${ZQRP_WINDEPS:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/zqrp-windeps}
# The Linux build's zqrp, when there is one, for the comparison of the two tools' prints.
linux_tool=""
[ -x build/test/zqrp ] && linux_tool=$PWD/build/test/zqrp
# Its driver of the Windows devices under Wine (spooler, COM ports).
linux_wine_devices=""
[ -x build/test/tests/zqrp_wine_devices ] && linux_wine_devices=$PWD/build/test/tests/zqrp_wine_devices
for arch in win32 win64; do
  cmake -S . -B "build/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch.cmake" \
    -DZQRP_WINDOWS_PREFIX="$windeps/$arch/prefix" \
    -DZQRP_LINUX_TOOL="$linux_tool" -DZQRP_LINUX_WINE_DEVICES="$linux_wine_devices" > /dev/null
  cmake --build "build/$arch" -j2
done
for arch in win32 win64; do
  (cd "build/$arch" && ctest --output-on-failure)
done
