#include "base/Currency.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "base/Exception.h"

namespace zqrp {

namespace {

constexpr int kDecimals = 4;
// The largest magnitude a count of ten-thousandths can hold (that of the smallest value).
constexpr std::uint64_t kMaxMagnitude =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Rounds |aValue| / 10^aDigits to an integer, halves away from zero.
std::uint64_t DivideRoundHalfUp(std::uint64_t aValue, int aDigits) {
  std::uint64_t divisor = 1;
  for (int i = 0; i < aDigits; ++i) divisor *= 10;
  return (aValue + divisor / 2) / divisor;
}

}  // namespace

std::string CurrencyToText(Currency aAmount) {
  const bool negative = aAmount < 0;
  // Magnitude in unsigned arithmetic so that the smallest value does not overflow.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(aAmount) : static_cast<std::uint64_t>(aAmount);
  char text[32];
  char* end = text;
  if (negative) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, magnitude / kCurrencyScale).ptr;
  std::uint64_t fraction = magnitude % kCurrencyScale;
  if (fraction != 0) {
    char digits[kDecimals];
    for (int i = kDecimals - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    int length = kDecimals;
    while (length > 0 && digits[length - 1] == '0') --length;
    *end++ = '.';
    for (int i = 0; i < length; ++i) *end++ = digits[i];
  }
  return std::string(text, end);
}

namespace {

// The usual amount: an optional sign, 1 to 14 digits and optionally "." with 1 to 4 digits,
// nothing else. False (aValue untouched) for anything else.
bool TryParsePlainAmount(std::string_view aText, Currency& aValue) {
  std::size_t pos = 0;
  const bool negative = !aText.empty() && aText[0] == '-';
  if (!aText.empty() && (aText[0] == '-' || aText[0] == '+')) ++pos;
  std::int64_t value = 0;
  const std::size_t integerStart = pos;
  while (pos < aText.size() && IsDigit(aText[pos]) && pos - integerStart < 14) {
    value = value * 10 + (aText[pos++] - '0');
  }
  if (pos == integerStart) return false;
  int decimals = 0;
  if (pos < aText.size() && aText[pos] == '.') {
    ++pos;
    while (pos < aText.size() && IsDigit(aText[pos]) && decimals < kDecimals) {
      value = value * 10 + (aText[pos++] - '0');
      ++decimals;
    }
    if (decimals == 0) return false;
  }
  if (pos != aText.size()) return false;
  for (; decimals < kDecimals; ++decimals) value *= 10;
  aValue = negative ? -value : value;
  return true;
}

}  // namespace

bool TryParseCurrency(std::string_view aText, Currency& aValue) {
  if (TryParsePlainAmount(aText, aValue)) return true;
  std::size_t pos = 0;
  while (pos < aText.size() && aText[pos] == ' ') ++pos;
  std::size_t end = aText.size();
  while (end > pos && aText[end - 1] == ' ') --end;
  bool negative = false;
  if (pos < end && (aText[pos] == '+' || aText[pos] == '-')) negative = aText[pos++] == '-';

  // Significant digits without leading zeros, and the power of ten they are scaled by.
  std::string digits;
  long long exponent = 0;
  bool anyDigit = false;
  for (; pos < end && IsDigit(aText[pos]); ++pos) {
    anyDigit = true;
    if (!digits.empty() || aText[pos] != '0') digits += aText[pos];
  }
  if (pos < end && aText[pos] == '.') {
    ++pos;
    for (; pos < end && IsDigit(aText[pos]); ++pos) {
      anyDigit = true;
      --exponent;
      if (!digits.empty() || aText[pos] != '0') digits += aText[pos];
    }
  }
  if (!anyDigit) return false;
  if (pos < end && (aText[pos] == 'e' || aText[pos] == 'E')) {
    ++pos;
    bool expNegative = false;
    if (pos < end && (aText[pos] == '+' || aText[pos] == '-')) expNegative = aText[pos++] == '-';
    if (pos >= end) return false;
    long long value = 0;
    for (; pos < end && IsDigit(aText[pos]); ++pos) {
      if (value < 1000000) value = value * 10 + (aText[pos] - '0');
    }
    exponent += expNegative ? -value : value;
  }
  if (pos != end) return false;

  // digits x 10^(exponent + 4) is the count of ten-thousandths.
  const long long shift = exponent + kDecimals;
  const long long keep = static_cast<long long>(digits.size()) + (shift < 0 ? shift : 0);
  // At most kMaxMagnitude + 1 (after rounding): no step may overflow 64 bits.
  std::uint64_t magnitude = 0;
  for (long long i = 0; i < keep; ++i) {
    const auto digit = static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0');
    if (magnitude > (kMaxMagnitude - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (shift > 0 && magnitude != 0) {
    for (long long i = 0; i < shift; ++i) {
      if (magnitude > kMaxMagnitude / 10) return false;
      magnitude *= 10;
    }
  } else if (shift < 0) {
    // Round the dropped digits half to even. With keep < 0 every significant digit lies
    // below the first dropped position, so the value is under half a unit.
    if (keep >= 0 && static_cast<std::size_t>(keep) < digits.size()) {
      const auto first = static_cast<std::size_t>(keep);
      const int firstDropped = digits[first] - '0';
      const bool restNonZero = digits.find_first_not_of('0', first + 1) != std::string::npos;
      if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (magnitude & 1) != 0))) {
        ++magnitude;
      }
    }
  }
  if (magnitude > kMaxMagnitude || (!negative && magnitude == kMaxMagnitude)) return false;
  aValue = negative ? static_cast<Currency>(0 - magnitude) : static_cast<Currency>(magnitude);
  return true;
}

Currency ParseCurrency(std::string_view aText) {
  Currency value = 0;
  if (!TryParseCurrency(aText, value)) {
    throw Exception("'" + std::string(aText) + "' is not a valid currency value");
  }
  return value;
}

Currency RoundCurrencyToCents(Currency aAmount) {
  const Currency remainder = aAmount % 100;
  Currency result = aAmount - remainder;
  if (remainder >= 50) result += 100;
  if (remainder <= -50) result -= 100;
  return result;
}

std::string ZeroPaddedNumber(Currency aValue, int aWidth, int aDecimals,
                             std::string_view aSeparator, bool aSigned) {
  if (aDecimals < 0) aDecimals = 0;
  if (aDecimals > kDecimals) aDecimals = kDecimals;
  const bool negative = aValue < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
  const std::uint64_t scaled = DivideRoundHalfUp(magnitude, kDecimals - aDecimals);
  std::uint64_t unit = 1;
  for (int i = 0; i < aDecimals; ++i) unit *= 10;
  std::string text = std::to_string(scaled / unit);
  if (aDecimals > 0) {
    std::string fraction = std::to_string(scaled % unit);
    text += aSeparator;
    text += std::string(static_cast<std::size_t>(aDecimals) - fraction.size(), '0') + fraction;
  }
  if (negative && !aSigned && scaled != 0) text = "-" + text;
  if (aWidth > 0) {
    const auto width = static_cast<std::size_t>(aWidth);
    if (text.size() < width) text = std::string(width - text.size(), '0') + text;
    if (text.size() > width) text = text.substr(text.size() - width);
    if (aSigned) text[0] = negative && scaled != 0 ? '-' : '+';
  } else if (aSigned) {
    text.insert(0, 1, negative && scaled != 0 ? '-' : '+');
  }
  return text;
}

}  // namespace zqrp

