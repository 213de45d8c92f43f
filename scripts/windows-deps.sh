#!/usr/bin/env bash
# Builds the third-party libraries of the Windows DLL from Debian's source packages of the
# versions Debian 12 ships, with mingw-w64, as static libraries into a prefix per architecture:
#   $ZQRP_WINDEPS/ARCH/prefix   (ARCH: win32, win64)
# ZQRP_WINDEPS defaults to the user's cache ($XDG_CACHE_HOME/zqrp-windeps, else
# ~/.cache/zqrp-windeps), outside the source tree, so that a new checkout (a CI run) builds
# nothing again. Each library is built once per version: a second run only checks the stamps
# (and builds what a new version of a source package brings).
#   scripts/windows-deps.sh [win32|win64 ...]     (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(win32 win64)
cache=${ZQRP_WINDEPS:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/zqrp-windeps}
sources=$cache/src
mkdir -p "$sources"

# The source packages and how each is configured (CMake options beyond the common ones).
packages=(pugixml libpng1.6 qrencode zint libharu curl googletest)
declare -A options=(
  [pugixml]="-DPUGIXML_BUILD_TESTS=OFF"
  [libpng1.6]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON"
  [qrencode]="-DWITH_TOOLS=OFF -DWITH_TESTS=OFF"
  [zint]="-DZINT_SHARED=OFF -DZINT_STATIC=ON -DZINT_FRONTEND=OFF -DZINT_QT=OFF -DZINT_USE_PNG=OFF -DZINT_USE_QT=OFF"
  [libharu]="-DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF"
  [curl]="-DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON -DHTTP_ONLY=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DENABLE_UNICODE=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none"
  [googletest]="-DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF"
)

# The source folder of a package's version, fetched with apt-get source once.
source_folder() {
  local package=$1 version=$2 upstream folder
  upstream=${version#*:}
  upstream=${upstream%-*}
  folder=$(find "$sources" -maxdepth 1 -type d -name "${package}-${upstream}*" | head -n 1)
  if [ -z "$folder" ]; then
    # The whole source package when the archive gives all its parts; the upstream tarball alone
    # (what is built here) when the Debian part cannot be fetched.
    if ! (cd "$sources" && apt-get source -qq "$package=$version" > "$sources/$package.log" 2>&1); then
      local tarball
      tarball=$(find "$sources" -maxdepth 1 -name "${package}_${upstream}.orig.tar.*" | head -n 1)
      [ -n "$tarball" ] || { cat "$sources/$package.log" >&2; return 1; }
      mkdir -p "$sources/${package}-${upstream}"
      tar -xf "$tarball" -C "$sources/${package}-${upstream}" --strip-components=1
    fi
    folder=$(find "$sources" -maxdepth 1 -type d -name "${package}-${upstream}*" | head -n 1)
  fi
  echo "$folder"
}

for arch in "${archs[@]}"; do
  case $arch in win32 | win64) ;; *) echo "unknown architecture $arch" >&2 && exit 2 ;; esac
  prefix=$cache/$arch/prefix
  mkdir -p "$prefix"
  for package in "${packages[@]}"; do
    version=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | head -n 1)
    [ -n "$version" ] || { echo "no source package $package (deb-src missing?)" >&2 && exit 1; }
    stamp="$prefix/.built-$package-$version"
    [ -f "$stamp" ] && continue
    folder=$(source_folder "$package" "$version")
    echo "== $package $version for $arch"
    build=$cache/$arch/build-$package
    rm -rf "$build"
    # shellcheck disable=SC2086 # the options are several words
    cmake -S "$folder" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
      -DZQRP_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF ${options[$package]} \
      > "$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
    cmake --build "$build" -j2 >> "$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    cmake --install "$build" >> "$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    touch "$stamp"
  done
done
