#!/usr/bin/env bash
# cpack makes the Debian package: its name, control fields, dependencies and files; unpacked, its
# library loads with dlopen and answers its version, and its zqrp command finds it.
source "$(dirname "$0")/common.sh"
cpack -G DEB --config "$ZQRP_BUILD_DIR/CPackConfig.cmake" -B "$scratch/package" \
  > "$scratch/cpack.log" || { cat "$scratch/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$scratch/package/zqrp_${version}_$arch.deb"
[ -f "$deb" ] || { ls "$scratch/package"; exit 1; }

diff -u <(printf 'Package: zqrp\nVersion: %s\nArchitecture: %s\nSection: libs\n' "$version" \
  "$arch") <(dpkg-deb --field "$deb" Package Version Architecture Section)

# The packages depended on, by name: the libraries the library and the command link (found by
# dpkg-shlibdeps) and the PDF font. A sanitized build adds the sanitizer runtimes, and harfbuzz:
# pango's pkg-config names it and that build's link keeps it, though no symbol of it is used.
expected_depends=(fonts-liberation2 libc6 libcairo2 libcups2 libcurl4 libgcc-s1 libglib2.0-0
  libhpdf-2.3.0 libpango-1.0-0 libpangocairo-1.0-0 libpng16-16 libqrencode4 libstdc++6
  libturbojpeg0 libxml2 libzint2.11)
if [ "$ZQRP_SANITIZE" = 1 ]; then expected_depends+=(libasan8 libubsan1 libharfbuzz0b); fi
diff -u <(printf '%s\n' "${expected_depends[@]}" | LC_ALL=C sort) \
  <(dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort)
expect_eq Recommends "$(dpkg-deb --field "$deb" Recommends)" ca-certificates

diff -u <(expected_files | sed 's|^|usr/|') <(dpkg-deb --contents "$deb" |
  awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 ($7 == "->" ? " -> " $8 : "") }' |
  LC_ALL=C sort)

dpkg -x "$deb" "$scratch/root"
loaded=$("${run_uninstrumented[@]}" python3 -c '
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
library.ZQRP_Call.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                              ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_void_p)]
library.ZQRP_Call.restype = ctypes.c_int16
library.ZQRP_Free.argtypes = [ctypes.c_void_p]
output, error = ctypes.c_void_p(), ctypes.c_void_p()
status = library.ZQRP_Call(b"VERSION", b"ZQRP_GENERIC_10", ctypes.byref(output), ctypes.byref(error))
print(status, ctypes.string_at(output.value).decode())
library.ZQRP_Free(output)
library.ZQRP_Free(error)
' "$scratch/root/usr/lib/zqrp/ZQRP_GENERIC_10.so")
expect_eq "status and VERSION of the unpacked library" "$loaded" "0 $version_text"
expect_eq "unpacked zqrp --version" "$("$scratch/root/usr/bin/zqrp" --version)" "$version_text"

# Debian's package checker finds no error.
lintian --fail-on error --tag-display-limit 0 "$deb" > "$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log"; exit 1; }

# Installed on this machine (as root, when no zqrp package is installed already) the command
# writes nothing beside itself, and the purge leaves nothing of the package behind.
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W zqrp > /dev/null 2>&1; then
  dpkg -i "$deb" > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; exit 1; }
  trap 'dpkg --purge zqrp > /dev/null 2>&1 || true; cleanup' EXIT
  expect_eq "installed zqrp --version" "$(/usr/bin/zqrp --version)" "$version_text"
  state="$scratch/state"
  printf '%s' '<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Package</LogId><Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>text</Protocol></Parameters></r>' \
    > "$scratch/open.xml"
  (unset ZQRP_HOME; XDG_STATE_HOME="$state" /usr/bin/zqrp call OPEN "$scratch/open.xml") \
    > "$scratch/call.log" || { cat "$scratch/call.log"; exit 1; }
  grep -q "<LogFileName>$state/zqrp/LogFiles/FiscalPrinter/" "$scratch/call.log" ||
    { cat "$scratch/call.log"; exit 1; }
  files=$(dpkg -L zqrp)
  dpkg --purge zqrp > "$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; exit 1; }
  for path in $files /usr/bin/LogFiles /usr/bin/VeltoMailQueue /usr/bin/VeltoCounters; do
    case $path in /usr/bin/* | /usr/lib/zqrp* | /usr/share/doc/zqrp* | /usr/include/zqrp* | \
      /usr/lib/cmake/zqrp* | /usr/lib/pkgconfig/zqrp.pc | /usr/share/man/man1/zqrp.1.gz)
      if [ -e "$path" ] || [ -L "$path" ]; then echo "$path is left after the purge" && exit 1; fi
      ;;
    esac
  done
  trap cleanup EXIT
fi
