#include "layout/DocumentLayoutSource.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/Xml.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"

namespace zqrp::layout {

namespace {

bool StartsWith(std::string_view aText, std::string_view aPrefix) {
  return aText.substr(0, aPrefix.size()) == aPrefix;
}

std::string DecodeUtf16(std::string_view aBytes, bool aBigEndian) {
  std::u16string units(aBytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(aBytes[2 * i]);
    const auto second = static_cast<unsigned char>(aBytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(aBigEndian ? (first << 8) | second : (second << 8) | first);
  }
  std::string text;
  platform::Utf16ToUtf8(units, text);
  return text;
}

// Appends the text and CDATA of the elements below aNode in document order. The subtree is
// walked without recursion, so that deeply nested elements cannot exhaust the stack.
void AppendText(const pugi::xml_node& aNode, std::string& aText) {
  pugi::xml_node node = aNode.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      aText += node.value();
    } else if (node.type() == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != aNode && !node.next_sibling()) node = node.parent();
    if (node == aNode) break;
    node = node.next_sibling();
  }
}

}  // namespace

std::string DecodeLayoutText(std::string_view aBytes) {
  if (StartsWith(aBytes, "\xEF\xBB\xBF")) return std::string(aBytes.substr(3));
  if (StartsWith(aBytes, "\xFF\xFE")) return DecodeUtf16(aBytes.substr(2), false);
  if (StartsWith(aBytes, "\xFE\xFF")) return DecodeUtf16(aBytes.substr(2), true);
  const bool ascii = std::all_of(aBytes.begin(), aBytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Without a mark, what today's editors write (UTF-8) is told from ANSI by being well-formed.
  if (ascii || platform::IsWellFormedUtf8(aBytes)) return std::string(aBytes);
  return platform::DecodeFromCodePage(aBytes, platform::Settings::Current().ansiCodePage);
}

std::unique_ptr<pugi::xml_document> ParseLayoutXml(std::string_view aXml) {
  // Comments are kept: an item whose content starts with one has an empty value.
  return ParseXmlDocument(aXml, true);
}

pugi::xml_node FirstElement(const pugi::xml_node& aParent, const char* aName) {
  for (pugi::xml_node child = aParent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && std::string_view(child.name()) == aName) {
      return child;
    }
  }
  return {};
}

std::string ElementText(const pugi::xml_node& aElement) {
  const pugi::xml_node first = aElement.first_child();
  if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) return first.value();
  std::string text;
  AppendText(aElement, text);
  return text;
}

std::string NormalizeLayoutPath(std::string_view aName) {
  if (aName.find('\0') != std::string_view::npos) {
    std::string shown(aName);
    std::replace(shown.begin(), shown.end(), '\0', '?');
    throw Exception("Invalid path [" + shown + "]");
  }
  // The separator of the system, so that a message names the file as the system writes it.
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  constexpr char kOther = kSeparator == '/' ? '\\' : '/';
  std::string path(aName);
  std::replace(path.begin(), path.end(), kOther, kSeparator);
  return path;
}

bool IsAbsoluteLayoutPath(std::string_view aPath) {
  if (!aPath.empty() && (aPath.front() == '/' || aPath.front() == '\\')) return true;
  return aPath.size() >= 2 && aPath[1] == ':' &&
         ((aPath[0] >= 'A' && aPath[0] <= 'Z') || (aPath[0] >= 'a' && aPath[0] <= 'z'));
}

std::string ResolveLayoutPath(std::string_view aName) {
  const std::string name = NormalizeLayoutPath(aName);
  if (IsAbsoluteLayoutPath(name)) return name;
  // The home folder may be written with either separator too (ZQRP_HOME): one spelling for a
  // file, whichever way it is named.
  return NormalizeLayoutPath(platform::PathText(
      platform::Utf8Path(platform::Settings::Current().home) / platform::Utf8Path(name)));
}

std::optional<FileStamp> StampOf(const std::string& aPath) {
  const std::filesystem::path path = platform::Utf8Path(aPath);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  FileStamp stamp{aPath, std::filesystem::file_size(path, error), {}};
  if (error) return std::nullopt;
  stamp.time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return stamp;
}

}  // namespace zqrp::layout