namespace zqrp {

namespace {

[[noreturn]] void OutOfRange() {
  throw Exception("Amount out of range");
}

std::uint64_t Magnitude(std::int64_t aValue) {
  return aValue < 0 ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
}

// aA * aB / aDivisor (not 0) rounded to an integer, halves to the even neighbour, for products
// beyond 64 bits: the product in two 64-bit halves (the compilers of 32-bit systems have no
// 128-bit integers), divided bit by bit. Raises "Amount out of range" for a result beyond
// Currency.
Currency WideMultiplyDivide(std::int64_t aA, std::int64_t aB, std::int64_t aDivisorSigned) {
  const bool negative = ((aA < 0) != (aB < 0)) != (aDivisorSigned < 0);
  const std::uint64_t a = Magnitude(aA), b = Magnitude(aB), aDivisor = Magnitude(aDivisorSigned);
  // The product from 32-bit halves.
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow, highHigh = aHigh * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
  std::uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  std::uint64_t low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
  // Long division of high:low by aDivisor.
  std::uint64_t quotientHigh = 0, quotientLow = 0, remainder = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = remainder << 1 | ((bit >= 64 ? high >> (bit - 64) : low >> bit) & 1u);
    if (carry || remainder >= aDivisor) {
      remainder -= aDivisor;
      if (bit >= 64) {
        quotientHigh |= std::uint64_t{1} << (bit - 64);
      } else {
        quotientLow |= std::uint64_t{1} << bit;
      }
    }
  }
  // Half to even: compare twice the remainder with the divisor without overflowing.
  const bool aboveHalf = remainder > aDivisor - remainder;
  const bool half = remainder == aDivisor - remainder;
  if (aboveHalf || (half && (quotientLow & 1u) != 0)) {
    if (++quotientLow == 0) ++quotientHigh;
  }
  const std::uint64_t limit = negative ? kMaxMagnitude : kMaxMagnitude - 1;
  if (quotientHigh != 0 || quotientLow > limit) OutOfRange();
  return negative ? static_cast<Currency>(0 - quotientLow) : static_cast<Currency>(quotientLow);
}

// As DivideHalfEven for values that fit in 64 bits (aDenominator not 0 nor -1).
std::int64_t DivideHalfEven64(std::int64_t aNumerator, std::int64_t aDenominator) {
  std::int64_t quotient = aNumerator / aDenominator;
  const std::int64_t remainder = aNumerator % aDenominator;
  const std::uint64_t twice = (remainder < 0 ? 0 - static_cast<std::uint64_t>(remainder)
                                             : static_cast<std::uint64_t>(remainder)) *
                              2;
  const std::uint64_t divisor = aDenominator < 0 ? 0 - static_cast<std::uint64_t>(aDenominator)
                                                 : static_cast<std::uint64_t>(aDenominator);
  if (twice > divisor || (twice == divisor && (quotient % 2) != 0)) {
    quotient += (aNumerator < 0) != (aDenominator < 0) ? -1 : 1;
  }
  return quotient;
}

}  // namespace

Currency CurrencyAdd(Currency a, Currency b) {
  Currency result = 0;
  if (__builtin_add_overflow(a, b, &result)) OutOfRange();
  return result;
}

Currency CurrencySubtract(Currency a, Currency b) {
  Currency result = 0;
  if (__builtin_sub_overflow(a, b, &result)) OutOfRange();
  return result;
}

Currency CurrencyNegate(Currency a) {
  return CurrencySubtract(0, a);
}

Currency CurrencyMultiply(Currency a, Currency b) {
  // Most products fit in 64 bits; the wide division is only for the rest.
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return DivideHalfEven64(product, kCurrencyScale);
  return WideMultiplyDivide(a, b, kCurrencyScale);
}

Currency CurrencyDivide(Currency a, Currency b) {
  if (b == 0) throw Exception("Division by zero");
  std::int64_t scaled = 0;
  if (!__builtin_mul_overflow(a, kCurrencyScale, &scaled) && b != -1) {
    return DivideHalfEven64(scaled, b);
  }
  return WideMultiplyDivide(a, kCurrencyScale, b);
}

}  // namespace zqrp
