/*
 * Builds the customer-display content from a request: the Clear flag and one text line without an
 * owner for each Text child of Display/Lines, each with its value and alignment.
 */
#include "receipt/CustomerDisplay.h"

#include <memory>

#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

void kCustomerDisplay::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node display = RequireDocumentNode(aXmlDocument, "Display");
  Clear = krptUtil::GetNodeValueAsBoolean(display, "Clear", false);
  // Emptying the list first makes a second Deserialize replace the lines instead of adding to
  // them.
  Lines.clear();
  for (const pugi::xml_node child : display.child("Lines").children("Text")) {
    auto line = std::make_unique<kReceiptMessageTextLine>();
    line->SetValue(krptUtil::GetNodeValueAsString(child, "Value"));
    line->Alignment = krptUtil::DecodeAlignment(krptUtil::GetNodeValueAsString(child, "Alignment"));
    Lines.push_back(std::move(line));
  }
}

}  // namespace zqrp
