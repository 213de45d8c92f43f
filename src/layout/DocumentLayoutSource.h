#pragma once

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zqrp::layout {

// The text of a layout file or resource as UTF-8: a byte-order mark selects UTF-8 or UTF-16
// (little or big endian); without one, bytes that are well-formed UTF-8 are taken as UTF-8 and
// others are read in the ANSI code page of the settings.
std::string DecodeLayoutText(std::string_view aBytes);

// Parses a layout text, comments kept (an item whose content starts with a comment has no
// value). Raises Exception with the parser's message when the text is not well-formed.
std::unique_ptr<pugi::xml_document> ParseLayoutXml(std::string_view aXml);

// The first child element named aName (exact match); null when there is none.
pugi::xml_node FirstElement(const pugi::xml_node& aParent, const char* aName);

// The text content of an element: its text and CDATA descendants, in document order.
std::string ElementText(const pugi::xml_node& aElement);

// A path named by a request or a layout, "\" and "/" alike (both written as the system's
// separator). Raises "Invalid path [name]" for a name the file system cannot hold (a NUL
// character).
std::string NormalizeLayoutPath(std::string_view aName);

// True for "/..." ("\..." on Windows) and for a drive prefix ("C:..."), after
// NormalizeLayoutPath.
bool IsAbsoluteLayoutPath(std::string_view aPath);

// The file a layout, style or picture name stands for: normalized, as given when absolute,
// else under the home folder. Raises as NormalizeLayoutPath.
std::string ResolveLayoutPath(std::string_view aName);

// Size and modification time of a regular file: a parsed copy is current while they hold.
struct FileStamp {
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; none when it is missing or not a regular file.
std::optional<FileStamp> StampOf(const std::string& aPath);

}  // namespace zqrp::layout
