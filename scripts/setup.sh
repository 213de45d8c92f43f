#!/usr/bin/env bash
# Installs the Debian packages the project needs: what building and running the library and the
# zqrp command need, and with --tests also what the tests, benchmarks, fuzzing and packaging
# need. Needs root (or sudo). Idempotent: when everything is present it only checks and returns.
#   scripts/setup.sh [--tests]
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config libpugixml-dev libcurl4-openssl-dev
  libqrencode-dev libzint-dev libhpdf-dev libcairo2-dev libpango1.0-dev libturbojpeg0-dev
  libcups2-dev libssl-dev libpng-dev fonts-liberation2 fonts-dejavu-core ca-certificates)
if [ "${1:-}" = --tests ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev cups cups-client zbar-tools socat
    poppler-utils qpdf openssl clang libclang-rt-14-dev dpkg-dev lintian file python3)
elif [ -n "${1:-}" ]; then
  echo "usage: scripts/setup.sh [--tests]" >&2
  exit 2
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
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "scripts/setup.sh: installing packages needs root or sudo; missing: ${missing[*]}" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "Installing ${#missing[@]} Debian packages (this takes a few minutes the first time):"
echo "  ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt shows each package as it is downloaded, unpacked and set up.
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
