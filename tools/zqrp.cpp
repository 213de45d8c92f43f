// zqrp: calls the exports of the ZQRP_GENERIC_10 library from the command line, and plays a
// virtual ESC/POS and ePOS-Print printer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ZQRP_GENERIC_10.h"
#include "printer/VirtualPrinter.h"
#include "render/Render.h"

// fontconfig keeps its configuration through offsets LeakSanitizer cannot follow: the preview's
// text drawing would otherwise fail sanitized builds at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr const char* kUsage =
    "Usage: zqrp call EXPORT FILE [EXPORT FILE ...]\n"
    "       zqrp printer [--listen HOST:PORT | --pty] [--protocol escpos|toshiba4610]\n"
    "                    [--out DIR] [--epos] [--epos-fail CODE]\n"
    "       zqrp render PRINTFR|PRINTNFR FILE [--protocol image|escpos] [--line-length N]\n"
    "                   --out FILE\n"
    "       zqrp --version\n"
    "       zqrp --help\n"
    "\n"
    "Runs the calls in one process, in order, so that OPEN, PRINTFR and CLOSE share the\n"
    "device. EXPORT is one of PRINTFR, PRINTXR, PRINTZR, PRINTNFR, DISPLAY, OPENDR, GETSTATUS,\n"
    "SETDATETIME, OPEN, CLOSE, GETDRSTATUS, SET, EJREPORT, GETVATTABLE, SETVATTABLE,\n"
    "GETDEPTTABLE, SETDEPTTABLE, PAY, REPRINTFR, GETLOTTERYRCPTSTATUS, GETEJFILES or VERSION.\n"
    "FILE holds the request XML (for VERSION, the driver name); \"-\" reads standard input.\n"
    "A request may name the handle of an earlier OPEN as {{HANDLE}}: it is replaced by the\n"
    "handle the last successful OPEN of this run returned.\n"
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
    "layout, without a printer, and writes it to the --out file: with --protocol image\n"
    "(default) a PNG picture of the page (300 dpi, 944 dots wide), with --protocol escpos the\n"
    "ESC/POS bytes. --line-length is the device's LineLength (default 46). The request's\n"
    "handle is not used.\n"
    "\n"
    "--version prints the library's version and release date, the text of its VERSION export.\n";

bool ReadInput(const std::string& aFile, std::string& aText) {
  std::ostringstream content;
  if (aFile == "-") {
    content << std::cin.rdbuf();
  } else {
    std::ifstream in(aFile, std::ios::binary);
    if (!in) return false;
    content << in.rdbuf();
  }
  aText = content.str();
  return true;
}

// The value of <Handle> in an OPEN result, or empty.
std::string HandleOf(const std::string& aResult) {
  const auto start = aResult.find("<Handle>");
  const auto end = aResult.find("</Handle>");
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  return aResult.substr(start + 8, end - start - 8);
}

