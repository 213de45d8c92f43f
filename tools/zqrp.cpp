// zqrp: calls the exports of the ZQRP_GENERIC_10 library from the command line, and plays a
// virtual ESC/POS and ePOS-Print printer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ZQRP_GENERIC_10.h"
#include "designer/Designer.h"
#include "platform/HostPath.h"
#include "platform/ProgramArguments.h"
#include "platform/StandardStreams.h"
#include "platform/Utf8Path.h"
#include "printer/TcpServer.h"
#include "printer/VirtualPrinter.h"
#include "render/Render.h"
#include "validate/Validate.h"
#ifdef ZQRP_SCHEMA_CHECK
#include "validate/SchemaChecker.h"
#endif

// fontconfig keeps its configuration through offsets LeakSanitizer cannot follow: the preview's
// text drawing would otherwise fail sanitized builds at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr const char* kUsage =
    "Usage: zqrp call [--set NAME=VALUE ...] EXPORT FILE [EXPORT FILE ...]\n"
    "       zqrp printer [--listen HOST:PORT | --pty] [--protocol escpos|toshiba4610]\n"
    "                    [--out DIR] [--epos] [--epos-fail CODE]\n"
    "       zqrp render PRINTFR|PRINTNFR FILE [--open FILE] [--protocol image|escpos]\n"
    "                   [--line-length N] --out FILE\n"
    "       zqrp validate [--export EXPORT] [--set NAME=VALUE ...] FILE...\n"
    "       zqrp designer [LAYOUT] [--style STYLE] [--request FILE] [--port N]\n"
    "       zqrp --version\n"
    "       zqrp --help\n"
    "\n"
    "Runs the calls in one process, in order, so that OPEN, PRINTFR and CLOSE share the\n"
    "device. EXPORT is one of PRINTFR, PRINTXR, PRINTZR, PRINTNFR, DISPLAY, OPENDR, GETSTATUS,\n"
    "SETDATETIME, OPEN, CLOSE, GETDRSTATUS, SET, EJREPORT, GETVATTABLE, SETVATTABLE,\n"
    "GETDEPTTABLE, SETDEPTTABLE, PAY, REPRINTFR, GETLOTTERYRCPTSTATUS, GETEJFILES or VERSION.\n"
    "FILE holds the request XML (for VERSION, the driver name); \"-\" reads standard input.\n"
    "A request may name the handle of an earlier OPEN as {{HANDLE}}: it is replaced by the\n"
    "handle the last successful OPEN of this run returned. --set NAME=VALUE replaces\n"
    "{{NAME}} (such as {{ADDRESS}} and {{PORT}}) in every request. Every export name and file\n"
    "is checked, and every {{NAME}} filled, before the first call.\n"
    "\n"
    "For each call the result XML, the error text and the status are printed. The exit\n"
    "status is 0 when the last call succeeded, 1 when it failed, 2 on a usage error.\n"
    "\n"
    "printer: a virtual ESC/POS, Toshiba 4610 and Epson ePOS-Print printer of 576 dots (48\n"
    "characters). It listens on HOST:PORT (default 127.0.0.1:9100; port 0 takes a free one)\n"
    "and prints \"listening on HOST:PORT\" first. Each job N (from 1) is recorded in DIR\n"
    "(default: the current directory): its bytes as job-N.bin (ESC/POS or Toshiba 4610) or\n"
    "job-N.xml (ePOS-Print), the printed text as job-N.txt and a picture of the paper as\n"
    "job-N.png, and a line \"job N: BYTES bytes\" is printed. SIGTERM or SIGINT ends it with\n"
    "status 0.\n"
    "--protocol (default escpos) is the command language of the byte jobs. With escpos, a\n"
    "connection that starts with an HTTP request line, and with --epos every connection, is\n"
    "served as HTTP/1.1 (kept alive between requests): each POST of an ePOS-Print request to\n"
    "/cgi-bin/epos/service.cgi is a job, answered with a success response, or with --epos-fail\n"
    "CODE (such as EPTR_COVER_OPEN) a failure with that code; other paths answer 404. Any\n"
    "other connection, read to its end, is a job of the protocol; one without ESC or GS bytes\n"
    "is plain text. Toshiba 4610 text is read in code page 858, or 1253 after ESC t 0x14.\n"
    "--pty stands in for a printer on a serial port: instead of listening on TCP it opens a\n"
    "pseudo-terminal pair in raw mode (no byte translated) and prints \"listening on PATH\"\n"
    "first, PATH (such as /dev/pts/3) being the port to give as SerialPort. The bytes written\n"
    "there are jobs of the protocol: a job ends at its first cut command or after 500 ms\n"
    "without bytes, whichever comes first. The port may be opened and closed any number of\n"
    "times.\n"
    "In job-N.txt each printed line has a column of 10 characters, \"[BUR WxH] \" for a line\n"
    "in bold, underlined, reverse or of size W x H (blank otherwise), then the line placed on\n"
    "48 columns by its alignment. Other lines show <EAN13 data> (any barcode system),\n"
    "<QR data>, <image W x H>, <logo K1 K2>, a rule of - or = over the columns it spans,\n"
    "<drawer>, ----- cut ----- and notes such as <unknown ESC 0x73> or <unknown element x>.\n"
    "A Toshiba 4610 stored logo shows as <logo K1 0>.\n"
    "\n"
    "render: draws the receipt of a PRINTFR or PRINTNFR request with the built-in or named\n"
    "layout, without a printer, and writes it to the --out file: with --protocol image a PNG\n"
    "picture of the page (300 dpi, 944 dots wide), with --protocol escpos the ESC/POS bytes.\n"
    "--open names the OPEN request of the device whose print it previews: its parameters apply\n"
    "(line length, protocol, code page...). --protocol and --line-length override them; without\n"
    "either, the protocol is image and the line length the layout's or 46. It prints the file\n"
    "written, its size and the line length used. The request's handle is not used.\n"
    "\n"
    "validate: tells whether each FILE is a request (of the export --export names, else of the\n"
    "one its Method or its document element shows: Receipt is PRINTFR, Connection OPEN...), a\n"
    "document layout or a style layout, checks it against its XML Schema (those installed with\n"
    "the headers, or of the folder ZQRP_SCHEMAS names; not in the Windows command) and reads it\n"
    "with the library's own readers: every element, value, date and number they take, for a\n"
    "document layout also its styles and formats. {{HANDLE}} is read as 1 and --set fills\n"
    "{{NAME}}, as call does. Each problem is printed as FILE:LINE:COLUMN: message, a valid file\n"
    "as \"FILE: valid KIND\". The exit status is 0 when every file is valid, 1 otherwise, 2 on a\n"
    "usage error.\n"
    "\n"
    "designer: a page to edit a layout in the browser and see the receipt as it will print. It\n"
    "serves on 127.0.0.1 (port N, default a free one) and prints \"open ADDRESS\" first: open\n"
    "ADDRESS, which holds the page's key, in a browser on the same computer. The page edits the\n"
    "document layout LAYOUT (a file that does not exist starts from the built-in layout; none:\n"
    "the built-in layout) and its style layout (STYLE, else the file the layout names, else the\n"
    "built-in one), shows a sample request or FILE, and redraws the receipt after each change:\n"
    "the page of the image protocol and the ESC/POS job as the virtual printer prints it,\n"
    "problems shown at their line. Save writes a layout back to its file, the previous version\n"
    "kept as FILE.bak; no other file is written, nothing is printed. SIGTERM or SIGINT ends it.\n"
    "\n"
    "--version prints the library's version and release date, the text of its VERSION export.\n";

