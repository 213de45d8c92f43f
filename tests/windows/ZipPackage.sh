#!/usr/bin/env bash
# The Windows package built by cpack holds exactly what a store copies and an integrator needs.
#   tests/windows/ZipPackage.sh BUILD_DIR NAME   (NAME: zqrp-VERSION-win32 or -win64)
set -euo pipefail
build=$1
name=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
actual=$(python3 -c 'import sys, zipfile
for n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()):
    print(n)' "$out/$name.zip")
expected=$(sed "s|^|$name/|" << 'LIST'
README.md
ZQRP_GENERIC_10.dll
docs/
docs/README.md
docs/calls.md
docs/layouts.md
docs/plugins.md
docs/printers.md
docs/receipts.md
docs/store.md
examples/
examples/print_receipt.c
examples/requests/
examples/requests/close.xml
examples/requests/open.xml
examples/requests/printfr.xml
include/
include/ZQRP_GENERIC_10.h
include/ZQRP_OPOS.h
include/ZQRP_PLUGINS.h
include/schemas/
include/schemas/README.md
include/schemas/common.xsd
include/schemas/requests/
include/schemas/requests/CLOSE.xsd
include/schemas/requests/DISPLAY.xsd
include/schemas/requests/EJREPORT.xsd
include/schemas/requests/GETDEPTTABLE.xsd
include/schemas/requests/GETDRSTATUS.xsd
include/schemas/requests/GETEJFILES.xsd
include/schemas/requests/GETLOTTERYRCPTSTATUS.xsd
include/schemas/requests/GETSTATUS.xsd
include/schemas/requests/GETVATTABLE.xsd
include/schemas/requests/OPEN.xsd
include/schemas/requests/OPENDR.xsd
include/schemas/requests/PAY.xsd
include/schemas/requests/PRINTFR.xsd
include/schemas/requests/PRINTNFR.xsd
include/schemas/requests/PRINTXR.xsd
include/schemas/requests/PRINTZR.xsd
include/schemas/requests/REPRINTFR.xsd
include/schemas/requests/SET.xsd
include/schemas/requests/SETDATETIME.xsd
include/schemas/requests/SETDEPTTABLE.xsd
include/schemas/requests/SETVATTABLE.xsd
include/schemas/results/
include/schemas/results/CLOSE.xsd
include/schemas/results/DISPLAY.xsd
include/schemas/results/EJREPORT.xsd
include/schemas/results/GETDEPTTABLE.xsd
include/schemas/results/GETDRSTATUS.xsd
include/schemas/results/GETEJFILES.xsd
include/schemas/results/GETLOTTERYRCPTSTATUS.xsd
include/schemas/results/GETSTATUS.xsd
include/schemas/results/GETVATTABLE.xsd
include/schemas/results/OPEN.xsd
include/schemas/results/OPENDR.xsd
include/schemas/results/PAY.xsd
include/schemas/results/PRINTFR.xsd
include/schemas/results/PRINTNFR.xsd
include/schemas/results/PRINTXR.xsd
include/schemas/results/PRINTZR.xsd
include/schemas/results/REPRINTFR.xsd
include/schemas/results/SET.xsd
include/schemas/results/SETDATETIME.xsd
include/schemas/results/SETDEPTTABLE.xsd
include/schemas/results/SETVATTABLE.xsd
lib/
lib/ZQRP_GENERIC_10.def
lib/libZQRP_GENERIC_10.dll.a
licenses/
licenses/LiberationMono.txt
zqrp.exe
LIST
)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
