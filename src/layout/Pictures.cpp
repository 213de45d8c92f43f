/*
 * Formats text values by pictures. A number picture uses "0", "#", ".", ",", an exponent and
 * quoted text, spread over up to three ";" sections for positive, negative and zero values.
 * Numbers are held as exact Decimal digit strings, parsed from text or taken from Currency with
 * four implied decimals. Each number is rounded to what its section shows, then written place by
 * place by SectionWriter, and a value the picture cannot hold falls back to a 15-digit general
 * form. DateWriter writes dates and times from runs of letters and expands regional formats one
 * level deep. ApplyPicture tries a number first, then an ISO date and time, then "UC" or "LC", and
 * otherwise returns the value unchanged.
 */
#include "layout/Pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/Exception.h"
#include "base/TextFunctions.h"

namespace zqrp::layout {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// An exact decimal value: 0.digits x 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // significant digits, no leading or trailing zeros; empty for zero
  // For example, 123.45 is digits "12345" with exponent 3, and 0.001 is digits "1" with exponent
  // -2.
  long long exponent = 0;

  bool IsZero() const { return digits.empty(); }
};

// Each leading zero removed lowers the exponent by one, so the value stays the same: "0012300"
// with exponent 4 becomes "123" with exponent 2, and both are 12.3. Zero always ends with empty
// digits, exponent 0 and no sign, so -0 formats as 0.
void Normalize(Decimal& aValue) {
  std::size_t lead = 0;
  while (lead < aValue.digits.size() && aValue.digits[lead] == '0') ++lead;
  aValue.digits.erase(0, lead);
  aValue.exponent -= static_cast<long long>(lead);
  while (!aValue.digits.empty() && aValue.digits.back() == '0') aValue.digits.pop_back();
  if (aValue.digits.empty()) {
    aValue.exponent = 0;
    aValue.negative = false;
  }
}

// Accepts surrounding spaces, one sign, digits with an optional "." and fraction (".5" and "5."
// both count), and an optional e/E exponent with at least one digit. On false, aValue is left
// untouched.
bool ParseDecimal(std::string_view aText, Decimal& aValue) {
  std::size_t pos = 0;
  std::size_t end = aText.size();
  while (pos < end && aText[pos] == ' ') ++pos;
  while (end > pos && aText[end - 1] == ' ') --end;
  Decimal value;
  if (pos < end && (aText[pos] == '+' || aText[pos] == '-')) value.negative = aText[pos++] == '-';
  bool anyDigit = false;
  for (; pos < end && IsDigit(aText[pos]); ++pos) {
    anyDigit = true;
    value.digits += aText[pos];
    // Only integer digits raise the exponent: "12.5" gives digits "125" with exponent 2.
    ++value.exponent;
  }
  if (pos < end && aText[pos] == '.') {
    for (++pos; pos < end && IsDigit(aText[pos]); ++pos) {
      anyDigit = true;
      value.digits += aText[pos];
    }
  }
  if (!anyDigit) return false;
  if (pos < end && (aText[pos] == 'e' || aText[pos] == 'E')) {
    ++pos;
    bool expNegative = false;
    if (pos < end && (aText[pos] == '+' || aText[pos] == '-')) expNegative = aText[pos++] == '-';
    if (pos >= end || !IsDigit(aText[pos])) return false;
    long long exponent = 0;
    for (; pos < end && IsDigit(aText[pos]); ++pos) {
      // Exponent digits stop accumulating at one million, so a long run of digits cannot overflow
      // the long long.
      if (exponent < 1000000) exponent = exponent * 10 + (aText[pos] - '0');
    }
    value.exponent += expNegative ? -exponent : exponent;
  }
  // Any character left over, as in "12abc" or "1,5", rejects the text.
  if (pos != end) return false;
  Normalize(value);
  aValue = std::move(value);
  return true;
}

// Currency 12345 means 1.2345, so it becomes digits "12345" with exponent 1. Currency -50000
// becomes digits "5" with exponent 1 and the sign set, which is -5.
Decimal DecimalFromCurrency(Currency aValue) {
  Decimal value;
  value.negative = aValue < 0;
  // The magnitude is taken in unsigned arithmetic, so the negation itself cannot overflow.
  const std::uint64_t magnitude =
      value.negative ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
  value.digits = std::to_string(magnitude);
  value.exponent = static_cast<long long>(value.digits.size()) - 4;
  Normalize(value);
  return value;
}

