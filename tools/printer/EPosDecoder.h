#pragma once

#include <string_view>
#include <vector>

#include "printer/Paper.h"

namespace zqrp::printer {

// The namespace of the ePOS-Print commands and of the printer's answer.
inline constexpr std::string_view kEPosNamespace =
    "http://www.epson-pos.com/schemas/2011/03/epos-print";

// Reads one ePOS-Print request (a SOAP envelope whose body holds the epos-print element, UTF-8)
// as a printer of 576 dots would print it. Text elements fill the line until a feed (or a line
// feed in the text) prints it; their attributes stay in force until changed, as do the
// alignment and line spacing. A horizontal line is printed by the feed that follows it.
// Never fails: malformed XML, unknown elements and attributes and bad values become kNote
// items, and text left without feed at the end is printed with a note.
std::vector<PaperItem> DecodeEPos(std::string_view aRequest);

}  // namespace zqrp::printer
