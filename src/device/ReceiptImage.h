#pragma once

#include <string>
#include <string_view>

namespace zqrp {

// The receipt text drawn line by line (see platform/TextImage.h) as the Base64 text of a JPEG
// file; empty for an empty text.
std::string RenderReceiptImage(std::string_view aReceiptText);

}  // namespace zqrp
