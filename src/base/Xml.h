#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace zqrp {

// Parses an XML text (UTF-8; a declared encoding is not applied, the text is already decoded).
// Raises Exception with the parser's message when the text is not well-formed.
// With aKeepComments, comments and processing instructions stay in the tree.
std::unique_ptr<pugi::xml_document> ParseXmlDocument(std::string_view aXml,
                                                     bool aKeepComments = false);
// As ParseXmlDocument, for requests: the first text of an element is kept in the element itself
// rather than in a child node (pugi::parse_embed_pcdata), which spares a node for nearly every
// element of a request. Texts are read through krptUtil, which knows both forms.
std::unique_ptr<pugi::xml_document> ParseRequestDocument(std::string_view aXml);

// The document as text, indented with two blanks, lines ending in CR LF.
std::string SerializeXmlDocument(const pugi::xml_document& aDocument);

}  // namespace zqrp

namespace zqrp {

// Appends aText to aOut with "&", "<", ">", the double quote and the apostrophe escaped.
void AppendEscapedXml(std::string& aOut, std::string_view aText);

// Appends aText as pugixml prints an attribute value between double quotes: "&", "<" and the
// double quote as entities, control characters as "&#NN;" (two digits), the other bytes as they
// are. The text ends at a NUL character, as a C string set as a value does.
void AppendXmlAttributeValue(std::string& aOut, std::string_view aText);

}  // namespace zqrp
