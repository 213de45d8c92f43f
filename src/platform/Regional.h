#pragma once

#include <array>
#include <string>

namespace zqrp::platform {

// The host's regional settings used where numbers and dates are formatted for people.
// A value object: tests build the Italian settings without installing OS locales.
struct RegionalSettings {
  std::string decimalSeparator = ".";
  std::string thousandSeparator;
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  // Date pictures with d, dd, m, mm, yy, yyyy and "/" standing for the date separator.
  std::string shortDateFormat = "mm/dd/yy";
  std::string longDateFormat = "dddd, mmmm d, yyyy";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // Sunday first
  std::array<std::string, 7> longDayNames;

  // The "C" locale: "." and no grouping, English names.
  static RegionalSettings Classic();
  // Italian settings: "," decimals, "." grouping, dd/mm/yyyy, Italian names.
  static RegionalSettings Italian();
  // The process environment's locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG); Classic when it
  // names no installed locale.
  static RegionalSettings FromEnvironment();
};

}  // namespace zqrp::platform
