#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zqrp::platform {

// The library keeps paths as UTF-8 texts. A std::filesystem::path made from a narrow string
// reads it in the system's narrow encoding, which on Windows is the ANSI code page, not UTF-8:
// paths go through these two conversions instead, which read and write UTF-8 on every system
// (on Linux they change nothing).
inline std::filesystem::path Utf8Path(std::string_view aText) {
  return std::filesystem::path(std::u8string(aText.begin(), aText.end()));
}
inline std::string PathText(const std::filesystem::path& aPath) {
  const std::u8string text = aPath.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace zqrp::platform
