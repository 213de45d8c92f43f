#include "validate/Validate.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "api/Exports.h"
#include "base/TextFunctions.h"
#include "device/ReceiptPrinterHandler.h"
#include "layout/DocumentLayout.h"
#include "layout/StyleLayouts.h"

namespace zqrp::validate {

namespace {

// Line and column (from 1) of a byte offset of aText.
Problem At(std::string_view aText, std::ptrdiff_t aOffset, std::string aMessage) {
  Problem problem;
  problem.line = 1;
  problem.column = 1;
  const auto end = static_cast<std::size_t>(
      std::clamp<std::ptrdiff_t>(aOffset, 0, static_cast<std::ptrdiff_t>(aText.size())));
  for (std::size_t i = 0; i < end; ++i) {
    if (aText[i] == '\n') {
      ++problem.line;
      problem.column = 1;
    } else if ((static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80) {
      ++problem.column;  // characters, not the bytes of one
    }
  }
  problem.message = std::move(aMessage);
  return problem;
}

std::string TrimmedText(std::string_view aText) {
  const auto first = aText.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(aText.substr(first, aText.find_last_not_of(" \t\r\n") - first + 1));
}

// The export of a request whose export is not given: its Method (OPEN for "Open"), else the
// first document element the exports read.
std::string ExportOf(const pugi::xml_node& aRoot) {
  const std::string method = TrimmedText(aRoot.child_value("Method"));
  if (!method.empty()) {
    std::string name = UpperCase(method);
    if (FindExport(name)) return name;
  }
  static constexpr std::array<std::pair<const char*, const char*>, 13> kDocuments = {{
      {"Connection", "OPEN"},
      {"Receipt", "PRINTFR"},
      {"NFReceipt", "PRINTNFR"},
      {"Display", "DISPLAY"},
      {"Drawer", "OPENDR"},
      {"EJReport", "EJREPORT"},
      {"VATTable", "SETVATTABLE"},
      {"DeptTable", "SETDEPTTABLE"},
      {"Payment", "PAY"},
      {"ReceiptReference", "REPRINTFR"},
      {"EJRequest", "GETEJFILES"},
      {"XReport", "PRINTXR"},
      {"ZReport", "PRINTZR"},
  }};
  if (std::string_view(aRoot.name()) == "Receipt") return "PRINTFR";
  for (const auto& [element, name] : kDocuments) {
    if (aRoot.child(element)) return name;
  }
  return {};
}

// The element a reader's message is about, else aRoot: one holding the value the message
// quotes in brackets ("Style Name [X ] not found": an attribute or text X), else one the
// message names ("node Handle"), else one whose text the message quotes ("ReceiptType sael is
// invalid": the element holding "Sael").
pugi::xml_node ElementOf(const pugi::xml_node& aRoot, const std::string& aMessage) {
  const auto find = [&aRoot](const auto& aTest) { return aRoot.find_node(aTest); };
  const auto open = aMessage.find('[');
  const auto close = aMessage.find(']', open);
  if (open != std::string::npos && close != std::string::npos) {
    const std::string quoted = TrimmedText(aMessage.substr(open + 1, close - open - 1));
    const pugi::xml_node found = find([&](const pugi::xml_node& aNode) {
      for (const pugi::xml_attribute attribute : aNode.attributes()) {
        if (quoted == attribute.value()) return true;
      }
      return aNode.type() == pugi::node_element && quoted == TrimmedText(aNode.child_value());
    });
    if (found) return found;
  }
  std::vector<std::string> words;
  std::string word;
  for (const char c : aMessage + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  for (const std::string& name : words) {
    const pugi::xml_node found =
        find([&](const pugi::xml_node& aNode) { return name == aNode.name(); });
    if (found) return found;
  }
  for (const std::string& value : words) {
    const pugi::xml_node found = find([&](const pugi::xml_node& aNode) {
      return aNode.type() == pugi::node_element && !aNode.first_child().next_sibling() &&
             SameText(value, TrimmedText(aNode.child_value()));
    });
    if (found) return found;
  }
  return aRoot;
}

}  // namespace

Report ValidateFile(const std::string& aPath, const std::string& aExport,
                    const std::vector<std::pair<std::string, std::string>>& aValues) {
  std::ifstream in(aPath, std::ios::binary);
  if (!in) {
    Report report;
    report.problems.push_back({0, 0, "cannot read the file"});
    return report;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The placeholders zqrp call fills: {{HANDLE}} (a handle of an OPEN) and those given.
  for (const auto& [name, value] : aValues) text = ReplaceAll(text, "{{" + name + "}}", value);
  text = ReplaceAll(text, "{{HANDLE}}", "1");
  return ValidateText(std::move(text), aPath, aExport);
}

Report ValidateText(std::string aText, const std::string& aPath, const std::string& aExport) {
  Report report;
  report.text = std::move(aText);
  const std::string& text = report.text;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) {
    report.problems.push_back(
        At(text, parsed.offset, std::string("XML parse error: ") + parsed.description()));
    return report;
  }
  const pugi::xml_node root = document.document_element();
  if (!root) {
    report.problems.push_back({0, 0, "the file holds no XML element"});
    return report;
  }
  const std::string_view rootName = root.name();
  const auto fail = [&](std::string aMessage) {
    // One line: the readers break some messages in two.
    for (auto at = aMessage.find_first_of("\r\n"); at != std::string::npos;
         at = aMessage.find_first_of("\r\n", at)) {
      const auto end = aMessage.find_first_not_of("\r\n", at);
      aMessage.replace(at, (end == std::string::npos ? aMessage.size() : end) - at, " ");
    }
    // At the element's "<".
    report.problems.push_back(At(text, ElementOf(root, aMessage).offset_debug() - 1, aMessage));
  };
  try {
    if (aExport.empty() && rootName == "DocumentLayout") {
      report.kind = FileKind::DocumentLayout;
      kDocumentLayoutContent layout;
      layout.Parse(text, aPath, nullptr);
    } else if (aExport.empty() && rootName == "StyleLayout") {
      report.kind = FileKind::StyleLayout;
      kStyleLayouts styles;
      styles.Deserialize(text);
    } else {
      report.kind = FileKind::Request;
      report.exportName = aExport.empty() ? ExportOf(root) : UpperCase(aExport);
      const ExportInfo* info = FindExport(report.exportName);
      if (!info && !report.exportName.empty()) {
        report.problems.push_back({0, 0, "no export is called " + report.exportName});
        return report;
      }
      // Without a document of its own (CLOSE, GETSTATUS...) a request is its device part.
      kReceiptPrinterHandler handler;
      handler.Deserialize(text, info ? info->fDocumentTypes : 0);
    }
  } catch (const std::exception& error) {
    fail(error.what());
  }
  return report;
}

Problem AtLine(const std::string& aText, int aLine, std::string aMessage) {
  Problem problem{aLine, 1, std::move(aMessage)};
  if (aLine <= 0) {
    problem.line = problem.column = 0;
    return problem;
  }
  std::size_t start = 0;
  for (int line = 1; line < aLine && start != std::string::npos; ++line) {
    start = aText.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return problem;
  const std::size_t first = aText.find_first_not_of(" \t\r", start);
  if (first != std::string::npos && aText[first] != '\n') {
    problem.column = static_cast<int>(first - start) + 1;
  }
  return problem;
}

std::string FormatProblem(const std::string& aPath, const Problem& aProblem) {
  if (aProblem.line == 0) return aPath + ": " + aProblem.message;
  return aPath + ":" + std::to_string(aProblem.line) + ":" + std::to_string(aProblem.column) +
         ": " + aProblem.message;
}

}  // namespace zqrp::validate
