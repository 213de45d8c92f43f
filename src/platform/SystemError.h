#pragma once

#include <filesystem>
#include <string>

namespace zqrp::platform {

// The text of a system error code (errno on Linux, GetLastError on Windows). The common failures
// read the same on both systems ("No such file or directory", "Permission denied", "Resource
// temporarily unavailable", "File exists", "No space left on device", "Is a directory"), so
// that a POS application meets one set of texts; other codes read as the system writes them.
std::string SystemErrorText(int aCode);
// The same for a failure on a file: where the system refuses a folder in place of the file as
// any other access (Windows), the text says "Is a directory", as on Linux.
std::string FileErrorText(int aCode, const std::filesystem::path& aPath);

}  // namespace zqrp::platform
