/*
 * Encodes text as JSON string literals and decodes application/x-www-form-urlencoded fields: the
 * two text forms the designer's answers and requests use.
 */
#include "designer/WebText.h"

#include <cstdio>

namespace zqrp::designer {

std::string JsonString(std::string_view aText) {
  std::string json;
  json.reserve(aText.size() + 2);
  json += '"';
  for (const char c : aText) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' becomes a blank, and a '%' becomes a byte only when two hex digits follow it. Otherwise it
// is kept, so "%4" and "%zz" stay as written.
std::string Unescape(std::string_view aText) {
  std::string text;
  text.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c == '+') {
      text += ' ';
    } else if (c == '%' && i + 2 < aText.size() && HexDigit(aText[i + 1]) >= 0 &&
               HexDigit(aText[i + 2]) >= 0) {
      text += static_cast<char>(HexDigit(aText[i + 1]) * 16 + HexDigit(aText[i + 2]));
      i += 2;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

// Splits on '&' and skips empty fields such as those in "a=1&&b=2". A field without '=' gets an
// empty value, and emplace keeps a name's first value.
std::map<std::string, std::string> ParseForm(std::string_view aText) {
  std::map<std::string, std::string> fields;
  while (!aText.empty()) {
    const auto end = aText.find('&');
    const std::string_view field = aText.substr(0, end);
    aText = end == std::string_view::npos ? std::string_view() : aText.substr(end + 1);
    if (field.empty()) continue;
    const auto equals = field.find('=');
    fields.emplace(Unescape(field.substr(0, equals)), equals == std::string_view::npos
                                                          ? std::string()
                                                          : Unescape(field.substr(equals + 1)));
  }
  return fields;
}

}  // namespace zqrp::designer
