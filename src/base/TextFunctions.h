#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "platform/Regional.h"

namespace zqrp {

// The n-th field (1-based) of aText split at aDelimiter; empty when absent. With aRest, the
// field and everything after it, delimiters included.
std::string GetToken(std::string_view aText, int aIndex, char aDelimiter, bool aRest = false);

// "True" or "False".
inline std::string BooleanToText(bool aValue) {
  return aValue ? "True" : "False";
}

// The amount in the regional format with its decimal separator replaced by ".": the same
// shortest form as CurrencyToText, since the regional form of an amount has no grouping.
inline std::string CurrencyToPointText(Currency aAmount) {
  return CurrencyToText(aAmount);
}

// An amount with aDecimals decimals (halves away from zero) in the regional form: the regional
// decimal separator and, when aGrouping, thousands grouped with the regional separator.
std::string FormatDecimal(Currency aValue, int aDecimals,
                          const platform::RegionalSettings& aRegional, bool aGrouping = true);

// Appends aValue with at least aWidth digits, zero-padded in front, as printf's "%0*d" writes
// it (without printf: this runs for every receipt).
void AppendZeroPadded(std::string& aOut, int aValue, int aWidth);

// A date and time in a picture (d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss,
// zzz; "/" and ":" are the regional date and time separators; quoted text is copied).
std::string FormatDatePicture(DateTime aValue, std::string_view aPicture,
                              const platform::RegionalSettings& aRegional);
// A date in the short date format of the regional settings.
std::string FormatShortDate(DateTime aValue, const platform::RegionalSettings& aRegional);

// Lower-cases ASCII letters.
std::string LowerCase(std::string_view aText);
// Upper-cases ASCII letters.
std::string UpperCase(std::string_view aText);
// Compares two texts, ASCII letters without regard to case.
bool SameText(std::string_view a, std::string_view b);
// Number of characters (code points) of a UTF-8 text, and its first aCount characters.
std::size_t CharacterCount(std::string_view aUtf8);
std::string_view LeftCharacters(std::string_view aUtf8, std::size_t aCount);
// The lines of a text split at CR LF, LF or CR; no lines for the empty text, and a final line
// break does not start another line.
std::vector<std::string> SplitLines(std::string_view aText);
// Whether aText contains aPart. Sixteen bytes are tested at a time for the first three bytes of
// aPart: faster than std::string::find on markup, where its first byte is common.
bool ContainsText(std::string_view aText, std::string_view aPart);
// Replaces every occurrence of aFrom by aTo.
std::string ReplaceAll(std::string aText, std::string_view aFrom, std::string_view aTo);

}  // namespace zqrp