constexpr const char* kExports[] = {
    "PRINTFR",      "PRINTXR",      "PRINTZR",     "PRINTNFR",    "DISPLAY",
    "OPENDR",       "GETSTATUS",    "SETDATETIME", "OPEN",        "CLOSE",
    "GETDRSTATUS",  "SET",          "EJREPORT",    "GETVATTABLE", "SETVATTABLE",
    "GETDEPTTABLE", "SETDEPTTABLE", "PAY",         "REPRINTFR",   "GETLOTTERYRCPTSTATUS",
    "GETEJFILES",   "VERSION"};

// A usage error: one line naming the mistake, status 2.
int UsageError(const std::string& aMistake) {
  std::fprintf(stderr, "zqrp: %s; see zqrp --help\n", aMistake.c_str());
  return 2;
}

// Reads the whole of aFile, or all of standard input for "-", into aText, opening files in binary
// mode so that bytes such as CR LF reach the library unchanged. It fails only when a named file
// cannot be opened; an empty file or empty input succeeds with an empty aText.
bool ReadInput(const std::string& aFile, std::string& aText) {
  std::ostringstream content;
  if (aFile == "-") {
    content << std::cin.rdbuf();
  } else {
    std::ifstream in(zqrp::platform::Utf8Path(aFile), std::ios::binary);
    if (!in) return false;
    content << in.rdbuf();
  }
  aText = content.str();
  return true;
}

