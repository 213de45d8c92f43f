/*
 * Checks the picture formatters that turn numbers, amounts and date-times into text under regional
 * settings. TryFormatNumberPicture takes a number as text and returns false, leaving its output
 * untouched, when the text is not a number. FormatNumberPicture takes a Currency amount and
 * FormatDateTimePicture a DateTime. ApplyPicture examines the value and chooses among these rules
 * or the UC/LC case rules. Most tables run each case under both the Italian and the Classic
 * settings, which shows which parts of the output come from the region.
 */
#include "layout/Pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/DateTime.h"
#include "platform/Regional.h"

namespace zqrp::layout {
namespace {

using platform::RegionalSettings;

// "." decimals and "," grouping, English names and marks.
RegionalSettings EnglishGrouped() {
  // Classic with only the group separator changed, so grouping appears while decimals keep '.'.
  RegionalSettings s = RegionalSettings::Classic();
  s.thousandSeparator = ",";
  return s;
}

struct NumberCase {
  const char* value;
  const char* picture;
  const char* italian;
  const char* classic;
};

TEST(NumberPictureTest, FormatsUnderItalianAndClassicSettings) {
  const auto italian = RegionalSettings::Italian();
  const auto classic = RegionalSettings::Classic();
  // Italian uses . for groups and , for decimals, and Classic shows no grouping at all (1234.50).
  // A # digit prints only when needed, so 0 with #.## gives an empty string, while 0 pads, so 7
  // with 000 gives 007. Rounding works on the decimal digits and takes halves away from zero:
  // 2.675 gives 2.68 and -1.005 gives -1.01.
  const std::vector<NumberCase> cases = {
      // Digits, grouping and decimals.
      {"1234.5", "#,##0.00", "1.234,50", "1234.50"},
      {"1234567.891", "#,##0", "1.234.568", "1234568"},
      {"-1234567.891", "#,##0.0", "-1.234.567,9", "-1234567.9"},
      {"999", "#,##0", "999", "999"},
      {"1000", "#,##0", "1.000", "1000"},
      {"7", "000", "007", "007"},
      {"7", "0.000", "7,000", "7.000"},
      {"12345", "00", "12345", "12345"},
      {"5", "#0#", "05", "05"},
      {"0", "#.##", "", ""},
      {"0.5", "#.##", ",5", ".5"},
      {"0.5", "#.00", ",50", ".50"},
      {"0.05", "0.##", "0,05", "0.05"},
      {"0.05", "#.##", ",05", ".05"},
      {"5", "#,##0.##", "5", "5"},
      {"12.5", ".00", "12,50", "12.50"},
      {"12", "0.", "12", "12"},
      // Rounding: exact decimals, halves away from zero.
      {"-1.005", "0.00", "-1,01", "-1.01"},
      {"2.675", "0.00", "2,68", "2.68"},
      {"1.0049999", "0.00", "1,00", "1.00"},
      {"2.5", "0", "3", "3"},
      {"-2.5", "0", "-3", "-3"},
      {"0.5", "0", "1", "1"},
      {"999.995", "#,##0.00", "1.000,00", "1000.00"},
      {"9.96", "0.0", "10,0", "10.0"},
      // A value that rounds to zero prints as zero, without a minus sign.
      {"-0.004", "0.00", "0,00", "0.00"},
      {"-0.49", "0", "0", "0"},
      {"0.001", "0.00;(0.00);zero", "zero", "zero"},
      {"-0.001", "0.00;(0.00);zero", "zero", "zero"},
      // Sections: positive; negative (no minus of its own); zero.
      {"12.3", "0.00;(0.00);zero", "12,30", "12.30"},
      {"-12.3", "0.00;(0.00);zero", "(12,30)", "(12.30)"},
      {"0", "0.00;(0.00);zero", "zero", "zero"},
      {"-5", "0.00;;zero", "-5,00", "-5.00"},
      {"0", "0.00;(0.00)", "0,00", "0.00"},
      {"0", "0.00;(0.00);", "0,00", "0.00"},
      {"-5", "0.0;-0.0 'neg'", "-5,0 neg", "-5.0 neg"},
      {"5", "0;'a;b';c", "5", "5"},
      {"-5", "0;'a;b';c", "a;b", "a;b"},
      {"5", ";(0)", "5", "5"},
      {"1.5", ";(0)", "1,5", "1.5"},
      {"-5", ";(0)", "(5)", "(5)"},
      // Quoted and other text.
      {"1234.5", "\"EUR \"#,##0.00", "EUR 1.234,50", "EUR 1234.50"},
      {"-2", "\"EUR \"#,##0.00", "-EUR 2,00", "-EUR 2.00"},
      {"3.25", "'Tot: '0.0' kg'", "Tot: 3,3 kg", "Tot: 3.3 kg"},
      {"3", "'0.#,'0", "0.#,3", "0.#,3"},
      {"3", "0 'open", "3 open", "3 open"},
      {"1234.5", "#,##0.00 €", "1.234,50 €", "1234.50 €"},
      {"5", "0.00-", "5,00-", "5.00-"},
      {"12", "UC", "UC", "UC"},
      {"12", "dd/mm/yyyy", "dd/mm/yyyy", "dd/mm/yyyy"},
      // Scientific notation.
      {"1234.5", "0.00E+00", "1,23E+03", "1.23E+03"},
      {"1235", "0.00E+00", "1,24E+03", "1.24E+03"},
      {"0.000123", "0.00E+00", "1,23E-04", "1.23E-04"},
      {"1500", "0.###E-0", "1,5E3", "1.5E3"},
      {"-0.5", "0.0e+000", "-5,0e-001", "-5.0e-001"},
      {"0", "0.00E+00", "0,00E+00", "0.00E+00"},
      {"123456", "0E+", "1E+5", "1E+5"},
      {"1234", "##0.0E+0", "123,4E+1", "123.4E+1"},
      {"1e3", "0.0Ex", "1000,0Ex", "1000.0Ex"},
      // Input forms: blanks, signs and exponents.
      {" 12.5 ", "0.00", "12,50", "12.50"},
      {"+3", "0.00", "3,00", "3.00"},
      {"1e3", "0.00", "1000,00", "1000.00"},
      {"1.5E-2", "0.00", "0,02", "0.02"},
      {".5", "0.0", "0,5", "0.5"},
      {"5.", "0.0", "5,0", "5.0"},
      {"-0", "0.0;(0.0);zero", "zero", "zero"},
      // More than 18 integer digits: the general form with 15 significant digits.
      {"123456789012345678901", "#,##0", "1,23456789012346E20", "1.23456789012346E20"},
      {"1e20", "0.00", "1E20", "1E20"},
      {"123456789012345678", "0", "123456789012345678", "123456789012345678"},
  };
  // Output starts as (unset), so a call that returned true without writing shows up. A negative
  // section prints without a minus of its own, and an empty one falls back to the first with a
  // minus. After E, + always shows the exponent sign, - shows only a minus, and anything else
  // leaves E as text (0.0Ex). An integer part over 18 digits switches to the general form.
  for (const NumberCase& c : cases) {
    std::string italianText = "(unset)";
    std::string classicText = "(unset)";
    EXPECT_TRUE(TryFormatNumberPicture(c.value, c.picture, italian, italianText));
    EXPECT_TRUE(TryFormatNumberPicture(c.value, c.picture, classic, classicText));
    EXPECT_EQ(italianText, c.italian) << "'" << c.value << "' with '" << c.picture << "'";
    EXPECT_EQ(classicText, c.classic) << "'" << c.value << "' with '" << c.picture << "' (C)";
  }
}

TEST(NumberPictureTest, GroupsWithTheRegionalSeparator) {
  const auto grouped = EnglishGrouped();
  std::string text;
  // The regional thousand separator replaces the picture's comma, whatever it is, including an
  // apostrophe or a multi-byte narrow space.
  ASSERT_TRUE(TryFormatNumberPicture("1234.5", "#,##0.00", grouped, text));
  EXPECT_EQ(text, "1,234.50");
  ASSERT_TRUE(TryFormatNumberPicture("-1234567", "#,##0", grouped, text));
  EXPECT_EQ(text, "-1,234,567");
  auto apostrophe = RegionalSettings::Italian();
  apostrophe.thousandSeparator = "'";
  apostrophe.decimalSeparator = ".";
  ASSERT_TRUE(TryFormatNumberPicture("1234567.5", "#,##0.00", apostrophe, text));
  EXPECT_EQ(text, "1'234'567.50");
  auto narrowSpace = RegionalSettings::Italian();
  narrowSpace.thousandSeparator = "\u202F";
  ASSERT_TRUE(TryFormatNumberPicture("1234", "#,##0", narrowSpace, text));
  EXPECT_EQ(text, "1\u202F234");
}

TEST(NumberPictureTest, RejectsTextsThatAreNotNumbers) {
  const auto italian = RegionalSettings::Italian();
  // Each rejected text leaves the output unchanged and also fails IsDecimalNumber; 1,5 is refused
  // even under Italian settings, so input is read with '.' whatever the region.
  for (const char* value : {"", " ", "abc", "1,5", "1.2.3", "1e", "1e+", "e5", ".", "-", "+.e1",
                            "12a", "0x10", "1 2", "2025-03-07"}) {
    std::string text = "unchanged";
    EXPECT_FALSE(TryFormatNumberPicture(value, "0.00", italian, text)) << "'" << value << "'";
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(IsDecimalNumber(value)) << "'" << value << "'";
  }
  // Surrounding blanks, a sign, a bare leading or trailing point and an exponent are all accepted.
  for (const char* value : {"0", "-1.50", "+2", " 3 ", "1e5", "1.5E-3", ".5", "5."}) {
    EXPECT_TRUE(IsDecimalNumber(value)) << "'" << value << "'";
  }
}

TEST(NumberPictureTest, FormatsAmountsExactly) {
  const auto italian = RegionalSettings::Italian();
  const auto grouped = EnglishGrouped();
  struct Case {
    // Currency holds four decimal places in an integer: 12345 is 1.2345, which 0.000 rounds to
    // 1.235, and 12345000 is 1234.5.
    Currency amount;
    const char* picture;
    const RegionalSettings* regional;
    const char* text;
  };
  // Halves round away from zero here too: 49 (0.0049) is zero after rounding and takes the zero
  // section, while 50 (0.005) gives 0,01. The extreme 64-bit values print every digit exactly.
  const std::vector<Case> cases = {
      {12345, "0.000", &italian, "1,235"},
      {-12345, "0.000", &italian, "-1,235"},
      {12345000, "#,##0.00", &italian, "1.234,50"},
      {12345000, "#,##0.00", &grouped, "1,234.50"},
      {0, "0.00;-0.00;'zero'", &italian, "zero"},
      {49, "0.00;-0.00;'zero'", &italian, "zero"},
      {50, "0.00", &italian, "0,01"},
      {-50, "0.00", &italian, "-0,01"},
      {std::numeric_limits<Currency>::max(), "#,##0.0000", &italian, "922.337.203.685.477,5807"},
      {std::numeric_limits<Currency>::min(), "#,##0.0000", &italian, "-922.337.203.685.477,5808"},
      {std::numeric_limits<Currency>::min(), "0.00E+00", &grouped, "-9.22E+14"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberPicture(c.amount, c.picture, *c.regional), c.text)
        << c.amount << " with '" << c.picture << "'";
  }
}

TEST(NumberPictureTest, RejectsOverlongPictures) {
  const auto italian = RegionalSettings::Italian();
  // A picture of exactly kMaxPictureLength characters is accepted; one character more throws.
  const std::string longest(kMaxPictureLength, '0');
  const std::string tooLong(kMaxPictureLength + 1, '0');
  std::string text;
  EXPECT_TRUE(TryFormatNumberPicture("5", longest, italian, text));
  // The leading zeros pad 5 to the full width of the picture.
  EXPECT_EQ(text, longest.substr(1) + "5");
  EXPECT_EQ(test::ErrorOf([&] { TryFormatNumberPicture("5", tooLong, italian, text); }),
            "Format string too long");
  EXPECT_EQ(test::ErrorOf([&] { FormatNumberPicture(50000, tooLong, italian); }),
            "Format string too long");
  // Characters, not bytes: 224 two-byte characters are still a valid picture.
  std::string accented;
  for (std::size_t i = 0; i < kMaxPictureLength; ++i) accented += "é";
  // With no digit placeholder, the picture prints as literal text.
  EXPECT_EQ(FormatNumberPicture(50000, accented, italian), accented);
  EXPECT_EQ(test::ErrorOf([&] { FormatNumberPicture(50000, accented + "0", italian); }),
            "Format string too long");
}

struct DateCase {
  DateTime value;
  const char* picture;
  const char* italian;
  const char* classic;
};

TEST(DateTimePictureTest, FormatsUnderItalianAndClassicSettings) {
  const auto italian = RegionalSettings::Italian();
  const auto classic = RegionalSettings::Classic();
  // 2025-02-05 is a Wednesday.
  const DateTime evening = DateTime::FromParts({2025, 2, 5, 18, 30, 5, 7});
  const DateTime midnight = DateTime::FromDate(2025, 2, 5);
  const DateTime morning = DateTime::FromParts({2025, 12, 1, 0, 15, 0, 0});
  const DateTime noon = DateTime::FromParts({2025, 12, 1, 12, 0, 0, 0});
  // Italian and Classic differ only in names and in the regional forms: ddddd is the short date,
  // dddddd and longer the long date, t and tt the short and long time, and c the short date plus
  // the long time, with the time dropped at midnight.
  const std::vector<DateCase> cases = {
      {evening, "dd/mm/yyyy hh:nn", "05/02/2025 18:30", "05/02/2025 18:30"},
      {evening, "d/m/yy", "5/2/25", "5/2/25"},
      {evening, "DD/MM/YYYY", "05/02/2025", "05/02/2025"},
      {evening, "yyyy yy y yyy", "2025 25 25 2025", "2025 25 25 2025"},
      {evening, "ddd dddd", "mer mercoledì", "Wed Wednesday"},
      {evening, "ddddd", "05/02/2025", "02/05/25"},
      {evening, "dddddd", "mercoledì 5 febbraio 2025", "Wednesday, February 5, 2025"},
      {evening, "ddddddd", "mercoledì 5 febbraio 2025", "Wednesday, February 5, 2025"},
      {evening, "m mm mmm mmmm mmmmm", "2 02 feb febbraio febbraio", "2 02 Feb February February"},
      // "m" and "mm" after an hour are minutes; names stay months.
      {evening, "hh:mm", "18:30", "18:30"},
      {evening, "h:m:s", "18:30:5", "18:30:5"},
      {evening, "hh 'x' mm", "18 x 30", "18 x 30"},
      {evening, "hh mmm", "18 feb", "18 Feb"},
      {evening, "hh dd mm", "18 05 02", "18 05 02"},
      {evening, "mm hh", "02 18", "02 18"},
      {evening, "hh:nn:ss", "18:30:05", "18:30:05"},
      {evening, "hhh nnn sss", "18 30 05", "18 30 05"},
      {evening, "z zz zzz zzzz", "7 07 007 007", "7 07 007 007"},
      // Regional short and long forms.
      {evening, "t", "18:30", "6:30 PM"},
      {evening, "tt", "18:30:05", "6:30:05 PM"},
      {evening, "c", "05/02/2025 18:30:05", "02/05/25 6:30:05 PM"},
      {midnight, "c", "05/02/2025", "02/05/25"},
      // 12-hour clocks.
      {evening, "h:nn am/pm", "6:30 pm", "6:30 pm"},
      {evening, "hh:nn AM/PM", "06:30 PM", "06:30 PM"},
      {evening, "h:nn a/p", "6:30 p", "6:30 p"},
      {evening, "h:nn A/P", "6:30 P", "6:30 P"},
      {evening, "h ampm", "6 ", "6 PM"},
      {morning, "h:nn am/pm", "12:15 am", "12:15 am"},
      {morning, "h:nn ampm", "12:15 ", "12:15 AM"},
      {noon, "h am/pm", "12 pm", "12 pm"},
      {evening, "hh 'am/pm'", "18 am/pm", "18 am/pm"},
      {evening, "hh hh am/pm", "18 06 pm", "18 06 pm"},
      {evening, "am/pm hh", "pm 18", "pm 18"},
      {evening, "a", "a", "a"},
      // Separators, quoted and other text.
      {evening, "\"Data:\" dd/mm/yyyy", "Data: 05/02/2025", "Data: 05/02/2025"},
      {evening, "'hh' hh", "hh 18", "hh 18"},
      {evening, "dd 'open", "05 open", "05 open"},
      {evening, "dd-mm-yyyy x q", "05-02-2025 x q", "05-02-2025 x q"},
      {evening, "", "", ""},
  };
  // Failures print the value in ISO form. In the table, ampm uses the region's marks, which are
  // empty under Italian (h ampm gives "6 "), while am/pm and a/p print their own letters in the
  // case written; 00:15 and noon both show hour 12.
  for (const DateCase& c : cases) {
    EXPECT_EQ(FormatDateTimePicture(c.value, c.picture, italian), c.italian)
        << FormatIsoDateTime(c.value) << " '" << c.picture << "'";
    EXPECT_EQ(FormatDateTimePicture(c.value, c.picture, classic), c.classic)
        << FormatIsoDateTime(c.value) << " '" << c.picture << "' (C)";
  }
}

TEST(DateTimePictureTest, UsesTheRegionalSeparators) {
  auto dotted = RegionalSettings::Italian();
  dotted.dateSeparator = ".";
  dotted.timeSeparator = ".";
  const DateTime evening = DateTime::FromParts({2025, 2, 5, 18, 30, 5, 7});
  // The picture's / and : print the regional date and time separators.
  EXPECT_EQ(FormatDateTimePicture(evening, "dd/mm/yyyy hh:nn", dotted), "05.02.2025 18.30");
  EXPECT_EQ(FormatDateTimePicture(evening, "c", dotted), "05.02.2025 18.30.05");
  // The derived pictures keep the symbolic : whatever the regional time separator is.
  EXPECT_EQ(ShortTimePicture(dotted), "hh:nn");
  EXPECT_EQ(LongTimePicture(RegionalSettings::Classic()), "h:nn:ss ampm");
  // A short date format that names itself does not recurse for ever.
  dotted.shortDateFormat = "ddddd dd";
  // ddddd inside the short date format expands to nothing, so only the space and 05 remain.
  EXPECT_EQ(FormatDateTimePicture(evening, "ddddd", dotted), " 05");
}

TEST(ApplyPictureTest, ChoosesTheRuleFromTheValue) {
  const auto italian = RegionalSettings::Italian();
  const auto classic = RegionalSettings::Classic();
  struct Case {
    const char* value;
    const char* picture;
    const RegionalSettings* regional;
    const char* text;
  };
  // Number text takes the number rules. ISO dates, alone or with a time to the second or with
  // three-digit milliseconds, take the date rules. Anything else comes back as given, and so does
  // any value with an empty picture. UC and LC act only in upper case and change only unaccented
  // letters (è stays). The UC rows for a number and a date show those rules reading UC as text,
  // with C printing the date.
  const std::vector<Case> cases = {
      {"1234.5", "#,##0.00", &italian, "1.234,50"},
      {"1234.5", "#,##0.00", &classic, "1234.50"},
      {"-3", "0.00;(0.00)", &italian, "(3,00)"},
      {"2025-03-07T10:15:00", "dd/mm/yyyy", &italian, "07/03/2025"},
      {"2025-03-07", "dd/mm/yyyy", &italian, "07/03/2025"},
      {"2025-03-07T10:15:00", "dd/mm/yyyy hh:nn", &classic, "07/03/2025 10:15"},
      {"2025-03-07T10:15:00.250", "hh:nn:ss.zzz", &italian, "10:15:00.250"},
      {"2025-03-07T22:15:00", "t", &classic, "10:15 PM"},
      {"2025-03-07", "dddd d mmmm", &italian, "venerdì 7 marzo"},
      {"2025-03-07", "c", &italian, "07/03/2025"},
      {"abc", "UC", &italian, "ABC"},
      {"Caffè Àb", "UC", &italian, "CAFFè ÀB"},
      {"ABC", "LC", &italian, "abc"},
      {"abc", "uc", &italian, "abc"},
      {"ABC", "lc", &italian, "ABC"},
      {"12", "UC", &italian, "UC"},
      {"abc", "0.00", &italian, "abc"},
      {"abc", "dd/mm/yyyy", &italian, "abc"},
      {"", "0.00", &italian, ""},
      {"1234.5", "", &italian, "1234.5"},
      // Not dates: impossible values, other shapes.
      {"2025-02-30", "dd/mm/yyyy", &italian, "2025-02-30"},
      {"2025-03-07T24:00:00", "dd/mm/yyyy", &italian, "2025-03-07T24:00:00"},
      {"2025-03-07T10:15", "dd/mm/yyyy", &italian, "2025-03-07T10:15"},
      {"2025-03-07 10:15:00", "dd/mm/yyyy", &italian, "2025-03-07 10:15:00"},
      {"2025-03-07T10:15:00.25", "dd/mm/yyyy", &italian, "2025-03-07T10:15:00.25"},
      {"2025-03-07T10:15:00Z", "dd/mm/yyyy", &italian, "2025-03-07T10:15:00Z"},
      {"2025/03/07", "dd/mm/yyyy", &italian, "2025/03/07"},
      {"2025-03-07", "UC", &italian, "U07/03/2025"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyPicture(c.value, c.picture, *c.regional), c.text)
        << "'" << c.value << "' with '" << c.picture << "'";
  }
}

TEST(ApplyPictureTest, OnlyNumbersRejectOverlongPictures) {
  const auto italian = RegionalSettings::Italian();
  const std::string tooLong(kMaxPictureLength + 1, '#');
  // A picture that is too long throws only for a number; plain text comes back unchanged, and a
  // date is formatted with the # characters kept as literal text.
  EXPECT_EQ(test::ErrorOf([&] { ApplyPicture("1.5", tooLong, italian); }),
            "Format string too long");
  EXPECT_EQ(ApplyPicture("abc", tooLong, italian), "abc");
  EXPECT_EQ(ApplyPicture("2025-03-07", tooLong + "dd", italian), tooLong + "07");
}

}  // namespace
}  // namespace zqrp::layout
