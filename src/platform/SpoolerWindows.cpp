// The print spooler in the Windows build: not available yet. Every job fails with a clear
// error, so a receipt meant for a spooled printer is never reported as printed.
#include "platform/Spooler.h"

namespace zqrp::platform {

namespace {
constexpr const char* kNotSupported =
    "the print spooler is not supported by this build for Windows";
}  // namespace

bool PrintRawJob(const std::string&, const std::string&, const std::string&, std::string& aError) {
  aError = kNotSupported;
  return false;
}

void PrintServer::HttpClose::operator()(_http_s*) const {}

PrintServer::PrintServer(int) {
  throw SpoolError(0, kNotSupported);
}

PrintServer::~PrintServer() = default;

std::string PrintServer::FindQueue(const std::string&) {
  throw SpoolError(0, kNotSupported);
}

PrintQueuePage PrintServer::QueuePage(const std::string&) {
  throw SpoolError(0, kNotSupported);
}

int PrintServer::SubmitJob(const std::string&, const std::string&, const char*, std::string_view) {
  throw SpoolError(0, kNotSupported);
}

}  // namespace zqrp::platform