// Keeps aKeep significant digits, halves away from zero.
void RoundDigits(Decimal& aValue, long long aKeep) {
  // aKeep counts significant digits from the left. A negative aKeep means the whole value lies
  // below the last place shown, so it becomes zero.
  if (aValue.IsZero() || aKeep >= static_cast<long long>(aValue.digits.size())) return;
  if (aKeep < 0) {
    aValue.digits.clear();
  } else {
    const auto keep = static_cast<std::size_t>(aKeep);
    // The first dropped digit decides the rounding. "12345" (123.45) kept to 4 digits gives
    // "1235", which is 123.5. "9996" kept to 3 carries through every nine and becomes "1" with the
    // exponent raised by one, so 0.9996 turns into 1.
    const bool up = aValue.digits[keep] >= '5';
    aValue.digits.resize(keep);
    if (up) {
      std::size_t i = keep;
      while (i > 0 && aValue.digits[i - 1] == '9') --i;
      if (i == 0) {
        aValue.digits = "1";
        ++aValue.exponent;
      } else {
        ++aValue.digits[i - 1];
        aValue.digits.resize(i);
      }
    }
  }
  // Normalize clears the sign of a zero, so the sign is restored only for a value that is still
  // non-zero. A value rounded to zero loses its minus sign.
  const bool negative = aValue.negative;
  Normalize(aValue);
  if (!aValue.IsZero()) aValue.negative = negative;
}

// General form with 15 significant digits, used for an empty section and for values with
// more than 18 integer digits: "1234,5", "0,001", "1,5E20", "1E-5".
std::string FormatGeneral(Decimal aValue, const platform::RegionalSettings& aRegional) {
  RoundDigits(aValue, 15);
  if (aValue.IsZero()) return "0";
  std::string out = aValue.negative ? "-" : "";
  const std::string& d = aValue.digits;
  const long long e = aValue.exponent;
  // Decimal is 0.digits x 10^e, so the shown exponent is e - 1. Digits "15" with e = 21 give
  // "1,5E20". A value with 16 integer digits therefore already goes scientific, while 0.0001 (e =
  // -3) is still written in full.
  if (e > 15 || e < -3) {
    out += d[0];
    if (d.size() > 1) {
      out += aRegional.decimalSeparator;
      out.append(d, 1);
    }
    out += 'E';
    out += std::to_string(e - 1);
  } else if (e <= 0) {
    out += '0';
    out += aRegional.decimalSeparator;
    out.append(static_cast<std::size_t>(-e), '0');
    out += d;
  } else {
    const auto integer = static_cast<std::size_t>(e);
    if (d.size() <= integer) {
      out += d;
      out.append(integer - d.size(), '0');
    } else {
      out.append(d, 0, integer);
      out += aRegional.decimalSeparator;
      out.append(d, integer);
    }
  }
  return out;
}

// Index just past the quoted text that starts at aPos (the whole rest when unterminated).
std::size_t SkipQuoted(std::string_view aText, std::size_t aPos) {
  // The quote ends only at the same character that opened it, so a ' inside "..." is ordinary
  // text.
  const auto close = aText.find(aText[aPos], aPos + 1);
  return close == std::string_view::npos ? aText.size() : close + 1;
}

// Number of exponent digit "0"s (at most four) from aPos.
std::size_t ExponentZeros(std::string_view aText, std::size_t aPos) {
  std::size_t count = 0;
  while (count < 4 && aPos + count < aText.size() && aText[aPos + count] == '0') ++count;
  return count;
}

// E or e counts as an exponent only when a sign follows it. A bare "E" is copied as text.
bool IsExponentAt(std::string_view aText, std::size_t aPos) {
  return (aText[aPos] == 'E' || aText[aPos] == 'e') && aPos + 1 < aText.size() &&
         (aText[aPos + 1] == '+' || aText[aPos + 1] == '-');
}

// The sections of a picture split at ";" outside quotes (at most three are used).
struct Sections {
  std::array<std::string_view, 3> text;
  int count = 0;
};

