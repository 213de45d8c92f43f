/*
 * Reads an EFT payment request from the Payment element: store and till, reference, amount and
 * currency, where the receipt prints, the number of copies and the receipt id.
 */
#include "receipt/PaymentReceipt.h"

#include <algorithm>

#include "base/Exception.h"
#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

ZqPrintLocation DecodePrintLocation(const std::string& aText) {
  // An absent or empty PrintLocation means ECR. Any text other than exactly ECR or EFT, including
  // a different letter case, raises.
  if (aText.empty() || aText == "ECR") return pl_ECR;
  if (aText == "EFT") return pl_EFT;
  throw Exception("Payment Location " + aText + " invalid. Allowed values are: ECR,EFT.");
}

}  // namespace

void kPaymentReceipt::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node payment = RequireDocumentNode(aXmlDocument, "Payment");
  StoreCode = krptUtil::GetNodeValueAsString(payment, "StoreCode");
  TillCode = krptUtil::GetNodeValueAsString(payment, "TillCode");
  Reference = krptUtil::GetNodeValueAsString(payment, "Reference");
  Amount = krptUtil::GetNodeValueAsCurrency(payment, "Amount");
  Currency = krptUtil::GetNodeValueAsString(payment, "Currency");
  PrintLocation = DecodePrintLocation(krptUtil::GetNodeValueAsString(payment, "PrintLocation"));
  // A negative copy count becomes 0; for example, -2 gives 0.
  Copies = std::max(krptUtil::GetNodeValueAsInteger(payment, "Copies"), 0);
  ReceiptId = krptUtil::GetNodeValueAsString(payment, "ReceiptId");
}

}  // namespace zqrp
