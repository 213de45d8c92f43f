#pragma once

// UTF-8 and UTF-16 for test programs and stand-in plug-ins, which do not link the library.
#include <algorithm>
#include <string>

namespace zqrp::test {

inline std::u16string Wide(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // A run of ASCII bytes, the bulk of a text, is widened in one pass.
    std::size_t end = i;
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80) ++end;
    if (end != i) {
      const std::size_t start = out.size();
      out.resize(start + (end - i));
      char16_t* const run = out.data() + start;
      for (std::size_t k = i; k < end; ++k) run[k - i] = static_cast<unsigned char>(s[k]);
      i = end;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0) {
      cp = c & 0x07, n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F, n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F, n = 2;
    }
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

inline std::string Narrow(const char16_t* aText, std::size_t aLength) {
  std::string out;
  out.reserve(aLength);
  for (std::size_t i = 0; i < aLength; ++i) {
    // A run of ASCII units, the bulk of a text, is copied in one pass.
    std::size_t end = i;
    for (; end + 8 <= aLength; end += 8) {
      char16_t units = 0;
      for (std::size_t k = 0; k < 8; ++k) units |= aText[end + k];
      if (units >= 0x80) break;
    }
    while (end < aLength && aText[end] < 0x80) ++end;
    if (end != i) {
      // Narrowed through a small buffer and appended, which spares zeroing the string first.
      char chunk[256];
      while (i < end) {
        const std::size_t count = std::min<std::size_t>(end - i, sizeof chunk);
        for (std::size_t k = 0; k < count; ++k) chunk[k] = static_cast<char>(aText[i + k]);
        out.append(chunk, count);
        i += count;
      }
      if (i == aLength) break;
    }
    char32_t c = aText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < aLength) {
      c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string Narrow(const std::u16string& aText) {
  return Narrow(aText.data(), aText.size());
}

}  // namespace zqrp::test
