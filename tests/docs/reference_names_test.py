#!/usr/bin/env python3
"""Every element name the library's readers and writers use appears in the XML Schemas and in
the integrator's reference (docs/), so that neither can fall behind the code.

The names are gathered from the readers' calls in the source: first-child look-ups
(child("X"), FirstElement(node, "X")), the field tables of the document readers ({"X", ...}),
the value readers (Str(node, "X"), GetNodeValueAs...(node, "X"), ...) and the layout items'
attributes (Attribute(format, node, "X")); the results' names from the result writer
(Text("X", ...), Bool("X", ...), Open("X")...).

    tests/docs/reference_names_test.py SOURCE_DIR
"""
import glob
import os
import re
import sys

source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")


def read(path):
    with open(os.path.join(source, path), encoding="utf-8") as f:
        return f.read()


def files(*patterns):
    found = []
    for pattern in patterns:
        found += sorted(glob.glob(os.path.join(source, pattern)))
    return found


NAME = r'"([A-Za-z_][A-Za-z0-9_]*)"'
READER_CALLS = [
    r'child\(' + NAME + r'\)',
    r'FirstElement\([^,()]+,\s*' + NAME + r'\)',
    r'\{' + NAME + r',\s*(?:F<|[A-Z][A-Za-z]*<|&)',
    r'(?:Str|Int|Bool|Date|Amount|Text|Value|GetNodeValueAs[A-Za-z]*|Has|Child|Node)'
    r'\([a-zA-Z_.>-]+,\s*' + NAME,
]
LAYOUT_ATTRIBUTES = [r'Attribute\([a-zA-Z_]+,\s*[a-zA-Z_]+,\s*' + NAME + r'\)',
                     r'attribute\(' + NAME + r'\)']
RESULT_WRITES = [r'\.(?:Text|Bool|Int|Amount|Date|Open)\(' + NAME]
# Not element names: export names (the frame's table) and boolean words.
NOT_ELEMENTS = {"true", "false"} | set(re.findall(r'"([A-Z]+)"', read("src/api/ExportTable.cpp")))


def gathered(paths, patterns):
    names = {}
    for path in paths:
        text = open(path, encoding="utf-8").read()
        for pattern in patterns:
            for name in re.findall(pattern, text):
                if name not in NOT_ELEMENTS:
                    names.setdefault(name, os.path.relpath(path, source))
    return names


def schema_names(paths, attributes=False):
    names = set()
    for path in paths:
        text = open(path, encoding="utf-8").read()
        names |= set(re.findall(r'<xs:element name="([^"]+)"', text))
        if attributes:
            names |= set(re.findall(r'<xs:attribute name="([^"]+)"', text))
    return names


def in_text(name, text, attribute=False):
    """Whether the text names an element (`Name`, <Name>, a path) or, for an attribute, also
    Name="..." in an example."""
    if re.search(r'(`|<|/|@)' + re.escape(name) + r'(`|>|/| |=)', text):
        return True
    return attribute and re.search(r' ' + re.escape(name) + r'="', text) is not None


problems = []

# Requests: the readers of the device part, the documents and the connection. (The answers of
# plug-ins, read by the RT-server and processor callers, are not requests.)
request_readers = gathered(
    [path for path in files("src/receipt/*.cpp", "src/device/*.cpp", "src/io/Connection.cpp",
                            "src/api/*.cpp") if not path.endswith("FiscalProcessorCaller.cpp")],
    READER_CALLS)
request_schemas = schema_names(files("schemas/requests/*.xsd", "schemas/common.xsd"))
reference = "".join(read(p) for p in ("docs/calls.md", "docs/receipts.md", "docs/printers.md"))
for name, where in sorted(request_readers.items()):
    if name not in request_schemas:
        problems.append(f"{where} reads {name}: no request schema declares it")
    if not in_text(name, reference):
        problems.append(f"{where} reads {name}: the reference (calls, receipts, printers) "
                        "does not name it")
for name in sorted(request_schemas - {"Request", "ReceiptPrinterManager"}):
    if not in_text(name, reference):
        problems.append(f"the request schemas declare {name}: the reference does not name it")

# Results.
result_writers = gathered(files("src/api/Results.cpp"), RESULT_WRITES)
result_schemas = schema_names(files("schemas/results/*.xsd", "schemas/common.xsd"))
calls = read("docs/calls.md")
for name, where in sorted(result_writers.items()):
    if name not in result_schemas:
        problems.append(f"{where} writes {name}: no result schema declares it")
    if not in_text(name, calls):
        problems.append(f"{where} writes {name}: calls.md does not name it")

# Layouts.
layout_readers = gathered(files("src/layout/*.cpp"), READER_CALLS + LAYOUT_ATTRIBUTES)
layout_schemas = schema_names(files("schemas/layouts/*.xsd"), attributes=True)
layouts = read("docs/layouts.md")
for name, where in sorted(layout_readers.items()):
    if name not in layout_schemas:
        problems.append(f"{where} reads {name}: no layout schema declares it")
    if not in_text(name, layouts, attribute=True):
        problems.append(f"{where} reads {name}: layouts.md does not name it")

for problem in problems:
    print(problem)
counts = (len(request_readers), len(result_writers), len(layout_readers))
print("names read or written: %d in requests, %d in results, %d in layouts" % counts)
# A pattern that stopped matching would make the test pass on nothing.
if min(counts) < 10:
    print("too few names gathered: the patterns no longer match the readers")
    sys.exit(1)
sys.exit(1 if problems else 0)
