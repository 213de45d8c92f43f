/*
 * Converts between DateTime's millisecond count from 1899-12-30 and calendar parts, OLE dates and
 * fixed-column ISO text. FromParts validates the parts and turns the date into a day count with
 * DaysFromCivil minus kEpochDays. Decode reverses this with CivilFromDays after splitting off a
 * non-negative time of day. The parsers read digits at fixed positions with ReadNumber and leave
 * the final range checks to FromParts, which raises Exception.
 */
#include "base/DateTime.h"

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/Clock.h"

namespace zqrp {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that a leap day falls at the end of the computational year;
  // January and February belong to the year before.
  y -= m <= 2;
  // Floor division for negative years: y = -1 gives era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: March 1 gives 0, and January 1 (month index 10) gives (1530 + 2)
  // / 5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: a day count from 1970-01-01 back to year, month and day.
constexpr void CivilFromDays(std::int64_t z, int& aYear, int& aMonth, int& aDay) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  aDay = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  aMonth = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted in the previous March-based year, so the year moves forward
  // one for them.
  aYear = static_cast<int>(y + (aMonth <= 2));
}

// Days from 1970-01-01 back to the day 0 of the date-time value; computed at compile time, so
// that dates parsed while the library loads never see it unset.
constexpr std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
static_assert(kEpochDays == -25569);

// Reads aCount digits at aPos (0-based); false when out of range or not all digits.
bool ReadNumber(std::string_view aText, std::size_t aPos, std::size_t aCount, int& aValue) {
  // A text too short for the field fails here before any character is read.
  if (aPos + aCount > aText.size()) return false;
  int value = 0;
  for (std::size_t i = aPos; i < aPos + aCount; ++i) {
    if (aText[i] < '0' || aText[i] > '9') return false;
    value = value * 10 + (aText[i] - '0');
  }
  aValue = value;
  return true;
}

bool ReadDate(std::string_view aText, DateTime::Parts& aParts) {
  return ReadNumber(aText, 0, 4, aParts.year) && ReadNumber(aText, 5, 2, aParts.month) &&
         ReadNumber(aText, 8, 2, aParts.day) &&
         DateTime::IsValidDate(aParts.year, aParts.month, aParts.day);
}

}  // namespace

