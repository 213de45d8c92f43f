#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqrp {

// Amounts, prices, quantities, rates and percentages: a signed count of ten-thousandths.
using Currency = std::int64_t;
inline constexpr Currency kCurrencyScale = 10000;

// Shortest decimal form: "." separator, no grouping, no trailing zeros ("12.5", "-0.25", "3").
std::string CurrencyToText(Currency aAmount);

// Parses a decimal number with "." as separator (optional sign and exponent). More than four
// decimals round half to even. Returns false on a malformed text or a value beyond 64 bits.
bool TryParseCurrency(std::string_view aText, Currency& aValue);

// As TryParseCurrency; raises Exception "'text' is not a valid currency value" on failure.
Currency ParseCurrency(std::string_view aText);

// Rounds to two decimals, halves away from zero.
Currency RoundCurrencyToCents(Currency aAmount);

// The value with aDecimals decimals (halves away from zero), "." replaced by aSeparator
// (removed when empty), left-padded with "0" to aWidth characters keeping the last aWidth;
// when aSigned, the first character becomes "+" or "-".
std::string ZeroPaddedNumber(Currency aValue, int aWidth, int aDecimals,
                             std::string_view aSeparator, bool aSigned);

}  // namespace zqrp

namespace zqrp {

// Checked arithmetic on amounts: a result beyond the 64-bit range raises Exception
// "Amount out of range" instead of wrapping around.
Currency CurrencyAdd(Currency a, Currency b);
Currency CurrencySubtract(Currency a, Currency b);
Currency CurrencyNegate(Currency a);
// a x b and a / b rounded to four decimals, halves to the even neighbour. Division by zero
// raises Exception "Division by zero".
Currency CurrencyMultiply(Currency a, Currency b);
Currency CurrencyDivide(Currency a, Currency b);

}  // namespace zqrp
