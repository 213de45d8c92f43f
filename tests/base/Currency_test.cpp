/*
 * Currency is a signed 64-bit count of ten-thousandths, so 125000 stands for 12.5. These tests
 * cover writing it as the shortest text and parsing text back, with signs, blanks, exponents and
 * half-to-even rounding past four decimals. Anything outside the 64-bit range is refused rather
 * than wrapped. They also cover multiplication and division through wider intermediates, rounding
 * to cents half away from zero, and ZeroPaddedNumber's fixed-width output with truncation from the
 * left.
 */
#include "base/Currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace zqrp {
namespace {

// The extremes are 922337203685477.5807 and -922337203685477.5808 once scaled by ten thousand.
constexpr Currency kMin = std::numeric_limits<Currency>::min();
constexpr Currency kMax = std::numeric_limits<Currency>::max();

// Trailing zero decimals and a bare point are dropped: 30000 is 3.0000, written "3".
TEST(CurrencyToTextTest, WritesTheShortestForm) {
  struct Case {
    Currency amount;
    const char* text;
  };
  const std::vector<Case> cases = {
      {125000, "12.5"},
      {30000, "3"},
      {-2500, "-0.25"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {0, "0"},
      {123456789, "12345.6789"},
      {100010, "10.001"},
      {-10000, "-1"},
      {kMax, "922337203685477.5807"},
      {kMin, "-922337203685477.5808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrencyToText(c.amount), c.text) << "amount " << c.amount;
  }
}

struct ParseCase {
  const char* text;
  Currency value;
};

TEST(ParseCurrencyTest, ReadsWellFormedTexts) {
  // The integer part or the decimal part may be missing, leading zeros are allowed, and "-0" is
  // zero. "123456789012345" has fifteen digits, times 10000 gives 1234567890123450000, which still
  // fits below the maximum.
  const std::vector<ParseCase> cases = {
      {"12.50", 125000},
      {"12.5", 125000},
      {"3", 30000},
      {"+3", 30000},
      {"-0.25", -2500},
      {".5", 5000},
      {"7.", 70000},
      {"0", 0},
      {"-0", 0},
      {"000012.3400", 123400},
      {"0.0001", 1},
      // Fourteen digits and four decimals, and one digit more on either side.
      {"12345678901234.5678", 123456789012345678},
      {"99999999999999.9999", 999999999999999999},
      {"123456789012345", 1234567890123450000},
      {"-1.2345", -12345},
      // Leading and trailing blanks.
      {"  12.5", 125000},
      {"12.5  ", 125000},
      {"  -1  ", -10000},
      // Exponents.
      {"1e2", 1000000},
      {"1E2", 1000000},
      {"1.5e+1", 150000},
      {"125e-1", 125000},
      {"-2.5E-3", -25},
      {"1e-4", 1},
      {"0e99", 0},
      {"1e-9999", 0},
      {"0.00001e1", 1},
      // The extremes of the range.
      {"922337203685477.5807", kMax},
      {"-922337203685477.5808", kMin},
      {"9.223372036854775807e14", kMax},
  };
  for (const ParseCase& c : cases) {
    // The value starts at 12345 so the check proves that TryParseCurrency overwrote it.
    Currency value = 12345;
    EXPECT_TRUE(TryParseCurrency(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(ParseCurrency(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(ParseCurrencyTest, RoundsExtraDecimalsHalfToEven) {
  // Digits past the fourth decimal round half to even on the fourth: 0.00015 is 1.5 units and
  // gives 2, while 0.00025 is 2.5 units and also gives 2. Any nonzero digit beyond the half pushes
  // the result up, as in 1.234550000001. Negative values round the same way in mirror: -0.00035
  // gives -4. At the lower end, -922337203685477.58085 is -…5808.5 units, and 8 is even, so it
  // stays at the minimum.
  const std::vector<ParseCase> cases = {
      {"0.00005", 0},      // half, 0 is even
      {"0.00015", 2},      // half, 1 is odd
      {"0.00025", 2},      // half, 2 is even
      {"0.000151", 2},     // above half
      {"0.000149999", 1},  // below half
      {"0.00006", 1},
      {"0.00004", 0},
      {"-0.00025", -2},
      {"-0.00035", -4},
      {"-0.00005", 0},
      {"1.23455", 12346},
      {"1.234550000001", 12346},
      {"5e-5", 0},
      {"6e-5", 1},
      {"0.0000500", 0},
      {"0.0000000001", 0},
      {"9.99995", 100000},
      // Rounding up to the largest value still fits; one more does not (see the failures).
      {"922337203685477.58065", kMax - 1},
      {"922337203685477.58070", kMax},
      {"-922337203685477.58075", kMin},
      {"-922337203685477.58085", kMin},  // half, the last digit 8 is even
  };
  for (const ParseCase& c : cases) {
    Currency value = 12345;
    EXPECT_TRUE(TryParseCurrency(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
}

TEST(ParseCurrencyTest, RefusesMalformedAndOutOfRangeTexts) {
  // Refused as malformed: empty or blank text, a lone sign or point, an unfinished exponent or one
  // without digits in front, commas, inner blanks, double signs, hex and trailing letters. Refused
  // as out of range: 922337203685477.58075 rounds half to even to …5808, one above the maximum,
  // and 1e15 would be 1e19 units.
  const std::vector<const char*> cases = {
      "", " ", "-", "+", ".", "-.", "1e", "1e+", "1E-", "e5", "abc", "12a", "1.2.3", "12,50",
      "1 000", "--1", "+-1", "0x10", "1e5x", "1ex",
      // Beyond the signed 64-bit range of ten-thousandths: an error, never a wrap-around.
      "922337203685477.5808", "-922337203685477.5809", "922337203685477.58075",
      "-922337203685477.58086", "99999999999999999999", "-99999999999999999999",
      "18446744073709551616", "1e15", "-1e16", "1e300", "1e9999999999",
      "100000000000000000000000000000000000000000.0"};
  for (const char* text : cases) {
    Currency value = 12345;
    EXPECT_FALSE(TryParseCurrency(text, value)) << "'" << text << "'";
    // A failed TryParseCurrency leaves its output untouched, and ParseCurrency throws with the
    // text quoted in the message.
    EXPECT_EQ(value, 12345) << "a failure leaves the value alone: '" << text << "'";
    try {
      ParseCurrency(text);
      ADD_FAILURE() << "no exception for '" << text << "'";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid currency value");
    }
  }
}

TEST(ParseCurrencyTest, TextRoundTripsThroughCurrencyToText) {
  // Every amount written by CurrencyToText, the extremes included, parses back to exactly the same
  // amount.
  const std::vector<Currency> amounts = {0, 1, -1, 125000, -2500, 123456789, kMax, kMin};
  for (const Currency amount : amounts) {
    EXPECT_EQ(ParseCurrency(CurrencyToText(amount)), amount) << amount;
  }
}

// Products and quotients beyond 64 bits, rounded half to even, on every system (32-bit ones have
// no 128-bit integers); the results beyond the range are refused.
TEST(CurrencyArithmeticTest, WideProductsAndQuotients) {
  // These shadow the file-level constants with the same values.
  constexpr Currency kMax = std::numeric_limits<Currency>::max();
  constexpr Currency kMin = std::numeric_limits<Currency>::min();
  // Multiplying two amounts divides the raw product by 10000, and dividing multiplies the dividend
  // by 10000 first; both roundings are half to even. Example: 1000000000005 × 200003000 is
  // 200003000001000015000, which over 10000 is …100001.5 and rounds to the even …100002. The kMin
  // × -10000 case would be -kMin, one past the maximum, so it throws. For kMin / -1, the scaled
  // dividend is far beyond the range, so it throws too.
  const struct {
    bool multiply;
    Currency a, b;
    std::optional<Currency> result;
  } cases[] = {
      {true, INT64_C(1000000000000), 100000000, INT64_C(10000000000000000)},
      {true, INT64_C(1000000000001), 100000001, INT64_C(10000000100010000)},
      {true, INT64_C(-1000000000001), 100000001, INT64_C(-10000000100010000)},
      {true, INT64_C(4611686018427387904), 3, INT64_C(1383505805528216)},
      {true, INT64_C(1000000000005), 200001000, INT64_C(20000100000100000)},
      {true, INT64_C(1000000000005), 200003000, INT64_C(20000300000100002)},
      {true, INT64_C(-1000000000005), 200001000, INT64_C(-20000100000100000)},
      {true, kMax, 2, INT64_C(1844674407370955)},
      {true, kMin, 10000, kMin},
      {true, kMin, -10000, std::nullopt},
      {true, kMax, -10000, INT64_C(-9223372036854775807)},
      {false, INT64_C(1000000000000000), 7, INT64_C(1428571428571428571)},
      {false, INT64_C(-1000000000000000), 7, INT64_C(-1428571428571428571)},
      {false, INT64_C(10000000000000000), 3, std::nullopt},
      {false, kMin, -1, std::nullopt},
      {false, 123, -1, -1230000},
      {false, kMax, 10000, kMax},
      {false, INT64_C(1000000000000000), -8, INT64_C(-1250000000000000000)},
      {false, INT64_C(2000000000000001), 4, INT64_C(5000000000000002500)},
  };
  for (const auto& c : cases) {
    const auto run = [&] {
      return c.multiply ? CurrencyMultiply(c.a, c.b) : CurrencyDivide(c.a, c.b);
    };
    if (c.result) {
      EXPECT_EQ(run(), *c.result) << c.a << (c.multiply ? " * " : " / ") << c.b;
    } else {
      EXPECT_THROW(run(), Exception) << c.a << (c.multiply ? " * " : " / ") << c.b;
    }
  }
}

// Rounds to a multiple of 100, that is two decimals, with halves going away from zero. The maximum
// ends in …5807 and drops 7 to …5800; the minimum ends in …5808 and rises by 8, so neither end
// overflows.
TEST(RoundCurrencyToCentsTest, RoundsHalvesAwayFromZero) {
  struct Case {
    Currency amount;
    Currency rounded;
  };
  const std::vector<Case> cases = {
      {12350, 12400}, {-12350, -12400}, {12349, 12300},   {-12349, -12300}, {12351, 12400},
      {12300, 12300}, {0, 0},           {50, 100},        {-50, -100},      {49, 0},
      {-49, 0},       {kMax, kMax - 7}, {kMin, kMin + 8}, {9999, 10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundCurrencyToCents(c.amount), c.rounded) << c.amount;
  }
}

TEST(ZeroPaddedNumberTest, FormatsPadsAndTruncates) {
  struct Case {
    Currency value;
    int width;
    int decimals;
    const char* separator;
    bool isSigned;
    const char* text;
  };
  // Rounds to the given decimals half away from zero, with the count held between 0 and 4, and
  // puts the separator between integer and decimal digits. It then pads with zeros to the width,
  // or keeps only the last width characters when the text is longer. When signed, '+' or '-' comes
  // first and counts toward the width. Example: 123456 with two decimals is 12.3456, which rounds
  // to "12,35" and pads to "00012,35" at width 8. -40 with two decimals rounds to zero, so it gets
  // '+', and the remaining three places keep ",00" from "0,00".
  const std::vector<Case> cases = {
      {120000, 4, 0, "", false, "0012"},
      {120000, 2, 0, "", false, "12"},
      {120000, 0, 0, "", false, "12"},
      {0, 3, 0, "", false, "000"},
      // Decimals, with a separator and without one.
      {123456, 8, 2, ",", false, "00012,35"},
      {123456, 8, 2, "", false, "00001235"},
      {123456, 8, 2, ".", false, "00012.35"},
      {123456, 0, 4, ",", false, "12,3456"},
      {10000, 0, 3, ",", false, "1,000"},
      {500, 0, 2, ",", false, "0,05"},
      {123456, 0, 9, ",", false, "12,3456"},  // at most four decimals
      {123456, 0, -1, ",", false, "12"},      // no negative decimals
      // Halves away from zero.
      {125000, 0, 0, "", false, "13"},
      {124999, 0, 0, "", false, "12"},
      {-125000, 0, 0, "", false, "-13"},
      {12350, 0, 2, ",", false, "1,24"},
      {-12350, 0, 2, ",", false, "-1,24"},
      // Too long: the last width characters stay.
      {1234560000, 4, 0, "", false, "3456"},
      {123456, 5, 2, ",", false, "12,35"},
      {123456, 4, 2, ",", false, "2,35"},
      // Signed: the first character tells the sign.
      {120000, 5, 0, "", true, "+0012"},
      {-120000, 5, 0, "", true, "-0012"},
      {-123456, 7, 2, ",", true, "-012,35"},
      {0, 3, 0, "", true, "+00"},
      {-40, 4, 2, ",", true, "+,00"},  // rounds to zero: no minus
      {-40, 0, 2, ",", false, "0,00"},
      {1234560000, 4, 0, "", true, "+456"},
      {-1234560000, 4, 0, "", true, "-456"},
      {-120000, 0, 0, "", true, "-12"},  // no width: the sign goes in front
      {120000, 0, 0, "", true, "+12"},
      // The extremes do not overflow.
      {kMin, 0, 4, ".", false, "-922337203685477.5808"},
      {kMax, 0, 4, ".", false, "922337203685477.5807"},
      {kMax, 0, 0, "", false, "922337203685478"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZeroPaddedNumber(c.value, c.width, c.decimals, c.separator, c.isSigned), c.text)
        << "value " << c.value << " width " << c.width << " decimals " << c.decimals
        << " separator '" << c.separator << "' signed " << c.isSigned;
  }
}

}  // namespace
}  // namespace zqrp
