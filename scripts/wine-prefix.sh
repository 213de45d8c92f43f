#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once (a stamp file marks it done):
#   scripts/wine-prefix.sh WINE PREFIX
# The user's regional settings are those of the "C" locale the Linux tests run with (dates
# mm/dd/yy, "." decimals, no grouping), so both builds write dates and amounts alike; the
# fonts the driver asks for by name resolve to the Liberation fonts, as fontconfig resolves them
# on Linux.
set -euo pipefail
wine=$1
prefix=$2
stamp=$prefix/.zqrp-prefix-1
[ -f "$stamp" ] && exit 0
export WINEPREFIX=$prefix WINEDEBUG=-all
# WINEARCH (win32 for a 32-bit prefix) comes from the caller.
mkdir -p "$prefix"
"$wine" wineboot -i > /dev/null 2>&1
reg() { "$wine" reg add "$1" /v "$2" /d "$3" /f > /dev/null; }
international='HKCU\Control Panel\International'
reg "$international" sShortDate MM/dd/yy
reg "$international" sLongDate "dddd, MMMM d, yyyy"
reg "$international" sDate /
reg "$international" sTime :
reg "$international" sDecimal .
reg "$international" sThousand ""
reg "$international" s1159 AM
reg "$international" s2359 PM
fonts='HKCU\Software\Wine\Fonts\Replacements'
reg "$fonts" "Courier New" "Liberation Mono"
reg "$fonts" Consolas "Liberation Mono"
reg "$fonts" Arial "Liberation Sans"
"$wine" wineboot -s > /dev/null 2>&1 || true
touch "$stamp"
