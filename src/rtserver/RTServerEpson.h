#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bstr.h"
#include "base/Currency.h"
#include "base/DateTime.h"
#include "platform/DynamicLibrary.h"
#include "platform/Regional.h"
#include "receipt/Receipt.h"

namespace zqrp {

// The answer of the RT server to a signed receipt.
class kRTServerReceiptInfo {
 public:
  // Reads the receipt-info document; raises Exception when it is malformed or an element other
  // than Headers is missing. Headers, when present, replace the previous ones.
  bool DeSerialize(const std::string& aXml);

  Currency VATTotal = 0;
  std::string RTServerSerialNumber;
  std::string RTTillId;
  std::string RTSignature;
  std::int32_t RTnDoc = 0;
  std::int32_t RTzRep = 0;
  std::vector<std::string> Headers;
};

// The answer of the RT server to an X report or a till closing.
class kRTServerTillReportInfo {
 public:
  // Reads the till-report document; raises Exception when it is malformed or incomplete.
  bool DeSerialize(const std::string& aXml);

  std::string TillSerialNumber;
  std::string ServerSerialNumber;
  std::int32_t nRecNumber = 0;
  std::int32_t zRepNumber = 0;
  DateTime zRepDateTime;
  Currency DailyAmount = 0;
  Currency SalesAmount = 0;
  Currency VoidsAmount = 0;
  Currency RefundsAmount = 0;
};

// The client of an Epson RT server, reached through a plug-in library: it turns receipts into the
// server's fiscal XML document and opens the till, signs receipts, reads X reports and closes the
// till through the library's entry points.
class kRTServer_Epson {
 public:
  // A client that only builds documents (no library).
  kRTServer_Epson();
  // Loads the library aDLLName (default "ZQRS_EPSRT90_20.dll") from the current directory and
  // resolves its entry points; raises Exception when that fails.
  explicit kRTServer_Epson(const std::string& aDLLName);
  ~kRTServer_Epson();
  kRTServer_Epson(const kRTServer_Epson&) = delete;
  kRTServer_Epson& operator=(const kRTServer_Epson&) = delete;

  // Builds the printerFiscalReceipt document of the receipt.
  void BuildXMLReceipt(kReceipt& aReceipt);
  // The document element of the last build as text, without a declaration.
  std::string XmlReceipt() const;

  bool OpenTill(const std::string& aBaseAddress, std::int32_t aPort, const std::string& aUserName,
                const std::string& aPassword, const std::string& aTillId);
  bool SignReceipt();
  bool CloseTill();
  bool XReport();

  bool TillOpened() const { return fTillOpened; }
  // The status and the error text the library answered to the last failed call.
  std::int16_t LastStatus() const { return fLastStatus; }
  const std::string& ErrorMessage() const { return fErrorMessage; }
  // Why the answer of the last refused signing could not be read; empty when it could.
  const std::string& AnswerError() const { return fAnswerError; }
  kRTServerReceiptInfo ReceiptInfo;
  kRTServerTillReportInfo TillReportInfo;
  // The regional settings of the weight texts.
  platform::RegionalSettings fRegional;

 private:
  struct EntryPoints;

  // Appends a command with operator="01" to the document; its attributes follow.
  void AddCommand(std::string_view aName);
  // The commands of one receipt line.
  void AddLine(const kReceiptLine& aLine);
  void AddItem(const char* aCommand, const kReceiptLineProductSale& aLine);
  void AddFreeOfCharge(Currency aAmount, const std::string& aTaxCode);
  // A discount or markup of the last item or of the subtotal.
  void AddAdjustment(const kReceiptLine& aLine, Currency aAmount);

  kReceipt* fReceipt = nullptr;
  // The document element of the last build; empty before it and after a failed one.
  std::string fXml;
  std::string fLastTaxCode;

  // Keeps the status and error text of a call; whether it failed (status not 0).
  bool Failed(std::int16_t aStatus, const kOwnedBstr& aError);

  platform::DynamicLibrary fLibrary;
  std::unique_ptr<EntryPoints> fEntryPoints;
  bool fTillOpened = false;
  std::int16_t fLastStatus = 0;
  std::string fErrorMessage;
  std::string fAnswerError;
};

// The vatID of a tax code.
std::string RTServerVatId(std::string_view aTaxCode);

}  // namespace zqrp
