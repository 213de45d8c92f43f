#pragma once

#include <pugixml.hpp>

#include <string>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "receipt/krptUtil.h"

namespace zqrp {

// The first child element aName of the request's document element; empty when there is none.
inline pugi::xml_node FindDocumentNode(const pugi::xml_document& aXmlDocument, const char* aName) {
  return aXmlDocument.document_element().child(aName);
}

// As FindDocumentNode; raises "<aName> node not found" when there is none.
inline pugi::xml_node RequireDocumentNode(const pugi::xml_document& aXmlDocument,
                                          const char* aName) {
  const pugi::xml_node node = FindDocumentNode(aXmlDocument, aName);
  if (!node) throw Exception(std::string(aName) + " node not found");
  return node;
}

// The date and time of the child aName of aParent when it holds text; 0 otherwise.
inline DateTime ReadOptionalDateTime(const pugi::xml_node& aParent, const char* aName) {
  return krptUtil::GetNodeValueAsString(aParent, aName).empty()
             ? DateTime()
             : krptUtil::GetNodeValueAsDateTime(aParent, aName);
}

}  // namespace zqrp
