#pragma once

#include <cstdio>
#include <string>

namespace zqrp::platform {

// std::fopen of a UTF-8 path (on Windows through the wide-character call: the narrow one reads
// the name in the ANSI code page).
std::FILE* OpenCFile(const std::string& aUtf8Path, const char* aMode);

}  // namespace zqrp::platform
