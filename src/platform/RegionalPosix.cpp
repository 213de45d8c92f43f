// The regional settings of the process environment's locale, through the C library.
#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "platform/Regional.h"

namespace zqrp::platform {

namespace {

// Turns a strftime date format into a date picture ("%d/%m/%Y" -> "dd/mm/yyyy").
std::string PictureFromStrftime(std::string_view aFormat, std::string& aSeparator) {
  // Walks the format once. Plain characters are copied, except '.', '/' and '-', which become the
  // picture's '/'; the last of them met becomes the separator. Example: "%d.%m.%Y" gives
  // "dd/mm/yyyy" with separator ".".
  std::string picture;
  for (std::size_t i = 0; i < aFormat.size(); ++i) {
    const char c = aFormat[i];
    // A lone '%' at the end is copied as a plain character.
    if (c != '%' || i + 1 >= aFormat.size()) {
      if (c == '.' || c == '/' || c == '-') {
        aSeparator = std::string(1, c);
        picture += '/';
      } else {
        picture += c;
      }
      continue;
    }
    switch (aFormat[++i]) {
      case 'd':
        picture += "dd";
        break;
      case 'e':
        picture += "d";
        break;
      case 'm':
        picture += "mm";
        break;
      case 'y':
        picture += "yy";
        break;
      case 'Y':
        picture += "yyyy";
        break;
      case 'b':
      case 'h':
        picture += "mmm";
        break;
      case 'B':
        picture += "mmmm";
        break;
      case 'a':
        picture += "ddd";
        break;
      case 'A':
        picture += "dddd";
        break;
      case 'D':
        picture += "mm/dd/yy";
        break;
      // %F is year-month-day joined by dashes, so it sets the separator to '-'.
      case 'F':
        picture += "yyyy/mm/dd";
        aSeparator = "-";
        break;
      // Other conversions, time fields among them, are dropped together with their '%'.
      default:
        break;
    }
  }
  return picture;
}

std::string Info(locale_t aLocale, nl_item aItem) {
  const char* value = nl_langinfo_l(aItem, aLocale);
  return value ? value : "";
}

}  // namespace

RegionalSettings RegionalSettings::FromEnvironment() {
  RegionalSettings s = Classic();
  // An empty locale name takes each category from LC_ALL, the LC_* variables and LANG. A null
  // result leaves the Classic settings.
  locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return s;
  s.decimalSeparator = Info(locale, RADIXCHAR);
  if (s.decimalSeparator.empty()) s.decimalSeparator = ".";
  s.thousandSeparator = Info(locale, THOUSEP);
  std::string separator = "/";
  s.shortDateFormat = PictureFromStrftime(Info(locale, D_FMT), separator);
  s.dateSeparator = separator;
  const std::string timeFormat = Info(locale, T_FMT);
  // The time separator is the character after the first conversion: "%H:%M:%S" gives ":". A format
  // that does not start with a conversion keeps ":".
  if (timeFormat.size() >= 3 && timeFormat[0] == '%' && timeFormat[2] != '%') {
    s.timeSeparator = std::string(1, timeFormat[2]);
  }
  s.timeAMString = Info(locale, AM_STR);
  s.timePMString = Info(locale, PM_STR);
  for (int i = 0; i < 12; ++i) {
    s.shortMonthNames[static_cast<std::size_t>(i)] = Info(locale, ABMON_1 + i);
    s.longMonthNames[static_cast<std::size_t>(i)] = Info(locale, MON_1 + i);
  }
  for (int i = 0; i < 7; ++i) {
    s.shortDayNames[static_cast<std::size_t>(i)] = Info(locale, ABDAY_1 + i);
    s.longDayNames[static_cast<std::size_t>(i)] = Info(locale, DAY_1 + i);
  }
  freelocale(locale);
  return s;
}

}  // namespace zqrp::platform
