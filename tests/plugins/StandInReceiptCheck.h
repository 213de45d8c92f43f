#pragma once

// The stand-in RT server's check of a receipt document: the commands it lists in order, or what
// is wrong with it.
#include <pugixml.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The check with the XML parser, for any text.
inline std::string CheckReceiptWithParser(const std::string& aXml) {
  pugi::xml_document document;
  if (!document.load_string(aXml.c_str())) return "not well-formed";
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "printerFiscalReceipt") return "wrong root";
  std::string commands;
  for (const pugi::xml_node command : root.children()) {
    const pugi::xml_attribute first = command.first_attribute();
    if (std::string_view(first.name()) != "operator" || std::string_view(first.value()) != "01") {
      return "no operator first";
    }
    commands += command.name();
    commands += ',';
  }
  if (commands.rfind("beginFiscalReceipt,", 0) != 0) return "no begin";
  if (commands.size() < 17 || commands.substr(commands.size() - 17) != "endFiscalReceipt,") {
    return "no end";
  }
  return commands;
}

namespace detail {

// The characters of plain names (ASCII letters and digits) and those of plain values (all but
// the double quote, "<" and NUL), looked up by byte.
struct PlainCharacters {
  std::array<bool, 256> name{};
  std::array<bool, 256> value{};
};

inline constexpr PlainCharacters kPlainCharacters = [] {
  PlainCharacters characters;
  for (int c = 0; c < 256; ++c) {
    characters.name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    characters.value[c] = c != '"' && c != '<' && c != '\0';
  }
  return characters;
}();

// The commands of a document in the plain form the library writes, read without the parser:
// the root holding only empty elements, each with operator="01" first, one blank before every
// attribute, values in double quotes without "<" or NUL, no other blank, text or markup. Any
// other text gives nullopt: the parser reads it. The parser reads such a document the same way
// (its values but the first are not looked at), so the answer does not change.
inline std::optional<std::string> CommandsOfPlainDocument(std::string_view aXml) {
  constexpr std::string_view kOpen = "<printerFiscalReceipt>";
  constexpr std::string_view kClose = "</printerFiscalReceipt>";
  if (aXml.size() < kOpen.size() + kClose.size() || aXml.substr(0, kOpen.size()) != kOpen ||
      aXml.substr(aXml.size() - kClose.size()) != kClose) {
    return std::nullopt;
  }
  // The scans below need no bound: the "<" of the closing tag after the commands stops each.
  const char* at = aXml.data() + kOpen.size();
  const char* const end = aXml.data() + aXml.size() - kClose.size();
  const auto name = [&at]() {
    const char* const start = at;
    if (*at >= '0' && *at <= '9') return std::string_view();
    while (kPlainCharacters.name[static_cast<unsigned char>(*at)]) ++at;
    return std::string_view(start, static_cast<std::size_t>(at - start));
  };
  std::string commands;
  commands.reserve(static_cast<std::size_t>(end - at) / 4);
  while (at < end) {
    if (*at++ != '<') return std::nullopt;
    const std::string_view command = name();
    if (command.empty()) return std::nullopt;
    bool first = true;
    while (*at == ' ') {
      ++at;
      const std::string_view attribute = name();
      if (attribute.empty() || at[0] != '=' || at[1] != '"') return std::nullopt;
      at += 2;
      const char* const value = at;
      while (kPlainCharacters.value[static_cast<unsigned char>(*at)]) ++at;
      if (*at != '"') return std::nullopt;
      if (first && (attribute != "operator" ||
                    std::string_view(value, static_cast<std::size_t>(at - value)) != "01")) {
        return std::nullopt;
      }
      first = false;
      ++at;
    }
    if (first || at[0] != '/' || at[1] != '>') return std::nullopt;
    at += 2;
    commands += command;
    commands += ',';
  }
  return commands;
}

}  // namespace detail

// The check: documents in the library's plain form are read without the parser (the bulk of the
// stand-in's time otherwise), every other text with it.
inline std::string CheckReceipt(const std::string& aXml) {
  const std::optional<std::string> plain = detail::CommandsOfPlainDocument(aXml);
  if (!plain) return CheckReceiptWithParser(aXml);
  const std::string& commands = *plain;
  if (commands.rfind("beginFiscalReceipt,", 0) != 0) return "no begin";
  if (commands.size() < 17 || commands.substr(commands.size() - 17) != "endFiscalReceipt,") {
    return "no end";
  }
  return commands;
}

}  // namespace standin
