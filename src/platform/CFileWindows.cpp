/*
 * Opens C streams via _wfopen, with path and mode converted to wide text.
 */
#include <cstdio>

#include "platform/CFile.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

std::FILE* OpenCFile(const std::string& aUtf8Path, const char* aMode) {
  return _wfopen(WideText(aUtf8Path).c_str(), WideText(aMode).c_str());
}

}  // namespace zqrp::platform
