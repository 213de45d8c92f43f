#!/usr/bin/env python3
"""Prints a small fiscal receipt through the ZQRP_GENERIC_10 library, with ctypes: OPEN a device
on the receipt printer at HOST:PORT, PRINTFR, CLOSE.

The requests are the files open.xml, printfr.xml and close.xml of the folder "requests" beside
this script; {{ADDRESS}} and {{PORT}} are replaced by the printer's address, {{HANDLE}} by the
handle OPEN answered.

Try it on the virtual printer of the zqrp command:
    zqrp printer --listen 127.0.0.1:9100 --out /tmp/paper &
    ZQRP_HOME=/tmp/till python3 print_receipt.py 127.0.0.1 9100
    cat /tmp/paper/job-2.txt
(ZQRP_HOME is the folder of the library's logs and counters.)

The library is the one --library names, else the one ZQRP_LIBRARY names, else the one pkg-config
knows (installed under another prefix than /usr: set PKG_CONFIG_PATH to PREFIX/lib/pkgconfig),
else /usr/lib/zqrp/ZQRP_GENERIC_10.so.
"""
import argparse
import ctypes
import os
import pathlib
import re
import subprocess
import sys

REQUESTS = pathlib.Path(__file__).resolve().parent / "requests"


def default_library():
    """The library of ZQRP_LIBRARY, else of pkg-config, else of the Debian package."""
    if os.environ.get("ZQRP_LIBRARY"):
        return os.environ["ZQRP_LIBRARY"]
    try:
        found = subprocess.run(["pkg-config", "--variable=library", "zqrp"],
                               capture_output=True, text=True, check=False)
        if found.returncode == 0 and found.stdout.strip():
            return found.stdout.strip()
    except OSError:  # no pkg-config
        pass
    return "/usr/lib/zqrp/ZQRP_GENERIC_10.so"


def load_library(path):
    """The library, with the types of its UTF-8 calls ZQRP_Call and ZQRP_Free."""
    library = ctypes.CDLL(path)
    library.ZQRP_Call.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                  ctypes.POINTER(ctypes.c_void_p),
                                  ctypes.POINTER(ctypes.c_void_p)]
    library.ZQRP_Call.restype = ctypes.c_int16
    library.ZQRP_Free.argtypes = [ctypes.c_void_p]
    library.ZQRP_Free.restype = None
    return library


def call(library, export, request):
    """Runs an export with a request, prints what it answered; returns (status, result XML)."""
    output = ctypes.c_void_p()
    error = ctypes.c_void_p()
    status = library.ZQRP_Call(export.encode(), request.encode(),
                               ctypes.byref(output), ctypes.byref(error))
    result = ctypes.string_at(output.value).decode() if output.value else ""
    message = ctypes.string_at(error.value).decode() if error.value else ""
    library.ZQRP_Free(output)
    library.ZQRP_Free(error)
    print(f"{export}: status {status}\n{result}")
    if message:
        print(f"error: {message}")
    return status, result


def request(name, **values):
    """The request file NAME with every {{KEY}} replaced by its value."""
    text = (REQUESTS / name).read_text(encoding="utf-8")
    for key, value in values.items():
        text = text.replace("{{" + key + "}}", str(value))
    return text


def main():
    parser = argparse.ArgumentParser(description="Prints a small fiscal receipt.")
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("--library", help="the library (default: $ZQRP_LIBRARY, else the one "
                        "pkg-config knows, else /usr/lib/zqrp/ZQRP_GENERIC_10.so)")
    args = parser.parse_args()

    path = args.library or default_library()
    try:
        library = load_library(path)
    except OSError as error:
        print(f"cannot load the library {path}: {error}", file=sys.stderr)
        return 1
    status, result = call(library, "OPEN",
                          request("open.xml", ADDRESS=args.host, PORT=args.port))
    if status != 0:
        return 1
    handle = re.search(r"<Handle>([^<]*)</Handle>", result).group(1)
    printed, _ = call(library, "PRINTFR", request("printfr.xml", HANDLE=handle))
    closed, _ = call(library, "CLOSE", request("close.xml", HANDLE=handle))
    return 0 if printed == 0 and closed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
