/*
 * Text helpers used across the program: field splitting, amount and date formatting from regional
 * settings, ASCII case handling, UTF-8 character counts and substring search. None of the
 * functions keep state. FormatDecimal and FormatDatePicture read separators and names from the
 * RegionalSettings they are given. FormatShortDate passes the regional short date format to
 * FormatDatePicture, which pads its numbers through AppendZeroPadded. ContainsText, SameText and
 * CharacterCount test many bytes at once, then finish the leftover bytes one by one.
 */
#include "base/TextFunctions.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zqrp {

// Skips aIndex - 1 delimiters. For example, "a;b;c" with index 2 starts at 2 and stops before the
// ';' at 3, giving "b", or "b;c" with aRest. An index below 1, or past the last field, gives the
// empty text.
std::string GetToken(std::string_view aText, int aIndex, char aDelimiter, bool aRest) {
  if (aIndex < 1) return {};
  std::size_t start = 0;
  for (int field = 1; field < aIndex; ++field) {
    const auto next = aText.find(aDelimiter, start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  if (aRest) return std::string(aText.substr(start));
  const auto end = aText.find(aDelimiter, start);
  return std::string(aText.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string FormatDecimal(Currency aValue, int aDecimals,
                          const platform::RegionalSettings& aRegional, bool aGrouping) {
  // The raw value carries four decimal places. With two decimals, raw 123456789 gives divisor 100,
  // unit 100 and scaled (123456789 + 50) / 100 = 1234568, which is written as 12345 and 68.
  aDecimals = aDecimals < 0 ? 0 : (aDecimals > 4 ? 4 : aDecimals);
  const bool negative = aValue < 0;
  // The negation is done in unsigned arithmetic, so the most negative value also gets a magnitude.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
  std::uint64_t divisor = 1;
  for (int i = aDecimals; i < 4; ++i) divisor *= 10;
  std::uint64_t unit = 1;
  for (int i = 0; i < aDecimals; ++i) unit *= 10;
  const std::uint64_t scaled = (magnitude + divisor / 2) / divisor;  // halves away from zero

  char integer[24];
  const auto digits = static_cast<std::size_t>(
      std::to_chars(integer, integer + sizeof integer, scaled / unit).ptr - integer);
  std::string out;
  out.reserve(digits + digits / 3 * aRegional.thousandSeparator.size() + 8);
  // No sign is written when the value rounds to zero: raw -40 with no decimals gives "0", not
  // "-0".
  if (negative && scaled != 0) out += '-';
  for (std::size_t i = 0; i < digits; ++i) {
    // A separator goes before each digit that has a multiple of three digits after it. Five digits
    // put one before the third digit, giving "12,345".
    if (aGrouping && i > 0 && (digits - i) % 3 == 0) out += aRegional.thousandSeparator;
    out += integer[i];
  }
  if (aDecimals > 0) {
    out += aRegional.decimalSeparator;
    char fraction[4];
    // The fraction is filled from the right so that its leading zeros stay: 5 with two decimals
    // gives "05".
    std::uint64_t rest = scaled % unit;
    for (int i = aDecimals - 1; i >= 0; --i) {
      fraction[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    out.append(fraction, static_cast<std::size_t>(aDecimals));
  }
  return out;
}

void AppendZeroPadded(std::string& aOut, int aValue, int aWidth) {
  char buffer[16];
  // Negative values go through snprintf so that the zeros come after the sign: -5 with width 3
  // gives "-05".
  if (aValue < 0) {
    std::snprintf(buffer, sizeof buffer, "%0*d", aWidth, aValue);
    aOut += buffer;
    return;
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, aValue).ptr;
  const auto digits = static_cast<int>(end - buffer);
  // Padding is added only when the number is short: 7 with width 3 gives "007", while 1234 with
  // width 2 stays "1234".
  if (digits < aWidth) aOut.append(static_cast<std::size_t>(aWidth - digits), '0');
  aOut.append(buffer, end);
}

std::string FormatDatePicture(DateTime aValue, std::string_view aPicture,
                              const platform::RegionalSettings& aRegional) {
  const DateTime::Parts p = aValue.Decode();
  // Day of week, Sunday = 0; 1899-12-30 was a Saturday.
  const long long days = aValue.Milliseconds() / 86400000 - (aValue.Milliseconds() % 86400000 < 0);
  // days is rounded down (one less when the remainder is negative), so times before day zero get
  // the right weekday. Day zero maps to (0 + 6) % 7 = 6, and the added 7 keeps negative days
  // within 0..6.
  const auto weekday = static_cast<std::size_t>(((days + 6) % 7 + 7) % 7);
  std::string out;
  // Letters are read in runs of one letter in either case, so "dd", "DD" and "Dd" all mean a
  // two-digit day. A run of any other character is copied whole by the default case.
  for (std::size_t i = 0; i < aPicture.size();) {
    const char c = aPicture[i];
    std::size_t run = 1;
    while (i + run < aPicture.size() && (aPicture[i + run] | 0x20) == (c | 0x20)) ++run;
    switch (c | 0x20) {
      // One to four or more letters give the number, the zero-padded number, the short name and
      // the long name. weekday indexes the names from Sunday.
      case 'd':
        if (run == 1)
          out += std::to_string(p.day);
        else if (run == 2)
          AppendZeroPadded(out, p.day, 2);
        else if (run == 3)
          out += aRegional.shortDayNames[weekday];
        else
          out += aRegional.longDayNames[weekday];
        break;
      // m is always the month; minutes are written with n.
      case 'm':
        if (run == 1)
          out += std::to_string(p.month);
        else if (run == 2)
          AppendZeroPadded(out, p.month, 2);
        else if (run == 3)
          out += aRegional.shortMonthNames[static_cast<std::size_t>(p.month - 1)];
        else
          out += aRegional.longMonthNames[static_cast<std::size_t>(p.month - 1)];
        break;
      case 'y':
        // y and yy give the year mod 100 in two digits; three or more letters give at least four
        // digits.
        AppendZeroPadded(out, run <= 2 ? p.year % 100 : p.year, run <= 2 ? 2 : 4);
        break;
      case 'h':
      case 'n':
      case 's': {
        const int value = (c | 0x20) == 'h' ? p.hour : (c | 0x20) == 'n' ? p.minute : p.second;
        if (run == 1) {
          out += std::to_string(value);
        } else {
          AppendZeroPadded(out, value, 2);
        }
        break;
      }
      case 'z':
        // zzz gives three digits, while z and zz give the milliseconds unpadded.
        AppendZeroPadded(out, p.millisecond, run >= 3 ? 3 : 1);
        break;
      case '/':
        for (std::size_t k = 0; k < run; ++k) out += aRegional.dateSeparator;
        break;
      case ':':
        for (std::size_t k = 0; k < run; ++k) out += aRegional.timeSeparator;
        break;
      case '"':
      case '\'': {
        // Quoted text is copied without its quotes, up to the same quote or to the end when none
        // closes it. i then moves past the closing quote, and continue skips the usual run step.
        const auto close = aPicture.find(c, i + 1);
        const auto end = close == std::string_view::npos ? aPicture.size() : close;
        out += aPicture.substr(i + 1, end - i - 1);
        i = end == aPicture.size() ? end : end + 1;
        continue;
      }
      default:
        out.append(aPicture.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string FormatShortDate(DateTime aValue, const platform::RegionalSettings& aRegional) {
  return FormatDatePicture(aValue, aRegional.shortDateFormat, aRegional);
}

// Only A-Z change; every byte from 0x80, UTF-8 included, is left as it is.
std::string LowerCase(std::string_view aText) {
  std::string out(aText);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string UpperCase(std::string_view aText) {
  std::string out(aText);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool ContainsText(std::string_view aText, std::string_view aPart) {
  // Parts shorter than three bytes cannot use the three-byte test. An empty part is found at 0.
  if (aPart.size() < 3) return aText.find(aPart) != std::string_view::npos;
  if (aText.size() < aPart.size()) return false;
  using Bytes = char __attribute__((vector_size(16)));
  const char* text = aText.data();
  const std::size_t last = aText.size() - aPart.size();  // the last place aPart can start
  std::size_t pos = 0;
  const auto matchesAt = [&](std::size_t aPos) {
    return std::memcmp(text + aPos, aPart.data(), aPart.size()) == 0;
  };
  // The places among the sixteen from aPos where the first three bytes of aPart are (filled
  // through a reference: a vector returned by value would change the 32-bit x86 calling rules).
  using Hits = signed char __attribute__((vector_size(16)));
  const auto hitsAt = [&](std::size_t aPos, Hits& aHits) {
    Bytes first, second, third;
    std::memcpy(&first, text + aPos, 16);
    std::memcpy(&second, text + aPos + 1, 16);
    std::memcpy(&third, text + aPos + 2, 16);
    // A vector compare gives -1 in each lane that matches, and the three loads are one byte apart.
    // So lane i is set only when text[aPos + i .. aPos + i + 2] equals the first three bytes of
    // aPart.
    aHits = (first == aPart[0]) & (second == aPart[1]) & (third == aPart[2]);
  };
  // Thirty-two candidate places at a time while nothing is found in them (the usual case), then
  // sixteen, while the three bytes of each are in the text.
  for (; pos + 32 + 2 <= aText.size(); pos += 32) {
    // pos + 34 <= size keeps the last load, sixteen bytes from pos + 18, inside the text. On a hit
    // the loop stops without moving pos, and the sixteen-byte loop below finds that hit again.
    Hits low16, high16;
    hitsAt(pos, low16);
    hitsAt(pos + 16, high16);
    const Hits hits = low16 | high16;
    std::uint64_t low, high;
    std::memcpy(&low, &hits, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&hits) + 8, 8);
    if ((low | high) != 0) break;
  }
  for (; pos + 16 + 2 <= aText.size(); pos += 16) {
    Hits hits;
    hitsAt(pos, hits);
    std::uint64_t low, high;
    std::memcpy(&low, &hits, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&hits) + 8, 8);
    if ((low | high) == 0) continue;
    for (std::size_t i = 0; i < 16; ++i) {
      // A lane can match three bytes where the whole part would run past the end, so pos + i is
      // checked against last before memcmp.
      if (hits[i] && pos + i <= last && matchesAt(pos + i)) return true;
    }
  }
  // The places too near the end for a sixteen-byte load are tried one by one.
  for (; pos <= last; ++pos) {
    if (matchesAt(pos)) return true;
  }
  return false;
}

namespace {

// The eight bytes of aWord with the ASCII capitals A-Z turned into small letters; every other
// byte, including those from 0x80, unchanged.
std::uint64_t LowerAscii8(std::uint64_t aWord) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = aWord & ~kHigh;
  // High bit of a byte set when its low seven bits are at least 'A', and when above 'Z'.
  const std::uint64_t fromA = low7 + kOnes * (0x80 - 'A');
  const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);
  // low7 is at most 0x7F and each added byte at most 0x3F, so no sum carries into the next byte.
  // For 'Z' (0x5A), 0x5A + 0x3F = 0x99 sets the high bit and 0x5A + 0x25 = 0x7F does not. ~aWord
  // drops bytes from 0x80 whose low bits look like a capital.
  const std::uint64_t capitals = fromA & ~aboveZ & ~aWord & kHigh;
  // Setting 0x20 turns a capital into its small letter: 'A' 0x41 becomes 'a' 0x61.
  return aWord | (capitals >> 2);
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Eight bytes at a time, then the rest one by one.
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    // Equal words need no folding; words that differ are compared again after folding.
    if (x != y && LowerAscii8(x) != LowerAscii8(y)) return false;
  }
  for (; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::size_t CharacterCount(std::string_view aUtf8) {
  // Every byte but the continuation bytes (10xxxxxx) starts a character; eight at a time.
  std::size_t count = aUtf8.size();
  std::size_t pos = 0;
  for (; pos + 8 <= aUtf8.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, aUtf8.data() + pos, 8);
    // Shifting left puts each byte's bit 6 under its own bit 7, so the mask keeps only bytes of
    // the form 10xxxxxx. The sum is at most eight, in the top byte. For example, C3 A9 has one
    // such byte: one character for two bytes.
    const std::uint64_t continuation = word & ~(word << 1) & 0x8080808080808080ull;
    // One bit per continuation byte, at bit 7 of its byte: the multiplication adds them up.
    count -= static_cast<std::size_t>(((continuation >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; pos < aUtf8.size(); ++pos)
    count -= (static_cast<unsigned char>(aUtf8[pos]) & 0xC0) == 0x80;
  return count;
}

std::string_view LeftCharacters(std::string_view aUtf8, std::size_t aCount) {
  // A text of no more bytes than aCount has no more characters either: kept whole unread.
  if (aUtf8.size() <= aCount) return aUtf8;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < aUtf8.size(); ++i) {
    // The byte that starts character aCount + 1 ends the result, so a multi-byte character is
    // never cut. "éa" with aCount 1 keeps the two bytes of é.
    if ((static_cast<unsigned char>(aUtf8[i]) & 0xC0) != 0x80) {
      if (seen == aCount) return aUtf8.substr(0, i);
      ++seen;
    }
  }
  return aUtf8;
}

std::vector<std::string> SplitLines(std::string_view aText) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < aText.size()) {
    const std::size_t end = aText.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(aText.substr(start));
      break;
    }
    lines.emplace_back(aText.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF is one break, but "\n\r" is two breaks, so "a\n\rb" gives "a",
    // "" and "b".
    if (aText[end] == '\r' && start < aText.size() && aText[start] == '\n') ++start;
  }
  return lines;
}

std::string ReplaceAll(std::string aText, std::string_view aFrom, std::string_view aTo) {
  // An empty aFrom would be found at the same place without end.
  if (aFrom.empty()) return aText;
  std::size_t pos = 0;
  while ((pos = aText.find(aFrom, pos)) != std::string::npos) {
    aText.replace(pos, aFrom.size(), aTo);
    // The search resumes after the inserted text, so an aTo that contains aFrom ("a" to "aa") is
    // not replaced again.
    pos += aTo.size();
  }
  return aText;
}

}  // namespace zqrp
