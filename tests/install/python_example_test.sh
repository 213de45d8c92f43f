#!/usr/bin/env bash
# The Python example prints its receipt through the built library on the virtual printer.
source "$(dirname "$0")/common.sh"
print_on_virtual_printer "$ZQRP_BUILD_DIR/zqrp" "$scratch/paper" "${run_uninstrumented[@]}" \
  python3 "$ZQRP_SOURCE_DIR/examples/print_receipt.py" \
  --library "$ZQRP_BUILD_DIR/ZQRP_GENERIC_10.so" 127.0.0.1 @PORT@
check_receipt "$scratch/paper"
