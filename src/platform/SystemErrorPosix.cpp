/*
 * Turns a system error number into the system's own message text; the path goes unused.
 */
#include <system_error>

#include "platform/SystemError.h"

namespace zqrp::platform {

std::string SystemErrorText(int aCode) {
  return std::system_category().message(aCode);
}

std::string FileErrorText(int aCode, const std::filesystem::path&) {
  return SystemErrorText(aCode);
}

}  // namespace zqrp::platform
