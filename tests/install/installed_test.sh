#!/usr/bin/env bash
# cmake --install into a throw-away prefix: the files it holds, the zqrp command finding the
# installed library, and the C example built from the installed tree with pkg-config and with
# find_package(zqrp), each printing its receipt on the virtual printer.
source "$(dirname "$0")/common.sh"
prefix="$scratch/prefix"
cmake --install "$ZQRP_BUILD_DIR" --prefix "$prefix" > "$scratch/install.log"

( cd "$prefix" && find . \( -type l -printf '%P -> %l\n' \) -o \( -type f -printf '%P\n' \) |
  LC_ALL=C sort ) > "$scratch/files.txt"
diff -u <(expected_files) "$scratch/files.txt"

expect_eq "RUNPATH of zqrp" \
  "$(readelf -d "$prefix/bin/zqrp" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')" \
  '$ORIGIN/../lib/zqrp:$ORIGIN'
# No run path anywhere holds an empty entry (the current folder): built or installed.
for binary in "$ZQRP_BUILD_DIR"/zqrp "$ZQRP_BUILD_DIR"/*.so "$ZQRP_BUILD_DIR"/plugins/*.so \
  "$ZQRP_BUILD_DIR"/tests/zqrp_* "$prefix"/bin/* "$prefix"/lib/zqrp/*.so; do
  [ "$(head -c 4 "$binary" | tail -c 3)" = ELF ] || continue
  path=$(readelf -d "$binary" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]$/\1/p')
  if [[ -n $path && ( :$path: == *::* ) ]]; then
    echo "$binary has an empty entry in its run path [$path]" && exit 1
  fi
done
expect_eq "zqrp --version" "$("$prefix/bin/zqrp" --version)" "$version_text"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
expect_eq "pkg-config --modversion" "$(pkg-config --modversion zqrp)" "$version"
examples="$prefix/share/doc/zqrp/examples"
mkdir -p "$scratch/pkgconfig"
# shellcheck disable=SC2046 # pkg-config answers several words
"$CC" "${example_cflags[@]}" "$examples/print_receipt.c" $(pkg-config --cflags --libs zqrp) \
  -o "$scratch/pkgconfig/print_receipt"

cmake -S "$examples" -B "$scratch/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_C_FLAGS="${example_cflags[*]}" > "$scratch/cmake.log"
cmake --build "$scratch/cmake" > "$scratch/build.log"

for build in pkgconfig cmake; do
  print_on_virtual_printer "$prefix/bin/zqrp" "$scratch/paper-$build" \
    "$scratch/$build/print_receipt" 127.0.0.1 @PORT@ "$examples/requests"
  check_receipt "$scratch/paper-$build"
done
