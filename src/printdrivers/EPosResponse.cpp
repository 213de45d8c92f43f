/*
 * Parses an ePOS-Print printer's XML answer by finding the document element's child named Body
 * and, inside it, the first element named response that belongs to the ePOS-Print namespace.
 * Element names are compared by their local part, so any prefix matches. NamespaceOf resolves a
 * prefix by walking from the element up through its ancestors to the nearest xmlns declaration for
 * it.
 */
#include "printdrivers/EPosResponse.h"

#include "base/Xml.h"

namespace zqrp {

namespace {

// For example, "SOAP-ENV:Body" gives "Body"; a name without a colon is returned whole.
std::string_view LocalName(std::string_view aName) {
  const auto colon = aName.find(':');
  return colon == std::string_view::npos ? aName : aName.substr(colon + 1);
}

// The namespace URI of an element, from the declarations of its prefix on it and its ancestors.
std::string_view NamespaceOf(pugi::xml_node aElement) {
  const std::string_view name = aElement.name();
  const auto colon = name.find(':');
  const std::string attribute =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  for (pugi::xml_node node = aElement; node; node = node.parent()) {
    if (const pugi::xml_attribute declaration = node.attribute(attribute.c_str())) {
      return declaration.value();
    }
  }
  return {};
}

pugi::xml_node ChildByLocalName(pugi::xml_node aParent, std::string_view aName) {
  for (const pugi::xml_node child : aParent.children()) {
    if (child.type() == pugi::node_element && LocalName(child.name()) == aName) return child;
  }
  return {};
}

}  // namespace

kEPosResponse ReadEPosResponse(std::string_view aXml) {
  const auto document = ParseXmlDocument(aXml);
  kEPosResponse result;
  const pugi::xml_node body = ChildByLocalName(document->document_element(), "Body");
  // Without a Body, fFound stays false, and so do fSuccess and fCode.
  if (!body) return result;
  for (const pugi::xml_node child : body.children()) {
    if (child.type() != pugi::node_element || LocalName(child.name()) != "response" ||
        NamespaceOf(child) != kEPosPrintNamespace) {
      continue;
    }
    result.fFound = true;
    // Only the exact text "true" counts as success. A missing attribute reads as an empty value,
    // which makes fSuccess false and leaves fCode empty.
    result.fSuccess = std::string_view(child.attribute("success").value()) == "true";
    result.fCode = child.attribute("code").value();
    // Only the first matching response is read.
    break;
  }
  return result;
}

}  // namespace zqrp