// The value of <Handle> in an OPEN result, or empty.
std::string HandleOf(const std::string& aResult) {
  // The text between the first "<Handle>" and the first "</Handle>", untrimmed; 8 is the length of
  // "<Handle>". For "<R><Handle>7</Handle></R>", start is 3 and end is 12, so substr(11, 12 - 3 -
  // 8 = 1) gives "7". An empty element gives the same empty result as a missing one.
  const auto start = aResult.find("<Handle>");
  const auto end = aResult.find("</Handle>");
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  return aResult.substr(start + 8, end - start - 8);
}

// Parses the arguments after "printer" into PrinterOptions and runs the virtual printer. --epos
// and --pty take no value; --listen, --out, --epos-fail and --protocol each take the next
// argument. A repeated option keeps its last value.
int RunPrinter(int argc, char** argv) {
  zqrp::printer::PrinterOptions options;
  bool listen = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--epos" || option == "--pty") {
      (option == "--epos" ? options.epos : options.pty) = true;
      continue;
    }
    if (option != "--listen" && option != "--out" && option != "--epos-fail" &&
        option != "--protocol") {
      return UsageError("printer does not take " + option);
    }
    // Every valued option needs an argument after it; the value is consumed here, so the loop's
    // own ++i moves past it.
    if (i + 1 >= argc) return UsageError(option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--out") {
      options.out = zqrp::platform::Utf8Path(value);
      continue;
    }
    if (option == "--epos-fail") {
      if (value.empty()) return UsageError("--epos-fail needs a code such as EPTR_COVER_OPEN");
      options.eposFail = value;
      continue;
    }
    if (option == "--protocol") {
      if (value != "escpos" && value != "toshiba4610") {
        return UsageError("unknown protocol " + value + " (escpos or toshiba4610)");
      }
      options.protocol = value == "toshiba4610" ? zqrp::printer::JobProtocol::kToshiba4610
                                                : zqrp::printer::JobProtocol::kEscPos;
      continue;
    }
    // Only --listen gets this far; the flag feeds the --pty check after the loop.
    listen = true;
    // The last colon splits host from port, so "[::1]:9100" splits after the bracket. Without a
    // colon the port is set to -1 and rejected. An empty port ("host:") and an empty host
    // (":9100") are refused explicitly. strtol must stop at the end of the string, so "host:91x"
    // is refused too.
    const auto colon = value.rfind(':');
    char* end = nullptr;
    const long port =
        colon == std::string::npos ? -1 : std::strtol(value.c_str() + colon + 1, &end, 10);
    if (port < 0 || port > 65535 || !end || *end != '\0' || colon + 1 == value.size() ||
        colon == 0) {
      return UsageError("bad address " + value + " (HOST:PORT)");
    }
    options.port = static_cast<std::uint16_t>(port);
    options.host = value.substr(0, colon);
    // The brackets of an IPv6 literal are stripped only when both are there: "[::1]:0" gives the
    // host "::1" and port 0, a free port.
    if (options.host.size() >= 2 && options.host.front() == '[' && options.host.back() == ']') {
      options.host = options.host.substr(1, options.host.size() - 2);
    }
  }
  // The combinations are checked after the loop, so the order of the options on the command line
  // does not matter.
  if (options.pty && (listen || options.epos)) {
    return UsageError("--pty goes with neither --listen nor --epos");
  }
  if (options.epos && options.protocol != zqrp::printer::JobProtocol::kEscPos) {
    return UsageError("--epos goes with ESC/POS only");
  }
  // RunVirtualPrinter returns when the printer ends. Any std::exception it throws, such as an
  // address that cannot be bound, is reported on one line with status 1, not as a usage error.
  try {
    zqrp::printer::RunVirtualPrinter(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqrp: %s\n", e.what());
    return 1;
  }
  return 0;
}

