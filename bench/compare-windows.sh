#!/usr/bin/env bash
# The 30-line PRINTFR through the Linux library and through the Windows DLL under Wine, timed by
# the same program (bench/dll_printfr.cpp) in one run, interleaved, against one native loopback
# printer: the medians and their ratio. The bare connection a receipt costs each system (the
# library's socket calls without the library) is timed alongside, and so is the receipt through
# a connection library (the tests' stand-in transport) instead of a socket: the libraries' own
# work, told from the systems' sockets.
#   bench/compare-windows.sh [RUNS]
# Needs the release build (build/release, with benchmarks) and the Windows build with its tests
# (build/win64 or build/win32: ARCH=win32 picks the 32-bit one).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
arch=${ARCH:-win64}
wine=/usr/lib/wine/wine64
[ "$arch" = win32 ] && wine=/usr/lib/wine/wine
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQRP_BUILD_TESTS=OFF \
  -DZQRP_BUILD_BENCH=ON > /dev/null
cmake --build build/release --target zqrp_dll_bench ZQRP_GENERIC_10 > /dev/null
cmake --build "build/$arch" --target zqrp_dll_bench ZQRP_GENERIC_10 StandInTransport > /dev/null
home=$(mktemp -d)
c++ -O2 -shared -fPIC tests/plugins/StandInTransport.cpp -o "$home/StandInTransport.so"
build/release/bench/zqrp_dll_bench --printer > "$home/port" &
printer=$!
trap 'kill $printer; rm -rf "$home"' EXIT
for _ in $(seq 50); do [ -s "$home/port" ] && break; sleep 0.1; done
export ZQRP_BENCH_PRINTER_PORT=$(cat "$home/port")
export WINEPREFIX=$PWD/build/$arch/wineprefix WINEDEBUG=-all
linux() { ZQRP_HOME="$home/linux" build/release/bench/zqrp_dll_bench "$@" | cut -d' ' -f1; }
windows() {
  (cd "build/$arch" && ZQRP_HOME="$home/windows" "$wine" zqrp_dll_bench.exe "$@" |
    cut -d' ' -f1 | tr -d '\r')
}
receipt_l=() receipt_w=() connection_l=() connection_w=() library_l=() library_w=()
for _ in $(seq "$runs"); do
  receipt_l+=("$(linux "$PWD/build/release/ZQRP_GENERIC_10.so")")
  receipt_w+=("$(windows ZQRP_GENERIC_10.dll)")
  connection_l+=("$(linux --connections)")
  connection_w+=("$(windows --connections)")
  library_l+=("$(ZQRP_BENCH_TRANSPORT="$home/StandInTransport.so" linux \
    "$PWD/build/release/ZQRP_GENERIC_10.so")")
  library_w+=("$(ZQRP_BENCH_TRANSPORT="$PWD/build/$arch/plugins/StandInTransport.dll" windows \
    ZQRP_GENERIC_10.dll)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
rl=$(median "${receipt_l[@]}")
rw=$(median "${receipt_w[@]}")
cl=$(median "${connection_l[@]}")
cw=$(median "${connection_w[@]}")
ll=$(median "${library_l[@]}")
lw=$(median "${library_w[@]}")
echo "PRINTFR 30 lines, us a receipt: Linux ${receipt_l[*]} (median $rl); $arch under Wine ${receipt_w[*]} (median $rw)"
echo "bare connection, us: Linux ${connection_l[*]} (median $cl); $arch under Wine ${connection_w[*]} (median $cw)"
echo "PRINTFR through a connection library, us: Linux ${library_l[*]} (median $ll); $arch under Wine ${library_w[*]} (median $lw)"
python3 -c "
rl, rw, cl, cw, ll, lw = $rl, $rw, $cl, $cw, $ll, $lw
print(f'ratio Wine/Linux, receipts to the printer: {rw / rl:.2f}; bare connections: {cw / cl:.2f}')
print(f'a receipt less its connection: Linux {rl - cl:.1f} us, Wine {rw - cw:.1f} us, ratio {(rw - cw) / (rl - cl):.2f}')
print(f'ratio Wine/Linux, receipts through a connection library: {lw / ll:.2f}')"
