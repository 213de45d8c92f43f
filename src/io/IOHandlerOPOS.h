#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "io/IOHandler.h"
#include "io/OposControl.h"

namespace zqrp {

// The transport of a device reached through an OPOS fiscal-printer control: it opens, claims and
// enables the device, disables, releases and closes it again, turns the control's result codes
// into the error state with readable texts, and offers one wrapper per fiscal-printer method. It
// carries no text: writing and reading fail.
class kIOHandler_OPOS : public kIOHandler {
 public:
  // The control is the one CreateOposControl chooses for aConnection (and raises as it does);
  // its note about a ProgID goes to the log.
  kIOHandler_OPOS(const kConnection& aConnection, const std::string& aDirectory,
                  const std::string& aFileName);
  ~kIOHandler_OPOS() override;

  bool GetConnected() override { return fConnected; }
  bool Connect() override;
  bool Disconnect() override;
  void ClearBuffers() override {}
  bool Write(const std::string& aMessage) override;
  std::string ReadUpTo(const std::vector<unsigned char>& aChars) override;
  std::string ReadChars(std::int32_t aCharsNum) override;
  std::string ReadAll() override;
  std::string DecodeError(std::int32_t) override { return {}; }
  bool InputBufferContainsData() override;
  void SetParameter(const std::string&, const std::string&) override {}
  std::string ClassName() const override { return "kIOHandler_OPOS"; }

  // Records the result code of a control call: true for success; otherwise the error state
  // holds "[rc] NAME" (" [ext] NAME" added for an extended result) + " - " + the control's
  // error text, with code rc.
  bool CheckResult(std::int32_t aResultCode);
  // The UnifiedPOS name of a result code (101-115) or fiscal-printer extended code (201-224);
  // "UNKNOWN" for any other value.
  static const char* ResultCodeName(std::int32_t aCode);

  bool BeginFiscalReceipt();
  bool EndFiscalReceipt();
  bool BeginNonFiscal();
  bool EndNonFiscal();
  bool PrintNormal(const std::string& aText);
  // The quantity goes to the control in thousandths; the price per unit is aPrice, the line's
  // amount aAmount.
  bool PrintRecItem(const std::string& aCode, const std::string& aDescription, Currency aQuantity,
                    const std::string& aUOM, std::int32_t aVatCode, Currency aPrice,
                    Currency aAmount);
  bool PrintRecItemVoid(const std::string& aCode, const std::string& aDescription,
                        Currency aQuantity, const std::string& aUOM, std::int32_t aVatCode,
                        Currency aPrice, Currency aAmount);
  bool PrintRecRefund(const std::string& aCode, const std::string& aDescription, Currency aQuantity,
                      const std::string& aUOM, std::int32_t aVatCode, Currency aPrice,
                      Currency aAmount);
  bool PrintRecSubtotal(Currency aAmount);
  bool PrintRecMessage(const std::string& aText);
  bool PrintRecItemAdjustment(std::int32_t aAdjType, const std::string& aDescription,
                              Currency aAmount, std::int32_t aVatCode);
  bool PrintRecSubtotalAdjustment(std::int32_t aAdjType, const std::string& aDescription,
                                  Currency aAmount);
  bool PrintRecTotal(Currency aTotalAmount, Currency aPaymentAmount,
                     const std::string& aDescription);
  bool PrintRecNotPaid(Currency aAmount, const std::string& aDescription);
  bool PrintRecTaxid(const std::string& aTaxId);
  bool ResetPrinter();
  bool BeginTraining();
  bool EndTraining();
  bool PrintXReport();
  bool PrintZReport();
  bool GetData(std::int32_t aDataItem, std::int32_t& aOptArgs, std::string& aOutput);
  // The printer's date and time; now when the control fails or answers a text that is not
  // "ddmmyyyyhhnn".
  bool GetDate(DateTime& aDate);
  bool SetDate(DateTime aDateTime);
  bool DirectIO(std::int32_t aCommand, std::int32_t& aData, std::string& aString);
  // AdditionalTrailer becomes aDescription when aClear, else gets aDescription + CR LF added.
  bool SetAdditionalTrailerLine(const std::string& aDescription, bool aClear);
  bool SetPreLine(const std::string& aDescription);
  bool SetFiscalReceiptType(std::int32_t aReceiptType);
  // The property reads log the value; false when the control cannot give it (the reason in the
  // error state, as RecordFailure keeps it).
  bool GetRecEmpty(bool& aResult);
  bool GetRecNearEnd(bool& aResult);
  bool GetTrainingModeActive(bool& aResult);
  bool GetCoverOpen(bool& aResult);
  bool GetDayOpened(bool& aResult);
  bool PrinterState(std::int32_t& aPrinterState);
  bool RemainingFiscalMemory();

  // "ddmmyyyyhhnn" of a date and time.
  static std::string FormatOposDate(DateTime aValue);

 private:
  // A control call that raised: logged as "[aOperation]:reason", and kept in the error state as
  // "[111] OPOS_E_FAILURE - reason" with code 111.
  void RecordFailure(const char* aOperation, const std::exception& aError);
  // Runs aCall; false when it raised, recorded as RecordFailure does.
  bool Guarded(const char* aOperation, const std::function<void()>& aCall);
  // Logs "[aOperation]->aCall".
  void LogCall(const char* aOperation, const std::string& aCall);
  bool LogBoolean(const char* aOperation, const char* aProperty, bool aValue);

  std::unique_ptr<kOposControl> fOPOS;
  std::string fDeviceName;
  bool fConnected = false;
};

}  // namespace zqrp
