#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zqrp::printer {

// The command language of the byte jobs.
enum class JobProtocol { kEscPos, kToshiba4610 };

struct PrinterOptions {
  std::string host = "127.0.0.1";  // numeric IPv4 or IPv6 address
  std::uint16_t port = 9100;       // 0 takes a free one
  std::filesystem::path out = ".";
  bool epos = false;     // every connection speaks HTTP to the ePOS-Print service
  std::string eposFail;  // the code of the failure the service answers; empty: success
  JobProtocol protocol = JobProtocol::kEscPos;
  bool pty = false;  // a pseudo-terminal instead of the TCP listener
};

// How long a pseudo-terminal line stays silent before the job it carries is taken as ended.
inline constexpr int kPtyJobGapMs = 500;

// The virtual printer: listens, prints "listening on HOST:PORT", then records each job as
// job-N.bin (bytes) or job-N.xml (ePOS-Print request), job-N.txt and job-N.png in the out folder,
// printing "job N: BYTES bytes", until SIGTERM or SIGINT. A connection is a job of the protocol
// read to its end, or, for ESC/POS with epos or when it starts with an HTTP request line, a
// series of HTTP exchanges in which each post to the ePOS-Print service is a job.
// With pty it opens a raw pseudo-terminal pair instead, prints "listening on PATH" (the other
// side's path) and takes the bytes written there as jobs, each ending at its first cut or after
// kPtyJobGapMs without bytes, whichever comes first; bytes still waiting at the end are a job
// too. Failures raise zqrp::Exception.
void RunVirtualPrinter(const PrinterOptions& aOptions);

}  // namespace zqrp::printer
