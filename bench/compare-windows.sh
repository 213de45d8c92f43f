#!/usr/bin/env bash
# The 30-line PRINTFR through the Linux library and through the Windows DLL under Wine, timed by
# the same program (bench/dll_printfr.cpp) in one run, interleaved: the medians and their ratio.
#   bench/compare-windows.sh [RUNS]
# Needs the release build (build/release, with benchmarks) and the Windows build (build/win64 or
# build/win32: ARCH=win32 picks the 32-bit one).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
arch=${ARCH:-win64}
wine=/usr/lib/wine/wine64
[ "$arch" = win32 ] && wine=/usr/lib/wine/wine
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQRP_BUILD_TESTS=OFF \
  -DZQRP_BUILD_BENCH=ON > /dev/null
cmake --build build/release --target zqrp_dll_bench ZQRP_GENERIC_10 > /dev/null
cmake --build "build/$arch" --target zqrp_dll_bench ZQRP_GENERIC_10 > /dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export WINEPREFIX=$PWD/build/$arch/wineprefix WINEDEBUG=-all
linux=()
windows=()
for _ in $(seq "$runs"); do
  linux+=("$(ZQRP_HOME="$home/linux" build/release/bench/zqrp_dll_bench \
    "$PWD/build/release/ZQRP_GENERIC_10.so" | cut -d' ' -f1)")
  windows+=("$(cd "build/$arch" && ZQRP_HOME="$home/windows" "$wine" zqrp_dll_bench.exe \
    ZQRP_GENERIC_10.dll | cut -d' ' -f1 | tr -d '\r')")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
l=$(median "${linux[@]}")
w=$(median "${windows[@]}")
echo "PRINTFR 30 lines, us a receipt: Linux ${linux[*]} (median $l); $arch under Wine ${windows[*]} (median $w)"
echo "ratio Wine/Linux: $(python3 -c "print(f'{$w / $l:.2f}')")"