Sections SplitSections(std::string_view aPicture) {
  Sections sections;
  std::size_t start = 0;
  // The loop runs to i == size so that the end of the picture closes the last section. An empty
  // picture gives one empty section. Text after a third ";" is never read.
  for (std::size_t i = 0; i <= aPicture.size();) {
    if (i == aPicture.size() || aPicture[i] == ';') {
      sections.text[static_cast<std::size_t>(sections.count++)] = aPicture.substr(start, i - start);
      if (sections.count == 3 || i == aPicture.size()) break;
      start = ++i;
    } else if (aPicture[i] == '"' || aPicture[i] == '\'') {
      i = SkipQuoted(aPicture, i);
    } else {
      ++i;
    }
  }
  return sections;
}

// Section aIndex when present and not empty, otherwise the first section.
int FindSection(const Sections& aSections, int aIndex) {
  // With "0;;" a negative value falls back to section 0, and FormatDecimal then adds the minus
  // sign itself.
  if (aIndex < aSections.count && !aSections.text[static_cast<std::size_t>(aIndex)].empty()) {
    return aIndex;
  }
  return 0;
}

// What a section asks for: digit positions counted from the left.
struct Layout {
  // Example: "#,##0.00" gives digitCount 6, decimalIndex 4, firstDigit 3, lastDigit 6 and grouping
  // on.
  int digitCount = 0;
  int decimalIndex = -1;   // digit positions before the decimal point
  int firstDigit = 32767;  // position of the first "0"
  int lastDigit = 0;       // position after the last "0"
  bool grouping = false;
  bool scientific = false;
};

Layout ScanSection(std::string_view aSection) {
  Layout layout;
  for (std::size_t i = 0; i < aSection.size();) {
    const char c = aSection[i];
    if (c == '"' || c == '\'') {
      i = SkipQuoted(aSection, i);
      continue;
    }
    switch (c) {
      case '#':
        ++layout.digitCount;
        break;
      case '0':
        if (layout.digitCount < layout.firstDigit) layout.firstDigit = layout.digitCount;
        layout.lastDigit = ++layout.digitCount;
        break;
      case '.':
        if (layout.decimalIndex == -1) layout.decimalIndex = layout.digitCount;
        break;
      case ',':
        layout.grouping = true;
        break;
      default:
        if (IsExponentAt(aSection, i)) {
          layout.scientific = true;
          // Skips the letter, the sign and up to four zeros, so exponent zeros are not counted as
          // digit positions.
          i += 2 + ExponentZeros(aSection, i + 2);
          continue;
        }
        break;
    }
    ++i;
  }
  // A section with no "." treats every position as an integer place.
  if (layout.decimalIndex == -1) layout.decimalIndex = layout.digitCount;
  return layout;
}

// Writes the digits of a rounded value into the positions of a section.
class SectionWriter {
 public:
  // fDigitPlace counts the places still left before the decimal point. When it reaches 0, the next
  // digit written gets the separator in front. fFirstDigit is the number of integer places that a
  // leading "0" forces, and the negative fLastDigit marks the forced decimal places: "#,##0.00"
  // gives 1 and -2. In plain form, fDigitDelta is how many more integer digits the value has than
  // the picture has places. A positive delta makes the first placeholder write the surplus digits,
  // and a negative one skips leading placeholders.
  SectionWriter(const Decimal& aValue, const Layout& aLayout,
                const platform::RegionalSettings& aRegional, std::string& aOut)
      : fDigits(aValue.digits), fRegional(aRegional), fOut(aOut) {
    fGrouping = aLayout.grouping && !aRegional.thousandSeparator.empty();
    const int decimalIndex = aLayout.decimalIndex;
    fFirstDigit = decimalIndex - std::min(aLayout.firstDigit, decimalIndex);
    fLastDigit = decimalIndex - std::max(aLayout.lastDigit, decimalIndex);
    if (aLayout.scientific) {
      fDigitPlace = decimalIndex;
      fDigitDelta = 0;
      fExponent = aValue.IsZero() ? 0 : aValue.exponent - decimalIndex;
    } else {
      const long long delta = aValue.exponent - decimalIndex;
      fDigitDelta = delta;
      fDigitPlace = delta > 0 ? aValue.exponent : decimalIndex;
    }
  }