int RunPrinter(int argc, char** argv) {
  zqrp::printer::PrinterOptions options;
  bool listen = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--epos" || option == "--pty") {
      (option == "--epos" ? options.epos : options.pty) = true;
      continue;
    }
    if (i + 1 >= argc || (option != "--listen" && option != "--out" && option != "--epos-fail" &&
                          option != "--protocol")) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--out") {
      options.out = value;
      continue;
    }
    if (option == "--epos-fail") {
      if (value.empty()) {
        std::fputs("zqrp: --epos-fail needs a code such as EPTR_COVER_OPEN\n", stderr);
        return 2;
      }
      options.eposFail = value;
      continue;
    }
    if (option == "--protocol") {
      if (value != "escpos" && value != "toshiba4610") {
        std::fprintf(stderr, "zqrp: unknown protocol %s (escpos or toshiba4610)\n", value.c_str());
        return 2;
      }
      options.protocol = value == "toshiba4610" ? zqrp::printer::JobProtocol::kToshiba4610
                                                : zqrp::printer::JobProtocol::kEscPos;
      continue;
    }
    listen = true;
    const auto colon = value.rfind(':');
    char* end = nullptr;
    const long port =
        colon == std::string::npos ? -1 : std::strtol(value.c_str() + colon + 1, &end, 10);
    if (port < 0 || port > 65535 || !end || *end != '\0' || colon + 1 == value.size()) {
      std::fprintf(stderr, "zqrp: bad address %s (HOST:PORT)\n", value.c_str());
      return 2;
    }
    options.port = static_cast<std::uint16_t>(port);
    options.host = value.substr(0, colon);
    if (options.host.size() >= 2 && options.host.front() == '[' && options.host.back() == ']') {
      options.host = options.host.substr(1, options.host.size() - 2);
    }
  }
  if (options.pty && (listen || options.epos)) {
    std::fputs("zqrp: --pty goes with neither --listen nor --epos\n", stderr);
    return 2;
  }
  if (options.epos && options.protocol != zqrp::printer::JobProtocol::kEscPos) {
    std::fputs("zqrp: --epos goes with ESC/POS only\n", stderr);
    return 2;
  }
  try {
    zqrp::printer::RunVirtualPrinter(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqrp: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int RunRender(int argc, char** argv) {
  if (argc < 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  zqrp::render::RenderOptions options;
  options.exportName = argv[2];
  std::string out;
  for (int i = 4; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc ||
        (option != "--protocol" && option != "--line-length" && option != "--out")) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const std::string value = argv[i + 1];
    if (option == "--protocol") options.protocol = value;
    if (option == "--out") out = value;
    if (option == "--line-length") {
      char* end = nullptr;
      const long length = std::strtol(value.c_str(), &end, 10);
      if (!end || *end != '\0' || length < 1 || length > 200) {
        std::fprintf(stderr, "zqrp: bad line length %s\n", value.c_str());
        return 2;
      }
      options.lineLength = static_cast<int>(length);
    }
  }
  std::string request;
  if (out.empty() || !ReadInput(argv[3], request)) {
    std::fputs(out.empty() ? "zqrp: render needs --out FILE\n" : "zqrp: cannot read the request\n",
               stderr);
    return 2;
  }
  try {
    const std::string document = zqrp::render::RenderDocument(options, request);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << document;
    file.flush();
    if (!file) {
      std::fprintf(stderr, "zqrp: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", out.c_str(), document.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqrp: %s\n", e.what());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    // The text of the library this command loaded, so that the two never disagree.
    char* output = nullptr;
    char* error = nullptr;
    const int status = ZQRP_Call("VERSION", "ZQRP_GENERIC_10", &output, &error);
    std::printf("%s\n", output ? output : "");
    ZQRP_Free(output);
    ZQRP_Free(error);
    return status == 0 ? 0 : 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "printer") == 0) return RunPrinter(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return RunRender(argc, argv);
  if (argc < 4 || std::strcmp(argv[1], "call") != 0 || (argc - 2) % 2 != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int status = 0;
  std::string handle;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string exportName = argv[i];
    std::string request;
    if (!ReadInput(argv[i + 1], request)) {
      std::fprintf(stderr, "zqrp: cannot read %s\n", argv[i + 1]);
      return 2;
    }
    if (exportName == "VERSION") {
      while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) {
        request.pop_back();
      }
    }
    for (auto pos = request.find("{{HANDLE}}"); pos != std::string::npos;
         pos = request.find("{{HANDLE}}")) {
      request.replace(pos, 10, handle.empty() ? "0" : handle);
    }
    char* output = nullptr;
    char* error = nullptr;
    status = ZQRP_Call(exportName.c_str(), request.c_str(), &output, &error);
    const std::string result = output ? output : "";
    if (exportName == "OPEN" && status == 0) handle = HandleOf(result);
    std::printf("== %s: status %d\n%s\n", exportName.c_str(), status, result.c_str());
    if (error && *error) std::printf("-- error: %s\n", error);
    ZQRP_Free(output);
    ZQRP_Free(error);
  }
  return status == 0 ? 0 : 1;
}
