#pragma once

#include <string>
#include <string_view>

namespace zqrp::platform {

inline constexpr int kCodePageUtf8 = 65001;

// Converts UTF-8 text to bytes of a Windows code page (1252, 1253, 858 and the other single-byte
// pages iconv knows as "CPnnnn"; 65001 is UTF-8). Characters the page cannot hold become "?".
// Raises Exception for a code page that is not available.
std::string EncodeToCodePage(std::string_view aUtf8, int aCodePage);
// The same, appended to aOut.
void AppendToCodePage(std::string& aOut, std::string_view aUtf8, int aCodePage);

// Converts bytes of a Windows code page to UTF-8. Bytes the page leaves undefined map to the
// code point of the same value, as Windows does. Invalid UTF-8 sequences become U+FFFD.
std::string DecodeFromCodePage(std::string_view aBytes, int aCodePage);

// UTF-16 and UTF-8. ToUtf8 reports an unpaired surrogate through aBadIndex (its index) and
// returns false; the text is then converted with U+FFFD in its place.
bool Utf16ToUtf8(std::u16string_view aText, std::string& aUtf8, std::size_t* aBadIndex = nullptr);
std::u16string Utf8ToUtf16(std::string_view aUtf8);
// The end of the run of ASCII bytes of aUtf8 that starts at aPos (aPos itself when its byte is
// not ASCII; the size of aUtf8 when the run reaches it), found eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view aUtf8, std::size_t aPos);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& aOut, char32_t aCodePoint);
// Reads one code point at aPos and advances it; malformed input gives U+FFFD and one byte.
char32_t NextCodePoint(std::string_view aUtf8, std::size_t& aPos);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool IsWellFormedUtf8(std::string_view aBytes);

}  // namespace zqrp::platform
