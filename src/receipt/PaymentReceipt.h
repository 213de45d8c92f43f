#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Currency.h"

namespace zqrp {

// Where the payment terminal's receipt is printed.
enum ZqPrintLocation { pl_ECR, pl_EFT };

// A payment on the terminal (EFT) and the receipt it returns.
class kPaymentReceipt {
 public:
  // Reads the Payment element; raises "Payment node not found" without it. ReceiptLines and
  // RawResponse are left alone: they hold the terminal's answer.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  std::string StoreCode, TillCode;
  std::string Reference;
  zqrp::Currency Amount = 0;  // qualified: the member Currency hides the type
  std::string Currency;
  ZqPrintLocation PrintLocation = pl_ECR;
  std::int32_t Copies = 0;
  std::vector<std::string> ReceiptLines;
  std::string RawResponse;
  std::string ReceiptId;
};

}  // namespace zqrp
