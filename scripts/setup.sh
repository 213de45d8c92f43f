#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev libpugixml-dev libcurl4-openssl-dev libqrencode-dev libzint-dev
  libhpdf-dev libcairo2-dev libpango1.0-dev libturbojpeg0-dev libcups2-dev cups
  cups-client fonts-liberation2 fonts-dejavu-core zbar-tools socat poppler-utils qpdf openssl ca-certificates libssl-dev libpng-dev
  clang libclang-rt-14-dev dpkg-dev file python3)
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
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