  void PutPlaceholder() {
    // A placeholder in front of the value's first digit writes "0" only inside the forced range,
    // so 5 with "#,##0.00" skips three "#" and writes "5.00".
    if (fDigitDelta < 0) {
      ++fDigitDelta;
      if (fDigitPlace <= fFirstDigit) {
        WriteDigit('0');
      } else {
        --fDigitPlace;
      }
      return;
    }
    // Trace 1234.5 with "#,##0.00" (delta 0, place 4): the first "#" writes "1" and, at place 3,
    // the group separator. The other placeholders go on to give "1,234.50". The last "0" writes a
    // padding zero because place -1 is still above fLastDigit -2.
    while (fDigitDelta > 0) {
      AddDigit();
      --fDigitDelta;
    }
    AddDigit();
  }

  // "E+00" and friends at aPos; returns the index past them.
  std::size_t PutExponent(std::string_view aSection, std::size_t aPos) {
    // The letter is written as given. "-" appears for a negative exponent, and "+" only when the
    // picture asks for it. The magnitude is padded to the number of zeros, so 3 with "E+00" gives
    // "E+03".
    fOut += aSection[aPos];
    if (fExponent < 0) {
      fOut += '-';
    } else if (aSection[aPos + 1] == '+') {
      fOut += '+';
    }
    const std::size_t zeros = ExponentZeros(aSection, aPos + 2);
    const std::string digits = std::to_string(fExponent < 0 ? -fExponent : fExponent);
    if (digits.size() < zeros) fOut.append(zeros - digits.size(), '0');
    fOut += digits;
    return aPos + 2 + zeros;
  }

 private:
  void AddDigit() {
    if (fNext < fDigits.size()) {
      WriteDigit(fDigits[fNext++]);
    } else if (fDigitPlace > fLastDigit) {
      WriteDigit('0');
    } else {
      --fDigitPlace;
    }
  }

  void WriteDigit(char aDigit) {
    // The thousands separator goes after a digit whose remaining place count is a multiple of 3
    // above 1, which puts one between every three integer digits.
    if (fDigitPlace == 0) fOut += fRegional.decimalSeparator;
    fOut += aDigit;
    --fDigitPlace;
    if (fGrouping && fDigitPlace > 1 && fDigitPlace % 3 == 0) fOut += fRegional.thousandSeparator;
  }

  std::string_view fDigits;
  const platform::RegionalSettings& fRegional;
  std::string& fOut;
  std::size_t fNext = 0;
  bool fGrouping = false;
  long long fFirstDigit = 0;
  long long fLastDigit = 0;
  long long fDigitPlace = 0;
  long long fDigitDelta = 0;
  long long fExponent = 0;
};

std::string FormatDecimal(Decimal aValue, std::string_view aPicture,
                          const platform::RegionalSettings& aRegional) {
  // The length limit counts characters through CharacterCount, not bytes.
  if (CharacterCount(aPicture) > kMaxPictureLength) throw Exception("Format string too long");
  const Sections sections = SplitSections(aPicture);
  // Zero picks section 2 and a negative value section 1. A missing or empty section falls back to
  // section 0.
  int index = FindSection(sections, aValue.IsZero() ? 2 : aValue.negative ? 1 : 0);
  std::string_view section = sections.text[static_cast<std::size_t>(index)];
  if (section.empty()) return FormatGeneral(std::move(aValue), aRegional);
  Layout layout = ScanSection(section);

  const bool wasZero = aValue.IsZero();
  if (layout.scientific) {
    RoundDigits(aValue, std::max(layout.digitCount, 1));
  } else {
    // Keeps the integer digits plus the shown decimals: 123.456 with "0.00" keeps 3 + 2 = 5 digits
    // and gives 123.46. 0.6 with "0" keeps 0 digits and rounds up to 1.
    RoundDigits(aValue, aValue.exponent + (layout.digitCount - layout.decimalIndex));
    // Values with more than 18 integer digits are written in the general form.
    if (aValue.exponent > 18) return FormatGeneral(std::move(aValue), aRegional);
  }
  // For example, -0.004 with "0.00;(0.00)" rounds to zero. With no third section it uses section
  // 0, and no minus is added because rounding cleared the sign.
  if (aValue.IsZero() && !wasZero) {
    // Rounded to zero: the zero section, or the first one without a minus sign.
    index = FindSection(sections, 2);
    section = sections.text[static_cast<std::size_t>(index)];
    if (section.empty()) return FormatGeneral(std::move(aValue), aRegional);
    layout = ScanSection(section);
  }

  std::string out;
  out.reserve(section.size() + 8);
  // Only section 0 gets a minus sign from here, so a negative section supplies its own signs: -5
  // with "0;(0)" gives "(5)".
  if (aValue.negative && index == 0) out += '-';
  SectionWriter writer(aValue, layout, aRegional, out);
  for (std::size_t i = 0; i < section.size();) {
    const char c = section[i];
    switch (c) {
      case '0':
      case '#':
        writer.PutPlaceholder();
        ++i;
        break;
      case '.':
      case ',':
        ++i;
        break;
      case '"':
      case '\'': {
        const std::size_t end = SkipQuoted(section, i);
        // An unterminated quote copies everything up to the end. Otherwise the closing quote is
        // dropped.
        const std::size_t textEnd = end > i + 1 && section[end - 1] == c ? end - 1 : end;
        out.append(section.substr(i + 1, textEnd - i - 1));
        i = end;
        break;
      }
      default:
        if (IsExponentAt(section, i)) {
          i = writer.PutExponent(section, i);
        } else {
          out += c;
          ++i;
        }
        break;
    }
  }
  return out;
}

