/*
 * Builds the two fixed RegionalSettings values. Classic keeps the struct's default separators and
 * formats and adds English names, while Italian sets every field.
 */
#include "platform/Regional.h"

namespace zqrp::platform {

// Only the names are set here; the separators, the date pictures and AM/PM keep the member
// defaults: ".", no grouping and mm/dd/yy.
RegionalSettings RegionalSettings::Classic() {
  RegionalSettings s;
  s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  // Both day arrays start at Sunday, as the struct requires, so index 1 is Monday in either
  // language.
  s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return s;
}

RegionalSettings RegionalSettings::Italian() {
  RegionalSettings s;
  s.decimalSeparator = ",";
  s.thousandSeparator = ".";
  s.dateSeparator = "/";
  s.timeSeparator = ":";
  s.shortDateFormat = "dd/mm/yyyy";
  s.longDateFormat = "dddd d mmmm yyyy";
  s.timeAMString = "";
  s.timePMString = "";
  s.shortMonthNames = {"gen", "feb", "mar", "apr", "mag", "giu",
                       "lug", "ago", "set", "ott", "nov", "dic"};
  s.longMonthNames = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                      "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
  s.shortDayNames = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
  s.longDayNames = {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"};
  return s;
}

}  // namespace zqrp::platform
