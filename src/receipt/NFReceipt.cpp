/*
 * Reads a non-fiscal receipt request into kNFReceipt: its header fields and three lists of message
 * lines for the header, the body and the footer. ReadLines walks each Lines element once and
 * passes every Text, Barcode or Image child to a reader that builds the matching line type, owned
 * by the receipt and tagged with its section. Other children are skipped, and each list keeps
 * document order.
 */
#include "receipt/NFReceipt.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

std::unique_ptr<kReceiptMessageLine> ReadTextLine(kNFReceipt* aOwner, const pugi::xml_node& aNode,
                                                  zqReceiptSection aSection) {
  // Passing the receipt as owner makes the line's Value() follow the receipt's SupportSpecialChars
  // flag.
  auto line = std::make_unique<kReceiptMessageTextLine>(aOwner);
  line->Section = aSection;
  line->SetValue(krptUtil::GetNodeValueAsString(aNode, "Value"));
  line->Size = krptUtil::GetNodeValueAsInteger(aNode, "Size");
  line->Alignment = krptUtil::DecodeAlignment(krptUtil::GetNodeValueAsString(aNode, "Alignment"));
  line->Effects = krptUtil::DecodeEffects(krptUtil::GetNodeValueAsString(aNode, "Effects"));
  return line;
}

std::unique_ptr<kReceiptMessageLine> ReadBarcodeLine(kNFReceipt* aOwner,
                                                     const pugi::xml_node& aNode,
                                                     zqReceiptSection aSection) {
  auto line = std::make_unique<kReceiptMessageBarcodeLine>(aOwner);
  line->Section = aSection;
  line->SetValue(krptUtil::GetNodeValueAsString(aNode, "Value"));
  // HRI is true when the element is missing.
  line->HRI = krptUtil::GetNodeValueAsBoolean(aNode, "HRI", true);
  // The version is clamped to at least 1: a missing, zero or negative value, such as -3, becomes
  // 1.
  line->QRCodeMinVersion = std::max(krptUtil::GetNodeValueAsInteger(aNode, "QRCodeMinVersion"), 1);
  line->BarcodeType = krptUtil::DecodeBarcodeType(krptUtil::GetNodeValueAsString(aNode, "Type"));
  return line;
}

std::unique_ptr<kReceiptMessageLine> ReadImageLine(kNFReceipt* aOwner, const pugi::xml_node& aNode,
                                                   zqReceiptSection aSection) {
  auto line = std::make_unique<kReceiptMessageImageLine>(aOwner);
  line->Section = aSection;
  line->Alignment = krptUtil::DecodeAlignment(krptUtil::GetNodeValueAsString(aNode, "Alignment"));
  line->SetValue(krptUtil::GetNodeValueAsString(aNode, "Value"));
  line->Source = krptUtil::DecodeImageSource(krptUtil::GetNodeValueAsString(aNode, "Source"));
  return line;
}

// Appends a message line for every Text, Barcode and Image child of aLinesNode.
void ReadLines(kNFReceipt* aOwner, const pugi::xml_node& aLinesNode, zqReceiptSection aSection,
               kReceiptMessageLines& aLines) {
  // Clearing first makes a repeated read replace the list; when the Lines element is missing, the
  // node is empty and the list stays empty.
  aLines.clear();
  for (const pugi::xml_node child : aLinesNode.children()) {
    // Text and comment nodes between elements are skipped, and elements with other names are not
    // read.
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    if (std::strcmp(name, "Text") == 0) {
      aLines.push_back(ReadTextLine(aOwner, child, aSection));
    } else if (std::strcmp(name, "Barcode") == 0) {
      aLines.push_back(ReadBarcodeLine(aOwner, child, aSection));
    } else if (std::strcmp(name, "Image") == 0) {
      aLines.push_back(ReadImageLine(aOwner, child, aSection));
    }
  }
}

}  // namespace

void kNFReceipt::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node receipt = RequireDocumentNode(aXmlDocument, "NFReceipt");
  Layout = krptUtil::GetNodeValueAsString(receipt, "Layout");
  // An empty Layout marks the receipt as using the default layout, whose name is then
  // DocumentLayout.
  DefaultLayout = Layout.empty();
  if (DefaultLayout) Layout = "DocumentLayout";
  ReceiptNumber = krptUtil::GetNodeValueAsString(receipt, "Number");
  ReceiptDateTime = krptUtil::GetNodeValueAsDateTime(receipt, "DateTime");
  CountryCode = krptUtil::GetNodeValueAsString(receipt, "CountryCode");
  CompanyCode = krptUtil::GetNodeValueAsString(receipt, "CompanyCode");
  CompanyTaxCode = krptUtil::GetNodeValueAsString(receipt, "CompanyTaxCode");
  StoreCode = krptUtil::GetNodeValueAsString(receipt, "StoreCode");
  TillCode = krptUtil::GetNodeValueAsString(receipt, "TillCode");
  OperatorCode = krptUtil::GetNodeValueAsString(receipt, "OperatorCode");
  // When Header or Footer is missing, child() yields an empty node, so the list comes out empty
  // instead of raising.
  ReadLines(this, receipt.child("Header").child("Lines"), rs_lead, HeaderLines);
  ReadLines(this, receipt.child("Lines"), rs_body, Lines);
  ReadLines(this, receipt.child("Footer").child("Lines"), rs_trail, FooterLines);
}

}  // namespace zqrp
