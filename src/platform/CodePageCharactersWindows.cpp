// The characters of a code page from Windows' own conversion (MultiByteToWideChar).
#include <windows.h>

#include <string>

#include "base/Exception.h"
#include "platform/CodePageCharacters.h"

namespace zqrp::platform {

namespace {

constexpr int kCodePage850 = 850;
constexpr int kCodePage858 = 858;

bool IsSingleByteCodePage(int aCodePage) {
  CPINFO info{};
  return IsValidCodePage(static_cast<UINT>(aCodePage)) &&
         GetCPInfo(static_cast<UINT>(aCodePage), &info) && info.MaxCharSize == 1;
}

}  // namespace

std::array<char32_t, 256> CodePageCharacters(int aCodePage) {
  if (!IsSingleByteCodePage(aCodePage)) {
    // Code page 858 is 850 with the euro sign in place of the dotless i (0xD5); a system that
    // lacks it (Wine) gets it so, the same bytes as everywhere else.
    if (aCodePage == kCodePage858 && IsSingleByteCodePage(kCodePage850)) {
      std::array<char32_t, 256> characters = CodePageCharacters(kCodePage850);
      characters[0xD5] = U'\u20AC';
      return characters;
    }
    throw Exception("Code page " + std::to_string(aCodePage) + " is not available");
  }
  std::array<char32_t, 256> characters{};
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    wchar_t out = 0;
    // A byte the page leaves undefined keeps its own value, as the conversion itself gives it.
    const int count =
        MultiByteToWideChar(static_cast<UINT>(aCodePage), MB_ERR_INVALID_CHARS, &in, 1, &out, 1);
    characters[static_cast<std::size_t>(b)] =
        count == 1 ? static_cast<char32_t>(out) : static_cast<char32_t>(b);
  }
  return characters;
}

int SystemAnsiCodePage() {
  return static_cast<int>(GetACP());
}

}  // namespace zqrp::platform
