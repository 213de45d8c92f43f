#include "base/Bstr.h"

#include <cstdint>
#include <cstring>

#include "base/Exception.h"
#include "platform/BstrMemory.h"
#include "platform/CodePage.h"

namespace zqrp {

BSTR AllocBstr(const char16_t* aText, std::size_t aLength) {
  return reinterpret_cast<BSTR>(platform::AllocateBstr(aText, aLength));
}

void FreeBstr(BSTR aText) {
  platform::FreeBstrMemory(reinterpret_cast<char16_t*>(aText));
}

std::uint32_t BstrByteLength(BSTR aText) {
  return platform::BstrBytes(reinterpret_cast<const char16_t*>(aText));
}

kOwnedBstr::kOwnedBstr(std::string_view aUtf8) {
  if (platform::AsciiRunEnd(aUtf8, 0) != aUtf8.size()) {
    fText = AllocBstr(platform::Utf8ToUtf16(aUtf8));
    return;
  }
  // ASCII, as nearly every text given to a plug-in is, is widened straight into the BSTR.
  fText = reinterpret_cast<BSTR>(platform::AllocateBstrUnits(aUtf8.size()));
  if (!fText) return;
  BstrChar* const units = fText;
  for (std::size_t i = 0; i < aUtf8.size(); ++i) {
    units[i] = static_cast<BstrChar>(static_cast<unsigned char>(aUtf8[i]));
  }
}

std::string kOwnedBstr::Text() const {
  std::string text;
  platform::Utf16ToUtf8(BstrView(fText), text);
  return text;
}

std::string RequestTextFromUtf16(std::u16string_view aText) {
  if (const auto nul = aText.find(u'\0'); nul != std::u16string_view::npos) {
    throw Exception("The request text contains a NUL character at position " + std::to_string(nul));
  }
  std::string text;
  std::size_t bad = 0;
  if (!platform::Utf16ToUtf8(aText, text, &bad)) {
    throw Exception("The request text is not valid UTF-16: unpaired surrogate at position " +
                    std::to_string(bad));
  }
  return text;
}

std::string RequestTextFromUtf8(std::string_view aText) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  // High bit of a byte set for NUL and for every byte from 0x80 (and, after such a byte, maybe
  // for its neighbours, which are then looked at one by one).
  const auto special = [](const char* aBytes) {
    std::uint64_t word;
    std::memcpy(&word, aBytes, 8);
    return ((word - kOnes) | word) & kHigh;
  };
  for (std::size_t pos = 0; pos < aText.size();) {
    // Thirty-two ASCII bytes, none of them NUL, at a time: the bulk of a request.
    if (pos + 32 <= aText.size()) {
      const char* at = aText.data() + pos;
      if ((special(at) | special(at + 8) | special(at + 16) | special(at + 24)) == 0) {
        pos += 32;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(aText[pos]);
    if (byte != 0 && byte < 0x80) {
      ++pos;  // ASCII, the bulk of a request
      continue;
    }
    const std::size_t start = pos;
    if (aText[pos] == '\0') {
      throw Exception("The request text contains a NUL character at position " +
                      std::to_string(pos));
    }
    if (platform::NextCodePoint(aText, pos) == 0xFFFD &&
        aText.substr(start, pos - start) != "\xEF\xBF\xBD") {
      throw Exception("The request text is not valid UTF-8 at byte " + std::to_string(start));
    }
  }
  return std::string(aText);
}

}  // namespace zqrp