bool DateTime::IsValidDate(int aYear, int aMonth, int aDay) {
  if (aYear < 1 || aYear > 9999 || aMonth < 1 || aMonth > 12 || aDay < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  const bool leap = (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0;
  const int last = kDays[aMonth - 1] + (aMonth == 2 && leap ? 1 : 0);
  return aDay <= last;
}

DateTime DateTime::FromParts(const Parts& aParts) {
  if (!IsValidDate(aParts.year, aParts.month, aParts.day)) {
    throw Exception("Invalid date " + std::to_string(aParts.year) + "-" +
                    std::to_string(aParts.month) + "-" + std::to_string(aParts.day));
  }
  if (aParts.hour < 0 || aParts.hour > 23 || aParts.minute < 0 || aParts.minute > 59 ||
      aParts.second < 0 || aParts.second > 59 || aParts.millisecond < 0 ||
      aParts.millisecond > 999) {
    throw Exception("Invalid time " + std::to_string(aParts.hour) + ":" +
                    std::to_string(aParts.minute) + ":" + std::to_string(aParts.second));
  }
  const std::int64_t days = DaysFromCivil(aParts.year, static_cast<unsigned>(aParts.month),
                                          static_cast<unsigned>(aParts.day)) -
                            kEpochDays;
  // For example, 06:30:15.250 gives ((6 * 60 + 30) * 60 + 15) * 1000 + 250 = 23415250.
  const std::int64_t ms =
      ((aParts.hour * 60LL + aParts.minute) * 60 + aParts.second) * 1000 + aParts.millisecond;
  // The parts 1899-12-30 00:00:00.000 give 0, the same value that IsZero treats as not set.
  return DateTime(days * kMsPerDay + ms);
}

DateTime DateTime::Now() {
  const platform::LocalTime now = platform::CurrentLocalTime();
  return FromParts(
      {now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond});
}

DateTime::Parts DateTime::Decode() const {
  // Division truncates toward zero, so a negative fMs is floored by hand. For -1 ms this gives
  // days -1 and ms 86399999, which is 1899-12-29 23:59:59.999.
  std::int64_t days = fMs / kMsPerDay;
  std::int64_t ms = fMs % kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --days;
  }
  Parts parts;
  // Adding kEpochDays turns the count from 1899-12-30 into one from 1970-01-01, as CivilFromDays
  // expects.
  CivilFromDays(days + kEpochDays, parts.year, parts.month, parts.day);
  parts.millisecond = static_cast<int>(ms % 1000);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.hour = static_cast<int>(ms / 3600000);
  return parts;
}

double DateTime::ToOleDate() const {
  // The whole part counts days from 1899-12-30 and the fraction is the time of day, added to
  // the magnitude also before that date: 1899-12-29 06:00 is -1.25, not -0.75.
  const std::int64_t ms = TimeOfDayMilliseconds();
  // fMs - ms is an exact midnight, so this division has no remainder. For 1899-12-29 06:00, fMs is
  // -64800000 and ms is 21600000, which gives days -1 and time 0.25.
  const std::int64_t days = (fMs - ms) / kMsPerDay;
  const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

DateTime DateTime::DateOnly() const {
  return DateTime(fMs - TimeOfDayMilliseconds());
}

int DateTime::TimeOfDayMilliseconds() const {
  // Floored like Decode, so a time before 1899-12-30 still yields 0 to 86399999.
  std::int64_t ms = fMs % kMsPerDay;
  if (ms < 0) ms += kMsPerDay;
  return static_cast<int>(ms);
}

namespace {

void AppendIsoDate(std::string& aText, const DateTime::Parts& aParts) {
  AppendZeroPadded(aText, aParts.year, 4);
  aText += '-';
  AppendZeroPadded(aText, aParts.month, 2);
  aText += '-';
  AppendZeroPadded(aText, aParts.day, 2);
}

}  // namespace

std::string FormatIsoDate(DateTime aValue) {
  std::string text;
  AppendIsoDate(text, aValue.Decode());
  return text;
}

std::string FormatIsoDateTime(DateTime aValue, bool aWithMilliseconds) {
  const DateTime::Parts p = aValue.Decode();
  std::string text;
  AppendIsoDate(text, p);
  text += 'T';
  AppendZeroPadded(text, p.hour, 2);
  text += ':';
  AppendZeroPadded(text, p.minute, 2);
  text += ':';
  AppendZeroPadded(text, p.second, 2);
  if (aWithMilliseconds) {
    text += '.';
    AppendZeroPadded(text, p.millisecond, 3);
  }
  return text;
}

DateTime ParseIsoDate(std::string_view aText) {
  DateTime::Parts parts;
  if (!ReadDate(aText, parts)) {
    throw Exception("Date Format invalid: [" + std::string(aText) + "]");
  }
  return DateTime::FromParts(parts);
}

DateTime ParseIsoDateTime(std::string_view aText) {
  DateTime::Parts parts;
  // The date needs at least 10 characters and the time at least 19. Hours, minutes and seconds out
  // of range are rejected here with the format message, not by FromParts.
  if (!ReadDate(aText, parts) || !ReadNumber(aText, 11, 2, parts.hour) ||
      !ReadNumber(aText, 14, 2, parts.minute) || !ReadNumber(aText, 17, 2, parts.second) ||
      parts.hour > 23 || parts.minute > 59 || parts.second > 59) {
    throw Exception("DateTime Format invalid: [" + std::string(aText) + "]");
  }
  // Milliseconds: up to three characters from the 21st, 0 when they are not a number.
  parts.millisecond = 0;
  if (aText.size() > 20) {
    // substr stops at the end of the text, so "...:05.5" reads "5" and gives 5 ms.
    const std::string_view ms = aText.substr(20, 3);
    int value = 0;
    // The whole slice must be digits: "12Z" leaves the milliseconds at 0.
    if (ReadNumber(ms, 0, ms.size(), value)) parts.millisecond = value;
  }
  return DateTime::FromParts(parts);
}

}  // namespace zqrp
