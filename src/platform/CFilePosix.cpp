/*
 * Opens C streams by passing the UTF-8 path straight to fopen.
 */
#include "platform/CFile.h"

namespace zqrp::platform {

std::FILE* OpenCFile(const std::string& aUtf8Path, const char* aMode) {
  return std::fopen(aUtf8Path.c_str(), aMode);
}

}  // namespace zqrp::platform
