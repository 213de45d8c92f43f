/*
 * Splits the text into lines and returns an empty string when there are none. Otherwise it returns
 * the Base64 text of the JPEG bytes rendered from those lines.
 */
#include "device/ReceiptImage.h"

#include "base/Base64.h"
#include "base/TextFunctions.h"
#include "platform/TextImage.h"

namespace zqrp {

std::string RenderReceiptImage(std::string_view aReceiptText) {
  const std::vector<std::string> lines = SplitLines(aReceiptText);
  if (lines.empty()) return {};
  return Base64Encode(platform::RenderTextLinesJpeg(lines));
}

}  // namespace zqrp
