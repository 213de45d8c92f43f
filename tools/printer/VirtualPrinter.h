#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zqrp::printer {

struct PrinterOptions {
  std::string host = "127.0.0.1";  // numeric IPv4 or IPv6 address
  std::uint16_t port = 9100;       // 0 takes a free one
  std::filesystem::path out = ".";
  bool epos = false;     // every connection speaks HTTP to the ePOS-Print service
  std::string eposFail;  // the code of the failure the service answers; empty: success
};

// The virtual printer: listens, prints "listening on HOST:PORT", then records each job as
// job-N.bin (ESC/POS bytes) or job-N.xml (ePOS-Print request), job-N.txt and job-N.png in the
// out folder, printing "job N: BYTES bytes", until SIGTERM or SIGINT. A connection is an ESC/POS
// job read to its end, or, with epos or when it starts with an HTTP request line, a series of
// HTTP exchanges in which each post to the ePOS-Print service is a job. Failures raise
// zqrp::Exception.
void RunVirtualPrinter(const PrinterOptions& aOptions);

}  // namespace zqrp::printer
