/*
 * DateTime holds a signed count of milliseconds from a zero point that decodes to 1899-12-30 at
 * midnight. These tests cover encoding and decoding parts in both directions, including before the
 * zero point, date and time validation, ordering, the time of day and date-only parts, and the
 * OLE-style day count. They also cover ISO formatting and parsing, with their exact error
 * messages, and the current time.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace zqrp {
namespace {

// 24 × 60 × 60 × 1000 milliseconds.
constexpr std::int64_t kMsPerDay = 86400000;

// Compares field by field so a failure names the part that differs.
void ExpectParts(const DateTime::Parts& aActual, const DateTime::Parts& aExpected) {
  EXPECT_EQ(aActual.year, aExpected.year);
  EXPECT_EQ(aActual.month, aExpected.month);
  EXPECT_EQ(aActual.day, aExpected.day);
  EXPECT_EQ(aActual.hour, aExpected.hour);
  EXPECT_EQ(aActual.minute, aExpected.minute);
  EXPECT_EQ(aActual.second, aExpected.second);
  EXPECT_EQ(aActual.millisecond, aExpected.millisecond);
}

// Expects aCall to raise zqrp::Exception with exactly aMessage.
template <typename Call>
void ExpectException(Call aCall, const std::string& aMessage) {
  // ADD_FAILURE is reached only when no exception was thrown; an exception of another type leaves
  // the function and fails the test anyway.
  try {
    aCall();
    ADD_FAILURE() << "no exception, expected '" << aMessage << "'";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), aMessage);
  }
}

TEST(DateTimeTest, DefaultIsTheZeroValue) {
  // A default DateTime can be built at compile time and is the zero point itself.
  constexpr DateTime value;
  EXPECT_TRUE(value.IsZero());
  EXPECT_EQ(value.Milliseconds(), 0);
  ExpectParts(value.Decode(), {1899, 12, 30, 0, 0, 0, 0});
}

TEST(DateTimeTest, PartsRoundTrip) {
  struct Case {
    DateTime::Parts parts;
    std::int64_t milliseconds;
  };
  // Negative counts decode toward earlier times, not toward zero: -1 is 23:59:59.999 of the day
  // before, and -kMsPerDay + kMsPerDay / 4 is 06:00 of that day. The table spans year 1 through
  // the last millisecond of year 9999.
  const std::vector<Case> cases = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0},
      {{1899, 12, 30, 0, 0, 0, 1}, 1},
      {{1899, 12, 31, 0, 0, 0, 0}, kMsPerDay},
      {{1900, 1, 1, 12, 0, 0, 0}, 2 * kMsPerDay + kMsPerDay / 2},
      {{1899, 12, 29, 0, 0, 0, 0}, -kMsPerDay},
      {{1899, 12, 29, 23, 59, 59, 999}, -1},
      {{1899, 12, 29, 6, 0, 0, 0}, -kMsPerDay + kMsPerDay / 4},
      {{1800, 1, 1, 0, 0, 0, 0}, -36522 * kMsPerDay},
      {{1, 1, 1, 0, 0, 0, 0}, -693593 * kMsPerDay},
      {{9999, 12, 31, 23, 59, 59, 999}, 2958466 * kMsPerDay - 1},
      {{2000, 2, 29, 0, 0, 0, 0}, 36585 * kMsPerDay},
      {{2024, 2, 29, 13, 45, 30, 250}, 45351 * kMsPerDay + 49530250},
      {{2025, 3, 7, 10, 15, 0, 0}, 45723 * kMsPerDay + 36900000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatIsoDateTime(DateTime::FromMilliseconds(c.milliseconds), true));
    const DateTime value = DateTime::FromParts(c.parts);
    EXPECT_EQ(value.Milliseconds(), c.milliseconds);
    EXPECT_EQ(value.IsZero(), c.milliseconds == 0);
    ExpectParts(value.Decode(), c.parts);
    ExpectParts(DateTime::FromMilliseconds(c.milliseconds).Decode(), c.parts);
  }
}

TEST(DateTimeTest, FromDateIsMidnight) {
  const DateTime value = DateTime::FromDate(2024, 2, 29);
  ExpectParts(value.Decode(), {2024, 2, 29, 0, 0, 0, 0});
  EXPECT_EQ(value.TimeOfDayMilliseconds(), 0);
}

TEST(DateTimeTest, ValidatesDates) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  // Years divisible by 4 are leap years, except centuries not divisible by 400, so 2000 has a 29th
  // of February and 1900 and 2100 do not. Only years 1 through 9999 are valid.
  const std::vector<Case> cases = {
      {2024, 2, 29, true},  {2023, 2, 29, false}, {2100, 2, 29, false}, {2000, 2, 29, true},
      {1900, 2, 29, false}, {2023, 2, 28, true},  {2025, 4, 30, true},  {2025, 4, 31, false},
      {2025, 12, 31, true}, {2025, 13, 1, false}, {2025, 0, 1, false},  {2025, 1, 0, false},
      {2025, 1, 32, false}, {0, 1, 1, false},     {1, 1, 1, true},      {9999, 12, 31, true},
      {10000, 1, 1, false}, {-1, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(DateTime::IsValidDate(c.year, c.month, c.day), c.valid);
    if (c.valid) {
      EXPECT_NO_THROW(DateTime::FromDate(c.year, c.month, c.day));
    } else {
      EXPECT_THROW(DateTime::FromDate(c.year, c.month, c.day), Exception);
    }
  }
}

TEST(DateTimeTest, RefusesImpossibleTimes) {
  // The hour must be 0 to 23, the minute and second 0 to 59 and the millisecond 0 to 999; anything
  // outside throws.
  const std::vector<DateTime::Parts> cases = {
      {2025, 1, 1, 24, 0, 0, 0},   {2025, 1, 1, -1, 0, 0, 0}, {2025, 1, 1, 0, 60, 0, 0},
      {2025, 1, 1, 0, -1, 0, 0},   {2025, 1, 1, 0, 0, 60, 0}, {2025, 1, 1, 0, 0, -1, 0},
      {2025, 1, 1, 0, 0, 0, 1000}, {2025, 1, 1, 0, 0, 0, -1},
  };
  for (const DateTime::Parts& p : cases) {
    EXPECT_THROW(DateTime::FromParts(p), Exception)
        << p.hour << ":" << p.minute << ":" << p.second << "." << p.millisecond;
  }
  EXPECT_NO_THROW(DateTime::FromParts({2025, 1, 1, 23, 59, 59, 999}));
}

TEST(DateTimeTest, OrdersByTime) {
  const DateTime earlier = DateTime::FromParts({2025, 3, 7, 10, 15, 0, 0});
  const DateTime later = DateTime::FromParts({2025, 3, 7, 10, 15, 0, 1});
  EXPECT_LT(earlier, later);
  EXPECT_EQ(earlier, DateTime::FromParts({2025, 3, 7, 10, 15, 0, 0}));
  EXPECT_NE(earlier, later);
}

TEST(DateTimeTest, TimeOfDayAndDateOnly) {
  struct Case {
    DateTime::Parts parts;
    int timeOfDay;
  };
  // The time of day is counted from the start of the value's own day, so it stays positive before
  // the zero point: 06:00 of the day before gives 21600000. DateOnly drops the time and keeps the
  // day.
  const std::vector<Case> cases = {
      {{2025, 3, 7, 10, 15, 0, 0}, 36900000},    {{2025, 3, 7, 0, 0, 0, 0}, 0},
      {{2025, 3, 7, 23, 59, 59, 999}, 86399999}, {{1899, 12, 29, 6, 0, 0, 0}, 21600000},
      {{1899, 12, 30, 0, 0, 0, 5}, 5},
  };
  for (const Case& c : cases) {
    const DateTime value = DateTime::FromParts(c.parts);
    SCOPED_TRACE(FormatIsoDateTime(value, true));
    EXPECT_EQ(value.TimeOfDayMilliseconds(), c.timeOfDay);
    EXPECT_EQ(TimeOfDayMilliseconds(value), c.timeOfDay);
    EXPECT_EQ(value.DateOnly(), DateTime::FromDate(c.parts.year, c.parts.month, c.parts.day));
  }
}

TEST(DateTimeTest, ToOleDate) {
  struct Case {
    DateTime::Parts parts;
    double ole;
  };
  // The whole part counts days and the fraction adds the time of day. Before the zero point the
  // two are not simply milliseconds over kMsPerDay: 06:00 of the day before is -0.75 days of
  // milliseconds, yet the result is -1.25.
  const std::vector<Case> cases = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 30, 6, 0, 0, 0}, 0.25},
      {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
      {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
      {{2025, 3, 7, 18, 0, 0, 0}, 45723.75},
      // Before 1899-12-30 the whole part counts days back and the fraction still adds the time
      // of day: 1899-12-29 06:00 is -1.25.
      {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
      {{1899, 12, 28, 18, 0, 0, 0}, -2.75},
  };
  for (const Case& c : cases) {
    const DateTime value = DateTime::FromParts(c.parts);
    EXPECT_DOUBLE_EQ(value.ToOleDate(), c.ole) << FormatIsoDateTime(value);
  }
}

TEST(DateTimeTest, FormatsIso) {
  struct Case {
    DateTime::Parts parts;
    const char* date;
    const char* dateTime;
    const char* withMilliseconds;
  };
  // Years are padded to four digits and milliseconds to three; the one-argument form leaves
  // milliseconds out.
  const std::vector<Case> cases = {
      {{2025, 3, 7, 10, 15, 0, 0}, "2025-03-07", "2025-03-07T10:15:00", "2025-03-07T10:15:00.000"},
      {{2024, 2, 29, 23, 59, 59, 7},
       "2024-02-29",
       "2024-02-29T23:59:59",
       "2024-02-29T23:59:59.007"},
      {{1899, 12, 30, 0, 0, 0, 0}, "1899-12-30", "1899-12-30T00:00:00", "1899-12-30T00:00:00.000"},
      {{812, 1, 5, 1, 2, 3, 450}, "0812-01-05", "0812-01-05T01:02:03", "0812-01-05T01:02:03.450"},
  };
  for (const Case& c : cases) {
    const DateTime value = DateTime::FromParts(c.parts);
    EXPECT_EQ(FormatIsoDate(value), c.date);
    EXPECT_EQ(FormatIsoDateTime(value), c.dateTime);
    EXPECT_EQ(FormatIsoDateTime(value, false), c.dateTime);
    EXPECT_EQ(FormatIsoDateTime(value, true), c.withMilliseconds);
  }
}

TEST(ParseIsoDateTest, ReadsDates) {
  // The year, month and day are read only from their fixed digit positions, so any separator is
  // accepted and anything after the day is ignored.
  EXPECT_EQ(ParseIsoDate("2025-03-07"), DateTime::FromDate(2025, 3, 7));
  EXPECT_EQ(ParseIsoDate("2024-02-29"), DateTime::FromDate(2024, 2, 29));
  EXPECT_EQ(ParseIsoDate("1899-12-30"), DateTime());
  // Only the digit positions are read.
  EXPECT_EQ(ParseIsoDate("2025/03/07"), DateTime::FromDate(2025, 3, 7));
  EXPECT_EQ(ParseIsoDate("2025-03-07T10:15:00"), DateTime::FromDate(2025, 3, 7));
}

TEST(ParseIsoDateTest, RefusesBadDates) {
  // Refused: impossible calendar dates, year 0, one-digit fields that shift the positions, empty
  // text, letters and a leading blank. The message quotes the whole text in brackets.
  const std::vector<std::string> cases = {
      "2024-02-30", "2023-02-29", "2025-13-01", "2025-00-10", "2025-01-00", "0000-01-01",
      "2025-3-7",   "2025-03-0",  "",           "abcd-ef-gh", "2025-03-x7", " 2025-03-07",
  };
  for (const std::string& text : cases) {
    ExpectException([&] { ParseIsoDate(text); }, "Date Format invalid: [" + text + "]");
  }
}

TEST(ParseIsoDateTimeTest, ReadsDateTimes) {
  struct Case {
    const char* text;
    DateTime::Parts parts;
  };
  // Any character may separate the date from the "hh:mm:ss" time. Up to three characters after a
  // point are read as milliseconds only when they are all digits, otherwise milliseconds stay 0.
  // They are taken as a whole number, not a fraction: ".5" is 5 ms, ".50" is 50 and ".1234" is
  // 123. Trailing text such as 'Z' is ignored.
  const std::vector<Case> cases = {
      {"2025-03-07T10:15:00", {2025, 3, 7, 10, 15, 0, 0}},
      {"2021-04-30T10:15:00", {2021, 4, 30, 10, 15, 0, 0}},
      {"2021-04-30 10:15:00", {2021, 4, 30, 10, 15, 0, 0}},
      {"2021-04-30T10:15:00.5", {2021, 4, 30, 10, 15, 0, 5}},
      {"2021-04-30T10:15:00.50", {2021, 4, 30, 10, 15, 0, 50}},
      {"2021-04-30T10:15:00.123", {2021, 4, 30, 10, 15, 0, 123}},
      {"2021-04-30T10:15:00.1234", {2021, 4, 30, 10, 15, 0, 123}},
      {"2021-04-30T10:15:00.ab", {2021, 4, 30, 10, 15, 0, 0}},
      {"2021-04-30T10:15:00.1a", {2021, 4, 30, 10, 15, 0, 0}},
      {"2021-04-30T10:15:00.", {2021, 4, 30, 10, 15, 0, 0}},
      {"2021-04-30T10:15:00Z", {2021, 4, 30, 10, 15, 0, 0}},
      {"2024-02-29T23:59:59.999", {2024, 2, 29, 23, 59, 59, 999}},
      {"2024-02-29T00:00:00", {2024, 2, 29, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectParts(ParseIsoDateTime(c.text).Decode(), c.parts);
  }
}

TEST(ParseIsoDateTimeTest, RefusesBadDateTimes) {
  // Refused: a missing or shortened time, one-digit fields, letters, out-of-range hours, minutes
  // or seconds, an impossible date and empty text.
  const std::vector<std::string> cases = {
      "2021-04-30",          "2021-04-30T24:00:00", "2021-04-30T10:60:00",
      "2021-04-30T10:15:60", "2021-04-30T10:15",    "2021-04-30T1:15:00",
      "2021-02-30T10:15:00", "2021-04-30Tab:15:00", "",
      "2021-04-30T10:15:0",
  };
  for (const std::string& text : cases) {
    ExpectException([&] { ParseIsoDateTime(text); }, "DateTime Format invalid: [" + text + "]");
  }
}

TEST(DateTimeTest, FormatAndParseRoundTrip) {
  const std::vector<DateTime::Parts> cases = {
      {2025, 3, 7, 10, 15, 0, 0},
      {2024, 2, 29, 23, 59, 59, 999},
      {1899, 12, 30, 0, 0, 0, 1},
      {1850, 6, 15, 12, 30, 45, 678},
  };
  for (const DateTime::Parts& p : cases) {
    const DateTime value = DateTime::FromParts(p);
    // Formatting with milliseconds and parsing back restores the exact value, before the zero
    // point too. The date-only round trip restores DateOnly.
    EXPECT_EQ(ParseIsoDateTime(FormatIsoDateTime(value, true)), value)
        << FormatIsoDateTime(value, true);
    EXPECT_EQ(ParseIsoDate(FormatIsoDate(value)), value.DateOnly()) << FormatIsoDate(value);
  }
}

TEST(DateTimeTest, NowIsAValidRecentTime) {
  // Re-encoding the decoded parts must give back the very same value, so Now carries nothing finer
  // than a millisecond.
  const DateTime now = DateTime::Now();
  const DateTime::Parts p = now.Decode();
  EXPECT_GE(p.year, 2024);
  EXPECT_TRUE(DateTime::IsValidDate(p.year, p.month, p.day));
  EXPECT_EQ(DateTime::FromParts(p), now);
}

}  // namespace
}  // namespace zqrp
