#include "base/Xml.h"

#include <sstream>

#include "base/Exception.h"

namespace zqrp {

namespace {

// Counts lines and columns up to a byte offset, for the parser's message. Columns count
// characters, as the caller wrote them, not the bytes of their UTF-8 form.
void Position(std::string_view aText, std::ptrdiff_t aOffset, int& aLine, int& aColumn) {
  aLine = 1;
  aColumn = 1;
  const auto end = static_cast<std::size_t>(aOffset < 0 ? 0 : aOffset);
  for (std::size_t i = 0; i < end && i < aText.size(); ++i) {
    const auto byte = static_cast<unsigned char>(aText[i]);
    if (byte == '\n') {
      ++aLine;
      aColumn = 1;
    } else if ((byte & 0xC0) != 0x80) {  // not a continuation byte of a UTF-8 sequence
      ++aColumn;
    }
  }
}

// A value made only of blanks is kept (it is the single child of its element).
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

std::unique_ptr<pugi::xml_document> Parse(std::string_view aXml, unsigned aOptions) {
  auto document = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      document->load_buffer(aXml.data(), aXml.size(), aOptions, pugi::encoding_utf8);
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

}  // namespace

std::unique_ptr<pugi::xml_document> ParseXmlDocument(std::string_view aXml, bool aKeepComments) {
  return Parse(
      aXml, aKeepComments ? kParseOptions | pugi::parse_comments | pugi::parse_pi : kParseOptions);
}

std::unique_ptr<pugi::xml_document> ParseRequestDocument(std::string_view aXml) {
  return Parse(aXml, kParseOptions | pugi::parse_embed_pcdata);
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

void AppendEscapedXml(std::string& aOut, std::string_view aText) {
  // Runs without a character to escape are copied at once.
  std::size_t run = 0;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const char* entity = nullptr;
    switch (aText[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      default:
        continue;
    }
    aOut.append(aText, run, i - run);
    aOut += entity;
    run = i + 1;
  }
  aOut.append(aText, run);
}

void AppendXmlAttributeValue(std::string& aOut, std::string_view aText) {
  // Runs without a character to escape are copied at once.
  std::size_t run = 0;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const auto c = static_cast<unsigned char>(aText[i]);
    if (c >= 0x20 && c != '&' && c != '<' && c != '"') continue;
    aOut.append(aText, run, i - run);
    run = i + 1;
    switch (c) {
      case '\0':
        return;
      case '&':
        aOut += "&amp;";
        break;
      case '<':
        aOut += "&lt;";
        break;
      case '"':
        aOut += "&quot;";
        break;
      default: {
        const char entity[] = {'&', '#', static_cast<char>('0' + c / 10),
                               static_cast<char>('0' + c % 10), ';'};
        aOut.append(entity, sizeof entity);
        break;
      }
    }
  }
  aOut.append(aText, run);
}

}  // namespace zqrp
