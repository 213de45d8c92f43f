#pragma once

#include <pugixml.hpp>

#include <string>

#include "base/DateTime.h"
#include "receipt/MessageLines.h"

namespace zqrp {

// A non-fiscal receipt: header, body and footer message lines.
class kNFReceipt {
 public:
  kNFReceipt() = default;
  kNFReceipt(const kNFReceipt&) = delete;
  kNFReceipt& operator=(const kNFReceipt&) = delete;

  // Reads the NFReceipt element of the request; raises "NFReceipt node not found" without it.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  bool SupportSpecialChars = false;
  std::string Layout;
  bool DefaultLayout = false;
  std::string ReceiptNumber;
  DateTime ReceiptDateTime;
  std::string CountryCode, CompanyCode, CompanyTaxCode, StoreCode, TillCode, OperatorCode;
  kReceiptMessageLines HeaderLines;
  kReceiptMessageLines Lines;
  kReceiptMessageLines FooterLines;
};

}  // namespace zqrp
