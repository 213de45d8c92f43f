// zqrp: calls the exports of the ZQRP_GENERIC_10 library from the command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ZQRP_GENERIC_10.h"

namespace {

constexpr const char* kUsage =
    "Usage: zqrp call EXPORT FILE [EXPORT FILE ...]\n"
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
    "status is 0 when the last call succeeded, 1 when it failed, 2 on a usage error.\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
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
