#!/usr/bin/env bash
# The Python example prints its receipt on the virtual printer through the library it finds by
# itself: installed under a prefix, by pkg-config with PKG_CONFIG_PATH as the README says; the
# build's, by ZQRP_LIBRARY.
source "$(dirname "$0")/common.sh"
prefix="$scratch/prefix"
cmake --install "$ZQRP_BUILD_DIR" --prefix "$prefix" > "$scratch/install.log"
print_on_virtual_printer "$prefix/bin/zqrp" "$scratch/paper-prefix" \
  env PKG_CONFIG_PATH="$prefix/lib/pkgconfig" "${run_uninstrumented[@]}" \
  python3 "$prefix/share/doc/zqrp/examples/print_receipt.py" 127.0.0.1 @PORT@
check_receipt "$scratch/paper-prefix"
print_on_virtual_printer "$ZQRP_BUILD_DIR/zqrp" "$scratch/paper-build" \
  env ZQRP_LIBRARY="$ZQRP_BUILD_DIR/ZQRP_GENERIC_10.so" "${run_uninstrumented[@]}" \
  python3 "$ZQRP_SOURCE_DIR/examples/print_receipt.py" 127.0.0.1 @PORT@
check_receipt "$scratch/paper-build"
