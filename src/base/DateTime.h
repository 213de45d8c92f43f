#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqrp {

// A local date and time without time zone: milliseconds since 1899-12-30 00:00:00.
// The value 0 means "not set".
class DateTime {
 public:
  struct Parts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
  };

  constexpr DateTime() = default;

  static bool IsValidDate(int aYear, int aMonth, int aDay);
  // Raises Exception on an impossible date or time.
  static DateTime FromParts(const Parts& aParts);
  static DateTime FromDate(int aYear, int aMonth, int aDay) {
    return FromParts({aYear, aMonth, aDay, 0, 0, 0, 0});
  }
  static constexpr DateTime FromMilliseconds(std::int64_t aMs) { return DateTime(aMs); }
  // The current local time of the host.
  static DateTime Now();

  Parts Decode() const;
  constexpr std::int64_t Milliseconds() const { return fMs; }
  constexpr bool IsZero() const { return fMs == 0; }
  // Days since 1899-12-30 with the time as fraction, as an OLE Automation date.
  double ToOleDate() const;
  // The date part only (midnight).
  DateTime DateOnly() const;
  // Milliseconds since midnight.
  int TimeOfDayMilliseconds() const;

  friend constexpr bool operator==(DateTime, DateTime) = default;
  friend constexpr auto operator<=>(DateTime, DateTime) = default;

 private:
  constexpr explicit DateTime(std::int64_t aMs) : fMs(aMs) {}
  std::int64_t fMs = 0;
};

// "yyyy-mm-dd".
std::string FormatIsoDate(DateTime aValue);
// "yyyy-mm-ddThh:nn:ss", with ".zzz" appended when aWithMilliseconds.
std::string FormatIsoDateTime(DateTime aValue, bool aWithMilliseconds = false);
// Year from characters 1-4, month 6-7, day 9-10; raises "Date Format invalid: [text]".
DateTime ParseIsoDate(std::string_view aText);
// As ParseIsoDate, then hour 12-13, minute 15-16, second 18-19 and milliseconds from up to
// three characters at 21 (0 when not a number); raises "DateTime Format invalid: [text]".
DateTime ParseIsoDateTime(std::string_view aText);

// Milliseconds since midnight.
inline int TimeOfDayMilliseconds(DateTime aValue) {
  return aValue.TimeOfDayMilliseconds();
}

}  // namespace zqrp
