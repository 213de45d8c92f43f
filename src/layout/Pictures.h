#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "platform/Regional.h"

namespace zqrp::layout {

// A number picture of this many characters or more raises "Format string too long".
inline constexpr std::size_t kMaxPictureLength = 224;

// True for a decimal number with "." as decimal separator: blanks around, an optional sign,
// digits with an optional fraction (at least one digit) and an optional exponent ("1.5e-3").
bool IsDecimalNumber(std::string_view aText);

// Formats a number with a number picture ("#,##0.00", "0.00;(0.00);-", "0.00E+00", quoted
// text), with the regional decimal and thousands separators. Digits are worked out exactly in
// decimal; halves round away from zero. A value that rounds to zero takes the zero section (or
// the first one, without a minus sign). Returns false, leaving aOut alone, when aValue is not
// a decimal number. Raises Exception "Format string too long" for an over-long picture.
bool TryFormatNumberPicture(std::string_view aValue, std::string_view aPicture,
                            const platform::RegionalSettings& aRegional, std::string& aOut);
// The same for an amount.
std::string FormatNumberPicture(Currency aValue, std::string_view aPicture,
                                const platform::RegionalSettings& aRegional);

// Formats a date and time with a date-time picture: c, d..dddddd, m..mmmm, yy, yyyy, h, hh, n,
// nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, "/" and ":" (regional separators), quoted text.
// "m" and "mm" after an hour specifier are minutes.
std::string FormatDateTimePicture(DateTime aValue, std::string_view aPicture,
                                  const platform::RegionalSettings& aRegional);

// The regional short and long time pictures: "hh:nn" and "hh:nn:ss" on a 24-hour clock (no AM
// string), "h:nn ampm" and "h:nn:ss ampm" otherwise.
std::string ShortTimePicture(const platform::RegionalSettings& aRegional);
std::string LongTimePicture(const platform::RegionalSettings& aRegional);

// The picture of a Text item applied to its value: a decimal number takes it as a number
// picture, "yyyy-mm-ddThh:nn:ss[.zzz]" and "yyyy-mm-dd" as a date-time picture; otherwise
// "UC" upper-cases and "LC" lower-cases (exact case) and any other picture leaves the value
// as it is. An empty picture changes nothing. Raises only "Format string too long".
std::string ApplyPicture(std::string_view aValue, std::string_view aPicture,
                         const platform::RegionalSettings& aRegional);

}  // namespace zqrp::layout
