// The user's regional settings through Windows (GetLocaleInfoEx).
#include <windows.h>

#include <string>

#include "platform/Regional.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

// Reads one value of the user's default locale. GetLocaleInfoEx's length counts the terminating
// null, so 1 (empty) or 0 (failure, including a value longer than the 128-character buffer) gives
// an empty string.
std::string Info(LCTYPE aType) {
  wchar_t value[128] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, aType, value, 128);
  return length > 1 ? NarrowText(value, static_cast<std::size_t>(length - 1)) : std::string();
}

// A Windows date picture ("dd/MM/yyyy") in the form of ours ("dd/mm/yyyy").
std::string DatePicture(std::string aPicture) {
  // Windows writes months as 'M' and minutes as 'm'. Date pictures hold no minutes, so every 'M'
  // becomes 'm'.
  for (char& c : aPicture) {
    if (c == 'M') c = 'm';
  }
  return aPicture;
}

}  // namespace

RegionalSettings RegionalSettings::FromEnvironment() {
  RegionalSettings s = Classic();
  s.decimalSeparator = Info(LOCALE_SDECIMAL);
  // An empty decimal separator falls back to "."; the thousand separator may stay empty.
  if (s.decimalSeparator.empty()) s.decimalSeparator = ".";
  s.thousandSeparator = Info(LOCALE_STHOUSAND);
  s.dateSeparator = Info(LOCALE_SDATE);
  if (s.dateSeparator.empty()) s.dateSeparator = "/";
  s.timeSeparator = Info(LOCALE_STIME);
  if (s.timeSeparator.empty()) s.timeSeparator = ":";
  s.shortDateFormat = DatePicture(Info(LOCALE_SSHORTDATE));
  s.longDateFormat = DatePicture(Info(LOCALE_SLONGDATE));
  s.timeAMString = Info(LOCALE_S1159);
  s.timePMString = Info(LOCALE_S2359);
  for (int i = 0; i < 12; ++i) {
    s.shortMonthNames[static_cast<std::size_t>(i)] = Info(LOCALE_SABBREVMONTHNAME1 + i);
    s.longMonthNames[static_cast<std::size_t>(i)] = Info(LOCALE_SMONTHNAME1 + i);
  }
  // Windows counts the days from Monday, the names here from Sunday.
  for (int i = 0; i < 7; ++i) {
    // Sunday (i = 0) maps to Windows day 6, the seventh name; Monday (i = 1) maps to 0.
    const int windowsDay = (i + 6) % 7;
    s.shortDayNames[static_cast<std::size_t>(i)] = Info(LOCALE_SABBREVDAYNAME1 + windowsDay);
    s.longDayNames[static_cast<std::size_t>(i)] = Info(LOCALE_SDAYNAME1 + windowsDay);
  }
  return s;
}

}  // namespace zqrp::platform
