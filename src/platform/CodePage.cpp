#include "platform/CodePage.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/Exception.h"
#include "platform/CodePageCharacters.h"

namespace zqrp::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A single-byte code page as two tables built once from the system's conversion.
struct SingleByteCodePage {
  int codePage = 0;
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;
  bool asciiIdentity = true;  // bytes 0..127 are ASCII, as in every Windows code page here
};

std::unique_ptr<SingleByteCodePage> BuildCodePage(int aCodePage) {
  auto page = std::make_unique<SingleByteCodePage>();
  page->codePage = aCodePage;
  page->toUnicode = CodePageCharacters(aCodePage);
  for (int b = 255; b >= 0; --b) {
    const char32_t cp = page->toUnicode[static_cast<std::size_t>(b)];
    if (b < 0x80 && cp != static_cast<char32_t>(b)) page->asciiIdentity = false;
    // Walking downwards, the lowest byte wins when two bytes share a character.
    page->fromUnicode[cp] = static_cast<unsigned char>(b);
  }
  return page;
}

const SingleByteCodePage& FindCodePage(int aCodePage) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<SingleByteCodePage>> pages;
  std::lock_guard lock(mutex);
  auto& slot = pages[aCodePage];
  if (!slot) slot = BuildCodePage(aCodePage);
  return *slot;
}

const SingleByteCodePage& GetCodePage(int aCodePage) {
  // Every text sent to a printer asks for its code page: the pages used are found again without
  // the lock (pages are built once and never freed, so a pointer read stays valid). No thread-
  // local cache: a library loaded at run time would give every thread dynamic TLS.
  static std::array<std::atomic<const SingleByteCodePage*>, 8> used{};
  for (const auto& slot : used) {
    const SingleByteCodePage* page = slot.load(std::memory_order_acquire);
    if (page == nullptr) break;
    if (page->codePage == aCodePage) return *page;
  }
  const SingleByteCodePage& page = FindCodePage(aCodePage);
  for (auto& slot : used) {
    const SingleByteCodePage* empty = nullptr;
    if (slot.compare_exchange_strong(empty, &page, std::memory_order_acq_rel) || empty == &page) {
      break;
    }
  }
  return page;
}

}  // namespace

void AppendUtf8(std::string& aOut, char32_t c) {
  if (c < 0x80) {
    aOut += static_cast<char>(c);
  } else if (c < 0x800) {
    aOut += static_cast<char>(0xC0 | (c >> 6));
    aOut += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    aOut += static_cast<char>(0xE0 | (c >> 12));
    aOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    aOut += static_cast<char>(0xF0 | (c >> 18));
    aOut += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    aOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > s.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return cp;
}

bool IsWellFormedUtf8(std::string_view aBytes) {
  for (std::size_t pos = 0; pos < aBytes.size();) {
    const std::size_t start = pos;
    if (NextCodePoint(aBytes, pos) == kReplacement &&
        aBytes.substr(start, pos - start) != "\xEF\xBF\xBD") {
      return false;
    }
  }
  return true;
}

std::string EncodeToCodePage(std::string_view aUtf8, int aCodePage) {
  std::string bytes;
  AppendToCodePage(bytes, aUtf8, aCodePage);
  return bytes;
}

void AppendToCodePage(std::string& aOut, std::string_view aUtf8, int aCodePage) {
  if (aCodePage == kCodePageUtf8) {
    aOut += aUtf8;
    return;
  }
  const SingleByteCodePage& page = GetCodePage(aCodePage);
  aOut.reserve(aOut.size() + aUtf8.size());
  for (std::size_t pos = 0; pos < aUtf8.size();) {
    if (page.asciiIdentity) {
      // The common case: a run of ASCII copied at once, without table look-ups. The run's end
      // is looked for eight bytes at a time, then byte by byte in the word that holds it.
      const std::size_t end = AsciiRunEnd(aUtf8, pos);
      aOut.append(aUtf8.data() + pos, end - pos);
      pos = end;
      if (pos == aUtf8.size()) break;
    }
    const char32_t cp = NextCodePoint(aUtf8, pos);
    const auto it = page.fromUnicode.find(cp);
    aOut += it != page.fromUnicode.end() ? static_cast<char>(it->second) : '?';
  }
}

std::string DecodeFromCodePage(std::string_view aBytes, int aCodePage) {
  std::string text;
  text.reserve(aBytes.size() + aBytes.size() / 2);
  if (aCodePage == kCodePageUtf8) {
    for (std::size_t pos = 0; pos < aBytes.size();) AppendUtf8(text, NextCodePoint(aBytes, pos));
    return text;
  }
  const SingleByteCodePage& page = GetCodePage(aCodePage);
  for (const char b : aBytes) AppendUtf8(text, page.toUnicode[static_cast<unsigned char>(b)]);
  return text;
}

bool Utf16ToUtf8(std::u16string_view aText, std::string& aUtf8, std::size_t* aBadIndex) {
  bool ok = true;
  aUtf8.clear();
  aUtf8.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size();) {
    char32_t c = aText[i];
    if (c < 0x80) {
      // A run of ASCII, the bulk of a text, narrowed through a small buffer and appended.
      char chunk[256];
      std::size_t count = 0;
      do {
        chunk[count++] = static_cast<char>(aText[i++]);
      } while (i < aText.size() && aText[i] < 0x80 && count < sizeof chunk);
      aUtf8.append(chunk, count);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 &&
        aText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (aText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (ok && aBadIndex) *aBadIndex = i;
      ok = false;
      c = kReplacement;
    }
    AppendUtf8(aUtf8, c);
    ++i;
  }
  return ok;
}

std::size_t AsciiRunEnd(std::string_view aUtf8, std::size_t aPos) {
  std::size_t end = aPos;
  for (; end + 8 <= aUtf8.size(); end += 8) {
    std::uint64_t word;
    std::memcpy(&word, aUtf8.data() + end, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (end < aUtf8.size() && static_cast<unsigned char>(aUtf8[end]) < 0x80) ++end;
  return end;
}

std::u16string Utf8ToUtf16(std::string_view aUtf8) {
  std::u16string text;
  text.reserve(aUtf8.size());
  for (std::size_t pos = 0; pos < aUtf8.size();) {
    // A run of ASCII bytes, the bulk of a text, widened in one pass.
    const std::size_t end = AsciiRunEnd(aUtf8, pos);
    if (end != pos) {
      const std::size_t start = text.size();
      text.resize(start + (end - pos));
      for (std::size_t k = 0; k < end - pos; ++k) {
        text[start + k] = static_cast<unsigned char>(aUtf8[pos + k]);
      }
      pos = end;
      continue;
    }
    const char32_t c = NextCodePoint(aUtf8, pos);
    if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
  }
  return text;
}

}  // namespace zqrp::platform
