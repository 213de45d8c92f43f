#pragma once

// Texts between the driver (UTF-8) and the Windows API (UTF-16 wchar_t), for the Windows
// implementations of the platform's services only.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace zqrp::platform {

inline std::wstring WideText(std::string_view aUtf8) {
  const std::u16string text = Utf8ToUtf16(aUtf8);
  return std::wstring(text.begin(), text.end());
}
// The path's own UTF-16 form: its narrow form would be in another encoding.
inline std::wstring WidePath(const std::filesystem::path& aPath) {
  return aPath.wstring();
}

inline std::string NarrowText(const wchar_t* aText, std::size_t aLength) {
  std::string text;
  Utf16ToUtf8(std::u16string(aText, aText + aLength), text);
  return text;
}

}  // namespace zqrp::platform
