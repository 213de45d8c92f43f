#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqrp {

// OLE wide strings: a 32-bit byte count, the UTF-16 units and a zero unit, in one block of the
// system's BSTR allocator (malloc on Linux, OleAut32 on Windows); the pointer addresses the first
// unit. The unit type is the public headers' (wchar_t, of 16 bits, on Windows).
#ifdef _WIN32
using BstrChar = wchar_t;
#else
using BstrChar = char16_t;
#endif
static_assert(sizeof(BstrChar) == sizeof(char16_t));
using BSTR = BstrChar*;

// A new BSTR of aLength units copied from aText (zeroed when aText is null); null when the size
// does not fit or memory runs out.
BSTR AllocBstr(const char16_t* aText, std::size_t aLength);
inline BSTR AllocBstr(std::u16string_view aText) {
  return AllocBstr(aText.data(), aText.size());
}
void FreeBstr(BSTR aText);
std::uint32_t BstrByteLength(BSTR aText);
inline std::uint32_t BstrLength(BSTR aText) {
  return BstrByteLength(aText) / 2;
}
// The text of a BSTR; a null BSTR reads as the empty text.
inline std::u16string_view BstrView(BSTR aText) {
  return aText ? std::u16string_view(reinterpret_cast<const char16_t*>(aText), BstrLength(aText))
               : std::u16string_view();
}

// An owned BSTR, freed when it goes: the texts passed to plug-in libraries and those they return.
class kOwnedBstr {
 public:
  kOwnedBstr() = default;
  explicit kOwnedBstr(std::string_view aUtf8);
  ~kOwnedBstr() { FreeBstr(fText); }
  kOwnedBstr(const kOwnedBstr&) = delete;
  kOwnedBstr& operator=(const kOwnedBstr&) = delete;

  BSTR get() const { return fText; }
  // For an out argument: the callee stores a new BSTR here.
  BSTR* out() { return &fText; }
  // The text as UTF-8 (unpaired surrogates become U+FFFD).
  std::string Text() const;

 private:
  BSTR fText = nullptr;
};

// A request text received as UTF-16 (or UTF-8) in the internal UTF-8 form. Raises Exception on
// an unpaired surrogate, invalid UTF-8 or a NUL character, naming its position.
std::string RequestTextFromUtf16(std::u16string_view aText);
std::string RequestTextFromUtf8(std::string_view aText);

}  // namespace zqrp
