#include "base/Xml.h"

#include <sstream>

#include "base/Exception.h"

namespace zqrp {

namespace {

// Counts lines and columns up to a byte offset, for the parser's message.
void Position(std::string_view aText, std::ptrdiff_t aOffset, int& aLine, int& aColumn) {
  aLine = 1;
  aColumn = 1;
  const auto end = static_cast<std::size_t>(aOffset < 0 ? 0 : aOffset);
  for (std::size_t i = 0; i < end && i < aText.size(); ++i) {
    if (aText[i] == '\n') {
      ++aLine;
      aColumn = 1;
    } else {
      ++aColumn;
    }
  }
}

}  // namespace

std::unique_ptr<pugi::xml_document> ParseXmlDocument(std::string_view aXml, bool aKeepComments) {
  auto document = std::make_unique<pugi::xml_document>();
  // A value made only of blanks is kept (it is the single child of its element).
  constexpr unsigned kOptions =
      pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
  const unsigned options =
      aKeepComments ? kOptions | pugi::parse_comments | pugi::parse_pi : kOptions;
  const pugi::xml_parse_result result =
      document->load_buffer(aXml.data(), aXml.size(), options, pugi::encoding_utf8);
  if (!result) {
    int line = 0, column = 0;
    Position(aXml, result.offset, line, column);
    throw Exception(std::string("XML parse error: ") + result.description() + " (line " +
                    std::to_string(line) + ", column " + std::to_string(column) + ")");
  }
  // A declaration belongs only at the very start of the document, and there is one root
  // element (the parser takes several without complaint and keeps only the first as root).
  int elements = 0;
  for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_declaration && node != document->first_child()) {
      throw Exception("XML parse error: XML declaration allowed only at the start of the document");
    }
    if (node.type() == pugi::node_element && ++elements > 1) {
      throw Exception("XML parse error: only one top level element is allowed in a document");
    }
  }
  if (!document->document_element()) {
    throw Exception("XML parse error: the document has no root element");
  }
  return document;
}

std::string SerializeXmlDocument(const pugi::xml_document& aDocument) {
  std::ostringstream out;
  aDocument.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  std::string text = out.str();
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace zqrp

namespace zqrp {

std::string EscapeXmlText(std::string_view aText) {
  std::string out;
  out.reserve(aText.size() + aText.size() / 8);
  for (const char c : aText) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace zqrp