// ---- Date and time pictures ----

void AppendNumber(std::string& aOut, int aValue, int aMinDigits) {
  // Negative values print as 0. Digits are built backwards and then copied out in reverse. The
  // callers cap aMinDigits at 9, so 16 bytes are enough.
  char buffer[16];
  int length = 0;
  unsigned value = static_cast<unsigned>(aValue < 0 ? 0 : aValue);
  do {
    buffer[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (length < aMinDigits) buffer[length++] = '0';
  while (length > 0) aOut += buffer[--length];
}

bool StartsWithNoCase(std::string_view aText, std::size_t aPos, std::string_view aPrefix) {
  // aPos must not be past the end. Text shorter than the prefix gives false.
  return aText.size() - aPos >= aPrefix.size() &&
         SameText(aText.substr(aPos, aPrefix.size()), aPrefix);
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

class DateWriter {
 public:
  DateWriter(DateTime aValue, const platform::RegionalSettings& aRegional, std::string& aOut)
      : fParts(aValue.Decode()), fRegional(aRegional), fOut(aOut) {
    // Day of week, Sunday = 0; 1899-12-30 was a Saturday.
    const std::int64_t ms = aValue.Milliseconds();
    // Milliseconds are divided into days rounding down, so a time before day 0 counts to the day
    // before. Day 0 gives 6 (Saturday), and day 1 gives 0.
    const std::int64_t days = ms / 86400000 - (ms % 86400000 < 0 ? 1 : 0);
    fWeekday = static_cast<std::size_t>(((days + 6) % 7 + 7) % 7);
  }

  void Write(std::string_view aPicture, int aLevel) {
    if (aLevel >= 2) return;  // a regional format that names itself stops here
    char lastToken = ' ';
    for (std::size_t i = 0; i < aPicture.size();) {
      const char starter = aPicture[i];
      std::size_t count = 1;
      while (i + count < aPicture.size() && aPicture[i + count] == starter) ++count;
      char token = Upper(starter);
      if (token >= 'A' && token <= 'Z') {
        // "m" or "mm" after an hour letter means minutes, as in "hh:mm". Letters only update
        // lastToken, so the ":" in between does not reset it. "mmm" after an hour stays a month
        // name.
        if (token == 'M' && lastToken == 'H' && count <= 2) token = 'N';
        lastToken = token;
      }
      std::size_t next = i + count;
      // Caps the padding width at 9 to keep AppendNumber within its buffer.
      const int n = static_cast<int>(std::min<std::size_t>(count, 9));
      switch (token) {
        case 'Y':
          if (count <= 2) {
            // "y" or "yy" gives two digits of the year. Three or more "y" give at least four
            // digits.
            AppendNumber(fOut, fParts.year % 100, 2);
          } else {
            AppendNumber(fOut, fParts.year, 4);
          }
          break;
        case 'M':
          if (count <= 2) {
            // "m" gives no padding (5 stays "5"), while "mm" gives "05". Three letters give the
            // short month name and more give the long name, indexed from month 1.
            AppendNumber(fOut, fParts.month, n);
          } else if (count == 3) {
            fOut += fRegional.shortMonthNames[static_cast<std::size_t>(fParts.month - 1)];
          } else {
            fOut += fRegional.longMonthNames[static_cast<std::size_t>(fParts.month - 1)];
          }
          break;
        case 'D':
          if (count <= 2) {
            AppendNumber(fOut, fParts.day, n);
          } else if (count == 3) {
            fOut += fRegional.shortDayNames[fWeekday];
          } else if (count == 4) {
            fOut += fRegional.longDayNames[fWeekday];
          } else if (count == 5) {
            // "ddddd" writes the regional short date format, and six or more "d" write the long
            // one, one recursion level down.
            Write(fRegional.shortDateFormat, aLevel + 1);
          } else {
            Write(fRegional.longDateFormat, aLevel + 1);
          }
          break;
        case 'H': {
          int hour = fParts.hour;
          // 12-hour conversion maps hour 0 to 12 and 13 to 1. It applies only when an am/pm marker
          // follows this hour.
          if (UsesTwelveHourClock(aPicture, next)) {
            if (hour == 0) {
              hour = 12;
            } else if (hour > 12) {
              hour -= 12;
            }
          }
          AppendNumber(fOut, hour, std::min(n, 2));
          break;
        }
        case 'N':
          AppendNumber(fOut, fParts.minute, std::min(n, 2));
          break;
        case 'S':
          AppendNumber(fOut, fParts.second, std::min(n, 2));
          break;
        case 'Z':
          // "z" gives the milliseconds unpadded, and "zzz" pads them to three digits, so 5 becomes
          // "005".
          AppendNumber(fOut, fParts.millisecond, std::min(n, 3));
          break;
        case 'T':
          Write(count == 1 ? ShortTimePicture(fRegional) : LongTimePicture(fRegional), aLevel + 1);
          break;
        case 'C':
          Write(fRegional.shortDateFormat, aLevel + 1);
          // "c" leaves out the time at exactly midnight.
          if (fParts.hour != 0 || fParts.minute != 0 || fParts.second != 0 ||
              fParts.millisecond != 0) {
            fOut += ' ';
            Write(LongTimePicture(fRegional), aLevel + 1);
          }
          break;
        case 'A':
          // The run length is not used here. WriteMarker decides how many characters the marker
          // takes, so in "aa" the second "a" is read again on the next pass.
          next = WriteMarker(aPicture, i);
          break;
        case '/':
          for (std::size_t k = 0; k < count; ++k) fOut += fRegional.dateSeparator;
          break;
        case ':':
          for (std::size_t k = 0; k < count; ++k) fOut += fRegional.timeSeparator;
          break;
        case '"':
        case '\'': {
          const std::size_t end = SkipQuoted(aPicture, i);
          const std::size_t textEnd = end > i + 1 && aPicture[end - 1] == starter ? end - 1 : end;
          fOut.append(aPicture.substr(i + 1, textEnd - i - 1));
          next = end;
          break;
        }
        default:
          // Any other run, including unknown letters, spaces and "-", is copied as is.
          fOut.append(aPicture.substr(i, count));
          break;
      }
      i = next;
    }
  }

 private:
  // True when an am/pm marker follows before the next hour specifier.
  static bool UsesTwelveHourClock(std::string_view aPicture, std::size_t aFrom) {
    // Quoted text is skipped. Another "h" ends the search with false, so a marker belongs only to
    // the hour just before it.
    bool quoted = false;
    for (std::size_t i = aFrom; i < aPicture.size(); ++i) {
      const char c = aPicture[i];
      if (c == '"' || c == '\'') {
        quoted = !quoted;
      } else if (!quoted && (c == 'h' || c == 'H')) {
        return false;
      } else if (!quoted && (c == 'a' || c == 'A') &&
                 (StartsWithNoCase(aPicture, i, "am/pm") || StartsWithNoCase(aPicture, i, "a/p") ||
                  StartsWithNoCase(aPicture, i, "ampm"))) {
        return true;
      }
    }
    return false;
  }

  // An "a" at aPos: a marker, or the letter itself. Returns the index past it.
  std::size_t WriteMarker(std::string_view aPicture, std::size_t aPos) {
    // "am/pm" and "a/p" copy their half from the picture, keeping its case, so "AM/PM" at hour 15
    // gives "PM". Only "ampm" uses the regional strings. PM starts at hour 12.
    const bool pm = fParts.hour >= 12;
    if (StartsWithNoCase(aPicture, aPos, "am/pm")) {
      fOut.append(aPicture.substr(aPos + (pm ? 3 : 0), 2));
      return aPos + 5;
    }
    if (StartsWithNoCase(aPicture, aPos, "a/p")) {
      fOut += aPicture[aPos + (pm ? 2 : 0)];
      return aPos + 3;
    }
    if (StartsWithNoCase(aPicture, aPos, "ampm")) {
      fOut += pm ? fRegional.timePMString : fRegional.timeAMString;
      return aPos + 4;
    }
    fOut += aPicture[aPos];
    return aPos + 1;
  }

  DateTime::Parts fParts;
  std::size_t fWeekday = 0;
  const platform::RegionalSettings& fRegional;
  std::string& fOut;
};

// "yyyy-mm-dd" (aWithTime false) or "yyyy-mm-ddThh:nn:ss[.zzz]".
bool ReadIsoValue(std::string_view aText, bool aWithTime, DateTime& aValue) {
  // Each "d" must be a digit. Every other character must match exactly and starts the next field,
  // so "T" must be upper-case. Length 19 stops before the milliseconds, 23 includes them, and 10
  // is the date alone.
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddd";
  const std::size_t length = aText.size();
  if (aWithTime ? length != 19 && length != 23 : length != 10) return false;
  int fields[7] = {0, 0, 0, 0, 0, 0, 0};
  int field = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (kShape[i] == 'd') {
      if (!IsDigit(aText[i])) return false;
      fields[field] = fields[field] * 10 + (aText[i] - '0');
    } else {
      if (aText[i] != kShape[i]) return false;
      ++field;
    }
  }
  DateTime::Parts parts{fields[0], fields[1], fields[2], fields[3],
                        fields[4], fields[5], fields[6]};
  if (!DateTime::IsValidDate(parts.year, parts.month, parts.day) || parts.hour > 23 ||
      parts.minute > 59 || parts.second > 59) {
    return false;
  }
  aValue = DateTime::FromParts(parts);
  return true;
}

}  // namespace

// Uses the grammar of ParseDecimal: " -1.5e3 " is accepted, "1,5" is not.
bool IsDecimalNumber(std::string_view aText) {
  Decimal value;
  return ParseDecimal(aText, value);
}

// On false, aOut is left untouched.
bool TryFormatNumberPicture(std::string_view aValue, std::string_view aPicture,
                            const platform::RegionalSettings& aRegional, std::string& aOut) {
  Decimal value;
  if (!ParseDecimal(aValue, value)) return false;
  aOut = FormatDecimal(std::move(value), aPicture, aRegional);
  return true;
}

std::string FormatNumberPicture(Currency aValue, std::string_view aPicture,
                                const platform::RegionalSettings& aRegional) {
  return FormatDecimal(DecimalFromCurrency(aValue), aPicture, aRegional);
}

std::string ShortTimePicture(const platform::RegionalSettings& aRegional) {
  // A region without an AM string gets 24-hour pictures. Otherwise it gets 12-hour pictures that
  // use its own markers.
  return aRegional.timeAMString.empty() ? "hh:nn" : "h:nn ampm";
}

std::string LongTimePicture(const platform::RegionalSettings& aRegional) {
  return aRegional.timeAMString.empty() ? "hh:nn:ss" : "h:nn:ss ampm";
}

std::string FormatDateTimePicture(DateTime aValue, std::string_view aPicture,
                                  const platform::RegionalSettings& aRegional) {
  std::string out;
  out.reserve(aPicture.size() + 8);
  DateWriter(aValue, aRegional, out).Write(aPicture, 0);
  return out;
}

std::string ApplyPicture(std::string_view aValue, std::string_view aPicture,
                         const platform::RegionalSettings& aRegional) {
  // An empty picture returns the value before any parsing.
  if (aPicture.empty()) return std::string(aValue);
  std::string out;
  // Any text that parses as a number takes the number path, whatever the picture holds.
  if (TryFormatNumberPicture(aValue, aPicture, aRegional, out)) return out;
  DateTime date;
  if (ReadIsoValue(aValue, true, date) || ReadIsoValue(aValue, false, date)) {
    return FormatDateTimePicture(date, aPicture, aRegional);
  }
  // "UC" and "LC" match exactly and are case-sensitive. Anything else that is neither a number nor
  // an ISO date and time is returned unchanged.
  if (aPicture == "UC") return UpperCase(aValue);
  if (aPicture == "LC") return LowerCase(aValue);
  return std::string(aValue);
}

}  // namespace zqrp::layout
