#pragma once

// What the two implementations of the bitmap's text functions share.
#include <cmath>
#include <string>

#include "base/Exception.h"

namespace zqrp::platform {

// Text that draws something: not empty, at a size the rasterisers take.
inline bool DrawableText(const std::string& aText, double aPixelSize) {
  return !aText.empty() && std::isfinite(aPixelSize) && aPixelSize > 0 && aPixelSize < 1e5;
}

inline Exception TextFailure(const std::string& aText, const std::string& aReason) {
  return Exception("Cannot draw the text \"" + aText + "\": " + aReason);
}

}  // namespace zqrp::platform
