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
# The XML Schemas go with the headers, whatever files schemas/ holds.
source=$(cd "$(dirname "$0")/../.." && pwd)
schemas=$(cd "$source" && find schemas -type d -printf '%p/\n' -o -type f -print |
  sed 's|^schemas|include/schemas|')
expected=$( (echo "$schemas"; cat) << 'LIST' | LC_ALL=C sort | sed "s|^|$name/|"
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
