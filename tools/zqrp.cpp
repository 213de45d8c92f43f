// zqrp: calls the exports of the ZQRP_GENERIC_10 library from the command line, and plays a
// virtual ESC/POS printer.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ZQRP_GENERIC_10.h"
#include "platform/TcpServer.h"
#include "printdrivers/EscPosDecoder.h"

// fontconfig keeps its configuration through offsets LeakSanitizer cannot follow: the preview's
// text drawing would otherwise fail sanitized builds at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr const char* kUsage =
    "Usage: zqrp call EXPORT FILE [EXPORT FILE ...]\n"
    "       zqrp printer [--listen HOST:PORT] [--out DIR]\n"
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
    "printer: a virtual ESC/POS printer of 576 dots (48 characters). It listens on HOST:PORT\n"
    "(default 127.0.0.1:9100; port 0 takes a free one) and prints \"listening on HOST:PORT\"\n"
    "first. Each connection, read to its end, is one job N (from 1): DIR (default: the current\n"
    "directory) receives its bytes as job-N.bin, the printed text as job-N.txt and a picture\n"
    "of the paper as job-N.png, and a line \"job N: BYTES bytes\" is printed. SIGTERM or\n"
    "SIGINT ends it with status 0. A job without ESC or GS bytes is plain text.\n"
    "In job-N.txt each printed line has a column of 10 characters, \"[BUR WxH] \" for a line\n"
    "in bold, underlined, reverse or of size W x H (blank otherwise), then the line placed on\n"
    "48 columns by its alignment. Other lines show <EAN13 data> (any barcode system),\n"
    "<QR data>, <image W x H>, <logo K1 K2>, <drawer>, ----- cut ----- and notes such as\n"
    "<unknown ESC 0x73>.\n";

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

bool WriteFile(const std::filesystem::path& aPath, const std::string& aBytes) {
  std::ofstream out(aPath, std::ios::binary);
  out << aBytes;
  return static_cast<bool>(out);
}

int RunPrinter(int argc, char** argv) {
  std::string host = "127.0.0.1";
  long port = 9100;
  std::filesystem::path out = ".";
  for (int i = 2; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc || (option != "--listen" && option != "--out")) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const std::string value = argv[i + 1];
    if (option == "--out") {
      out = value;
      continue;
    }
    const auto colon = value.rfind(':');
    char* end = nullptr;
    port = colon == std::string::npos ? -1 : std::strtol(value.c_str() + colon + 1, &end, 10);
    if (port < 0 || port > 65535 || !end || *end != '\0' || colon + 1 == value.size()) {
      std::fprintf(stderr, "zqrp: bad address %s (HOST:PORT)\n", value.c_str());
      return 2;
    }
    host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
  }
  try {
    std::filesystem::create_directories(out);
    zqrp::platform::CatchTerminationSignals();
    zqrp::platform::TcpServer server(host, static_cast<std::uint16_t>(port));
    std::printf("listening on %s:%u\n", host.c_str(), static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    constexpr int kIdleTimeoutMs = 30000;
    std::string bytes;
    for (int job = 1; server.ReceiveJob(bytes, kIdleTimeoutMs); ++job) {
      const std::string name = "job-" + std::to_string(job);
      const auto items = zqrp::DecodeEscPos(bytes);
      if (!WriteFile(out / (name + ".bin"), bytes) ||
          !WriteFile(out / (name + ".txt"), zqrp::EscPosText(items))) {
        std::fprintf(stderr, "zqrp: cannot write %s in %s\n", name.c_str(), out.c_str());
        return 1;
      }
      zqrp::EscPosPreview(items).SavePng((out / (name + ".png")).string());
      std::printf("job %d: %zu bytes\n", job, bytes.size());
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqrp: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "printer") == 0) return RunPrinter(argc, argv);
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