#ifdef ZQRP_SCHEMA_CHECK
// The XML Schemas: where ZQRP_SCHEMAS says, else installed with the headers beside the command,
// else those of the source tree the command was built from.
std::string SchemaFolder() {
  // A non-empty ZQRP_SCHEMAS wins outright. The installed folder counts only if its common.xsd
  // exists as a regular file. The error_code overload makes a failing check fall through to the
  // compiled-in source folder instead of throwing.
  if (const char* folder = std::getenv("ZQRP_SCHEMAS"); folder && *folder) return folder;
  const std::filesystem::path installed =
      std::filesystem::path(zqrp::platform::HostExecutableFolder()) / ".." / "include" / "zqrp" /
      "schemas";
  std::error_code error;
  if (std::filesystem::is_regular_file(installed / "common.xsd", error)) return installed.string();
  return ZQRP_SOURCE_SCHEMAS;
}
#endif

// Options and files may come in any order. The --set pairs are kept as bare NAME and VALUE,
// without the braces call adds, and HANDLE is not refused here. Every file is validated even after
// an earlier one failed.
int RunValidate(int argc, char** argv) {
  std::string exportName;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--export") {
      if (++i >= argc) return UsageError("--export needs an export name");
      exportName = argv[i];
    } else if (argument == "--set") {
      // A --set at the end of the arguments reads as an empty value, which the check below rejects
      // like a value without "=".
      const std::string value = ++i < argc ? argv[i] : "";
      const auto equals = value.find('=');
      if (equals == std::string::npos || equals == 0) return UsageError("--set needs NAME=VALUE");
      values.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (argument.starts_with("--")) {
      return UsageError("validate does not take " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (files.empty()) return UsageError("validate needs a FILE");
  // Indexed by the integer value of report.kind, so the order of these names must follow the order
  // of FileKind's enumerators.
  static constexpr const char* kKinds[] = {"request", "document layout", "style layout", "file"};
  bool allValid = true;
  for (const std::string& file : files) {
    zqrp::validate::Report report = zqrp::validate::ValidateFile(file, exportName, values);
#ifdef ZQRP_SCHEMA_CHECK
    // A file is checked against its schema first: it names what the readers ignore too.
    using zqrp::validate::FileKind;
    // A request is schema-checked only when its export was recognised; one whose export could not
    // be told keeps only the readers' problems.
    const bool request = report.kind == FileKind::Request && !report.exportName.empty();
    const bool layout =
        report.kind == FileKind::DocumentLayout || report.kind == FileKind::StyleLayout;
    if (request || layout) {
      // Static, so the checker is built from SchemaFolder() once, on the first file that needs it,
      // and reused for every later file.
      static zqrp::validate::SchemaChecker checker(SchemaFolder());
      std::vector<zqrp::validate::Problem> problems;
      const auto found =
          request ? checker.RequestProblems(report.exportName, report.text)
                  : checker.LayoutProblems(
                        report.kind == FileKind::DocumentLayout ? "DocumentLayout" : "StyleLayout",
                        report.text);
      for (const auto& problem : found) {
        // An enumeration is a choice of patterns: the one libxml2 quotes is only the last.
        std::string message = problem.message;
        // Only a message that both quotes a pattern and carries the pattern facet marker is cut at
        // the quote and closed with a period.
        if (const auto at = message.find(" by the pattern '");
            at != std::string::npos && message.find("[facet 'pattern']") != std::string::npos) {
          message.erase(at);
          message += '.';
        }
        // Each schema problem is placed by its line in the file's text, into the same Problem form
        // the readers produce.
        problems.push_back(zqrp::validate::AtLine(report.text, problem.line, message));
      }
      // Schema problems come first, then the readers' own, so the printed list runs schema first.
      problems.insert(problems.end(), report.problems.begin(), report.problems.end());
      report.problems = std::move(problems);
    }
#endif
    for (const auto& problem : report.problems) {
      std::printf("%s\n", zqrp::validate::FormatProblem(file, problem).c_str());
    }
    // A file prints either its problems or its single "valid" line, never both.
    if (report.problems.empty()) {
      std::string kind = kKinds[static_cast<int>(report.kind)];
      if (report.kind == zqrp::validate::FileKind::Request && !report.exportName.empty()) {
        kind += " " + report.exportName;
      }
      std::printf("%s: valid %s\n", file.c_str(), kind.c_str());
    }
    allValid = allValid && report.problems.empty();
  }
  return allValid ? 0 : 1;
}

// The one argument that is not one of the three options is the LAYOUT; a second one is refused.
// --port accepts 0 to 65535, and 0 is passed on as is.
int RunDesigner(int argc, char** argv) {
  zqrp::designer::DesignerOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option != "--style" && option != "--request" && option != "--port") {
      if (option.starts_with("--")) return UsageError("designer does not take " + option);
      if (!options.layout.empty()) return UsageError("designer edits one LAYOUT");
      options.layout = option;
      continue;
    }
    if (i + 1 >= argc) return UsageError(option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--style") options.style = value;
    if (option == "--request") options.request = value;
    if (option == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (!end || *end != '\0' || port < 0 || port > 65535) {
        return UsageError("bad port " + value);
      }
      options.port = static_cast<std::uint16_t>(port);
    }
  }
  try {
    // The signal handling is set up before the designer starts serving, so that SIGTERM and SIGINT
    // end it with status 0.
    zqrp::printer::CatchTerminationSignals();
    // Each line is flushed at once, so that a program reading a pipe sees "open ADDRESS" while the
    // server is still running.
    zqrp::designer::RunDesigner(options, [](const std::string& aLine) {
      std::printf("%s\n", aLine.c_str());
      std::fflush(stdout);
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqrp: %s\n", e.what());
    return 1;
  }
  return 0;
}

// argv[2] is the export and argv[3] the request file, in fixed positions. The export name and the
// --protocol value are passed to RenderDocument unchecked.
int RunRender(int argc, char** argv) {
  if (argc < 3) return UsageError("render needs PRINTFR or PRINTNFR and a request FILE");
  if (argc < 4) return UsageError("render needs a request FILE after " + std::string(argv[2]));
  zqrp::render::RenderOptions options;
  options.exportName = argv[2];
  std::string out;
  std::string open;
  // Options are read in pairs from argv[4] on. A value given without an option is therefore read
  // as an option and refused.
  for (int i = 4; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--protocol" && option != "--line-length" && option != "--out" &&
        option != "--open") {
      return UsageError("render does not take " + option);
    }
    if (i + 1 >= argc) return UsageError(option + " needs a value");
    const std::string value = argv[i + 1];
    if (option == "--protocol") options.protocol = value;
    if (option == "--out") out = value;
    if (option == "--open") open = value;
    if (option == "--line-length") {
      char* end = nullptr;
      const long length = std::strtol(value.c_str(), &end, 10);
      if (!end || *end != '\0' || length < 1 || length > 200) {
        return UsageError("bad line length " + value + " (1 to 200)");
      }
      options.lineLength = static_cast<int>(length);
    }
  }
  // --out is required before any input is read, so a missing output name costs no rendering.
  if (out.empty()) return UsageError("render needs --out FILE");
  std::string request;
  if (!ReadInput(argv[3], request)) return UsageError("cannot read " + std::string(argv[3]));
  // The OPEN request is read as raw text into the options; RenderDocument takes its parameters
  // from it.
  if (!open.empty() && !ReadInput(open, options.openRequest)) {
    return UsageError("cannot read " + open);
  }
  try {
    const zqrp::render::RenderedDocument document = zqrp::render::RenderDocument(options, request);
    // The file is opened only after rendering succeeded, so a render that throws leaves an
    // existing --out file untouched; trunc replaces any previous content.
    std::ofstream file(zqrp::platform::Utf8Path(out), std::ios::binary | std::ios::trunc);
    file << document.bytes;
    file.flush();
    // The flush comes before the check, so that a failed write shows in the stream state.
    if (!file) {
      std::fprintf(stderr, "zqrp: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes, %s, %d characters a line\n", out.c_str(), document.bytes.size(),
                document.protocol.c_str(), document.lineLength);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqrp: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The names NAME of the placeholders {{NAME}} (capitals, digits and "_") left in a request.
std::vector<std::string> Placeholders(const std::string& aText) {
  // Names are returned in order of first appearance, each once. A name must begin with a capital
  // letter and hold only capitals, digits and "_": in "{{ADDRESS}}:{{PORT}} {{ADDRESS}} {{lower}}"
  // the result is ADDRESS and PORT. Scanning stops at a "{{" with no later "}}".
  std::vector<std::string> names;
  for (auto open = aText.find("{{"); open != std::string::npos; open = aText.find("{{", open + 2)) {
    const auto close = aText.find("}}", open + 2);
    if (close == std::string::npos) break;
    const std::string name = aText.substr(open + 2, close - open - 2);
    const bool placeholder = !name.empty() && name[0] >= 'A' && name[0] <= 'Z' &&
                             std::all_of(name.begin(), name.end(), [](char c) {
                               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                             });
    if (placeholder && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

// Replaces every aFrom in aText with aTo, resuming the search after the inserted text. A value
// that itself contains aFrom is therefore not replaced again. Every caller passes an aFrom wrapped
// in braces, so it is never empty.
void Replace(std::string& aText, const std::string& aFrom, const std::string& aTo) {
  for (auto at = aText.find(aFrom); at != std::string::npos;
       at = aText.find(aFrom, at + aTo.size())) {
    aText.replace(at, aFrom.size(), aTo);
  }
}

// --set options are read only before the first EXPORT; from there on every argument belongs to an
// EXPORT FILE pair. All checks and reads finish before ZQRP_Call runs at all.
int RunCall(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> settings;
  int first = 2;
  while (first < argc && std::strcmp(argv[first], "--set") == 0) {
    if (first + 1 >= argc) return UsageError("--set needs NAME=VALUE");
    const std::string setting = argv[first + 1];
    const auto equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
      return UsageError("--set needs NAME=VALUE, not " + setting);
    }
    // HANDLE is reserved, because the loop below fills {{HANDLE}} with the handle of an earlier
    // OPEN.
    if (setting.substr(0, equals) == "HANDLE") {
      return UsageError("{{HANDLE}} is the handle OPEN answers; it cannot be set");
    }
    // Stored with its braces, so Replace can use the pair directly.
    settings.emplace_back("{{" + setting.substr(0, equals) + "}}", setting.substr(equals + 1));
    first += 2;
  }
  if (first >= argc) return UsageError("call needs EXPORT FILE pairs");
  // An odd count of remaining arguments means the last export has no file after it, and that
  // export is the one named in the error.
  if ((argc - first) % 2 != 0) {
    return UsageError("export " + std::string(argv[argc - 1]) + " has no request FILE");
  }
  // Every call is checked before the first one runs.
  struct Call {
    std::string exportName;
    std::string request;
  };
  std::vector<Call> calls;
  bool readStandardInput = false;
  for (int i = first; i + 1 < argc; i += 2) {
    Call call{argv[i], {}};
    const std::string file = argv[i + 1];
    if (std::find_if(std::begin(kExports), std::end(kExports), [&](const char* aName) {
          return call.exportName == aName;
        }) == std::end(kExports)) {
      return UsageError("unknown export " + call.exportName);
    }
    // std::exchange returns the previous value, so the first "-" passes and any later one is
    // refused.
    if (file == "-" && std::exchange(readStandardInput, true)) {
      return UsageError("standard input (-) can be read only once");
    }
    if (!ReadInput(file, call.request)) return UsageError("cannot read " + file);
    // The driver name of VERSION loses its trailing CR and LF characters, such as the newline echo
    // or a text file leaves.
    if (call.exportName == "VERSION") {
      while (!call.request.empty() &&
             (call.request.back() == '\n' || call.request.back() == '\r')) {
        call.request.pop_back();
      }
    }
    // Settings are applied in the order given. A value containing a later setting's placeholder is
    // filled by that setting too, and for a repeated NAME only the first value takes effect, since
    // nothing is left for the second to replace.
    for (const auto& [placeholder, value] : settings) Replace(call.request, placeholder, value);
    // Any placeholder still left apart from HANDLE stops the run before the first call, and only
    // the first such name is reported.
    for (const std::string& name : Placeholders(call.request)) {
      if (name == "HANDLE") continue;
      return UsageError(file + " holds {{" + name + "}}: give it with --set " + name + "=VALUE");
    }
    calls.push_back(std::move(call));
  }
  int status = 0;
  std::string handle;
  // Every call runs even after failures, and status keeps only the last one's result.
  for (Call& call : calls) {
    // Filled just before each call, so it sees the handle of the latest successful OPEN that ran
    // before it, or "0" if there was none. A failed OPEN keeps the previous handle. An OPEN that
    // succeeds without a <Handle> element empties it, so later calls get "0" again.
    Replace(call.request, "{{HANDLE}}", handle.empty() ? "0" : handle);
    char* output = nullptr;
    char* error = nullptr;
    // A null output prints as an empty result. Both strings are released with ZQRP_Free after
    // printing.
    status = ZQRP_Call(call.exportName.c_str(), call.request.c_str(), &output, &error);
    const std::string result = output ? output : "";
    if (call.exportName == "OPEN" && status == 0) handle = HandleOf(result);
    std::printf("== %s: status %d\n%s\n", call.exportName.c_str(), status, result.c_str());
    if (error && *error) std::printf("-- error: %s\n", error);
    ZQRP_Free(output);
    ZQRP_Free(error);
  }
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Switched to binary first, so that request and result bytes pass through the standard streams
  // untranslated.
  zqrp::platform::UseBinaryStandardStreams();
  // The arguments as UTF-8 (file names with "è" on Windows too).
  std::vector<std::string> arguments = zqrp::platform::ProgramArguments(argc, argv);
  // The pointers point into the strings of arguments, which live until main returns. The trailing
  // nullptr keeps argv[argc] null, as argv normally is.
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
  // --help or -h as the first argument wins, whatever follows it.
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Only a bare --version is answered here; with anything after it, the command dispatch below
  // reports a usage error.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    // The text of the library this command loaded, so that the two never disagree.
    char* output = nullptr;
    char* error = nullptr;
    // The driver name goes in as the request text, as call passes a VERSION file's text.
    const int status = ZQRP_Call("VERSION", "ZQRP_GENERIC_10", &output, &error);
    std::printf("%s\n", output ? output : "");
    ZQRP_Free(output);
    ZQRP_Free(error);
    return status == 0 ? 0 : 1;
  }
  if (argc < 2)
    return UsageError(
        "a command is needed: call, printer, render, validate, designer, --version or --help");
  const std::string command = argv[1];
  if (command == "printer") return RunPrinter(argc, argv);
  if (command == "render") return RunRender(argc, argv);
  if (command == "designer") return RunDesigner(argc, argv);
  if (command == "validate") return RunValidate(argc, argv);
  if (command == "call") return RunCall(argc, argv);
  if (command == "--version") return UsageError("--version takes nothing after it");
  return UsageError("unknown command " + command);
}
