// Number and date pictures and the substitution of {{Variable}} placeholders. The input is
// split at its first two line feeds: a value, a picture, then a template text.
#include <string>

#include "FuzzSupport.h"
#include "base/Currency.h"
#include "base/DateTime.h"
#include "layout/Pictures.h"
#include "layout/Substitute.h"
#include "platform/Regional.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp;
  static const platform::RegionalSettings kItalian = platform::RegionalSettings::Italian();
  std::string_view rest = fuzz::Text(aData, aSize);
  const auto next = [&rest] {
    const auto end = rest.find('\n');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
  };
  const std::string_view value = next();
  const std::string_view picture = next();
  const std::string_view text = rest;

  fuzz::Answer([&] {
    std::string out;
    layout::TryFormatNumberPicture(value, picture, kItalian, out);
  });
  fuzz::Answer([&] { layout::ApplyPicture(value, picture, kItalian); });
  fuzz::Answer([&] {
    Currency amount = 0;
    if (TryParseCurrency(value, amount)) layout::FormatNumberPicture(amount, picture, kItalian);
  });
  fuzz::Answer([&] {
    const DateTime when = DateTime::FromParts({2026, 12, 31, 23, 59, 58, 999});
    layout::FormatDateTimePicture(when, picture, kItalian);
  });
  fuzz::Answer([&] {
    layout::VariableList variables;
    variables.Set("Value", value);
    variables.Set("Picture", picture);
    variables.Set("Total", "12.50");
    layout::SubstituteVariables(text, variables);
  });
  return 0;
}
