#!/usr/bin/env bash
# Installs the Debian packages the project needs: what building and running the library and the
# zqrp command need; with --tests also what the tests, benchmarks, fuzzing and packaging need;
# with --windows the mingw-w64 cross compilers, Wine (64-bit, and 32-bit from the i386
# architecture) and the source-package entries of the archive (for scripts/windows-deps.sh). Needs root (or sudo). Idempotent: when everything is present it
# only checks and returns.
#   scripts/setup.sh [--tests] [--windows]
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config libpugixml-dev libcurl4-openssl-dev
  libqrencode-dev libzint-dev libhpdf-dev libcairo2-dev libpango1.0-dev libturbojpeg0-dev
  libcups2-dev libssl-dev libpng-dev libxml2-dev fonts-liberation2 fonts-dejavu-core
  ca-certificates)
windows=0
for option in "$@"; do
  case $option in
    --tests)
      packages+=(libgtest-dev libgmock-dev libbenchmark-dev cups cups-client zbar-tools socat
        poppler-utils qpdf openssl clang libclang-rt-14-dev dpkg-dev lintian file python3
        debootstrap chromium python3-websocket)
      ;;
    --windows)
      windows=1
      packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
        dpkg-dev wine64 wine32:i386 libcups2:i386 ghostscript)
      ;;
    *)
      echo "usage: scripts/setup.sh [--tests] [--windows]" >&2
      exit 2
      ;;
  esac
done
SUDO=""
if [ "$(id -u)" -ne 0 ] && command -v sudo > /dev/null; then SUDO="sudo"; fi
# The Windows libraries are built from the archive's source packages: its deb-src entry.
if [ "$windows" = 1 ] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list \
  /etc/apt/sources.list.d/; then
  echo "Adding the source packages of the archive (/etc/apt/sources.list.d/zqrp-src.sources)"
  sed -n 's/^Types: deb$/Types: deb-src/; /^Types:/,/^$/p' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/zqrp-src.sources > /dev/null
  $SUDO apt-get update
fi
# 32-bit Wine runs the 32-bit DLL's tests: it comes from the i386 architecture.
if [ "$windows" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture (for 32-bit Wine)"
  $SUDO dpkg --add-architecture i386
  $SUDO apt-get update
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  if [ -z "$SUDO" ]; then
    echo "scripts/setup.sh: installing packages needs root or sudo; missing: ${missing[*]}" >&2
    exit 1
  fi
fi
echo "Installing ${#missing[@]} Debian packages (this takes a few minutes the first time):"
echo "  ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt shows each package as it is downloaded, unpacked and set up.
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
