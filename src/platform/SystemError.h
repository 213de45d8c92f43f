#pragma once

#include <string>

namespace zqrp::platform {

// The text of a system error code (errno on Linux, GetLastError on Windows). The common failures
// read the same on both systems ("No such file or directory", "Permission denied", "Resource
// temporarily unavailable", "File exists", "No space left on device", "Is a directory"), so
// that a POS application meets one set of texts; other codes read as the system writes them.
std::string SystemErrorText(int aCode);

}  // namespace zqrp::platform
