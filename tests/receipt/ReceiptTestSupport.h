#pragma once

#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "base/Exception.h"
#include "base/Xml.h"
#include "receipt/Receipt.h"

namespace zqrp::test {

// A receipt read from a request text, parsed as requests are.
inline std::unique_ptr<kReceipt> ReadReceipt(const std::string& aXml) {
  auto receipt = std::make_unique<kReceipt>();
  receipt->Deserialize(*ParseRequestDocument(aXml));
  return receipt;
}

// The message a request raises, or "(no error)".
inline std::string ReadError(const std::string& aXml) {
  return ErrorOf([&] { ReadReceipt(aXml); });
}

// A minimal valid receipt whose Receipt element holds aBody besides Type, Lines, Taxes and
// Payments (each of those replaced when aBody has its own).
inline std::string ReceiptXml(const std::string& aBody, const std::string& aLines = "",
                              const std::string& aTaxes = "", const std::string& aPayments = "") {
  return "<Request><Receipt><Type>Sale</Type>" + aBody + "<Lines>" + aLines + "</Lines><Taxes>" +
         aTaxes + "</Taxes><Payments>" + aPayments + "</Payments></Receipt></Request>";
}

}  // namespace zqrp::test
