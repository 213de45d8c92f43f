#pragma once

#include <string>

#include "platform/DynamicLibrary.h"

namespace zqrp {

// Loads the library a connection names; raises Exception "Unable to Load Library NAME. REASON
// [CODE]" when it cannot, CODE being 126 when no such file exists and 193 when the file is not a
// loadable library (the codes POS applications know for these two cases).
void LoadConnectionLibrary(platform::DynamicLibrary& aLibrary, const std::string& aName);

}  // namespace zqrp
