#pragma once

#include <pugixml.hpp>

#include <string>

#include "base/DateTime.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

// The identification of a receipt already printed (for a reprint, a void or a refund).
class kReceiptReference {
 public:
  // Reads the ReceiptReference element; raises "ReceiptReference node not found" without it.
  // Optional elements that are missing leave their fields empty.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  zqReceiptType ReceiptType = rt_Sale;
  std::string EJNumber;
  std::string EJClosingNumber;
  DateTime ReceiptDateTime;
  std::string ReceiptNumber;
  std::string DeviceSerialNumber;
};

}  // namespace zqrp
