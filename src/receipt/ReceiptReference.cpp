/*
 * Reads a kReceiptReference from the ReceiptReference element found by RequireDocumentNode,
 * decoding the receipt type and copying the journal numbers, date, receipt number and device
 * serial.
 */
#include "receipt/ReceiptReference.h"

#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

void kReceiptReference::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node reference = RequireDocumentNode(aXmlDocument, "ReceiptReference");
  ReceiptType =
      krptUtil::DecodeReceiptType(krptUtil::GetNodeValueAsString(reference, "ReceiptType"));
  // A missing element reads as empty text.
  EJNumber = krptUtil::GetNodeValueAsString(reference, "EJNumber");
  EJClosingNumber = krptUtil::GetNodeValueAsString(reference, "EJClosingNumber");
  // The date goes through ReadOptionalDateTime instead of the text getter.
  ReceiptDateTime = ReadOptionalDateTime(reference, "ReceiptDateTime");
  ReceiptNumber = krptUtil::GetNodeValueAsString(reference, "ReceiptNumber");
  DeviceSerialNumber = krptUtil::GetNodeValueAsString(reference, "DeviceSerialNumber");
}

}  // namespace zqrp
