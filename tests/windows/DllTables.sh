#!/usr/bin/env bash
# The tables of the built DLL, read with objdump -p and compared whole: its module name, every
# export with its ordinal, and the DLLs it imports (only those every Windows has).
#   tests/windows/DllTables.sh OBJDUMP DLL
set -euo pipefail
objdump=$1
dll=$2
tables=$("$objdump" -p "$dll")
actual=$(
  echo "name $(sed -n 's/^Name \t*[0-9a-f]* //p' <<< "$tables")"
  base=$(sed -n 's/^Export Address Table -- Ordinal Base //p' <<< "$tables")
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$tables" |
    sed -n 's/^\t\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' |
    while read -r index name; do echo "export $((base + index)) $name"; done | sort -k2,2n
  sed -n 's/^\tDLL Name: //p' <<< "$tables" | tr '[:upper:]' '[:lower:]' | sort | sed 's/^/import /'
)
expected="name ZQRP_GENERIC_10.dll
export 3 PRINTFR
export 4 PRINTXR
export 5 PRINTZR
export 6 PRINTNFR
export 7 DISPLAY
export 8 OPENDR
export 9 GETSTATUS
export 10 SETDATETIME
export 11 OPEN
export 12 CLOSE
export 13 GETDRSTATUS
export 14 SET
export 15 EJREPORT
export 16 GETVATTABLE
export 17 SETVATTABLE
export 18 GETDEPTTABLE
export 19 SETDEPTTABLE
export 20 PAY
export 21 REPRINTFR
export 22 GETLOTTERYRCPTSTATUS
export 23 GETEJFILES
export 24 VERSION
export 25 ZQRP_Call
export 26 ZQRP_Free
import advapi32.dll
import bcrypt.dll
import crypt32.dll
import gdi32.dll
import kernel32.dll
import msvcrt.dll
import ole32.dll
import oleaut32.dll
import user32.dll
import winspool.drv
import ws2_32.dll"
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
