#pragma once

#include <string>
#include <vector>

#include "device/FiscalPrinterDevice.h"

namespace zqrp::test {

// A stand-in driver for the device framework: every driver operation is recorded (in fCalls,
// and appended as a line to the file of the parameter "TraceFile"), printing operations send a
// line to the printer when the transport is connected, and the parameters make operations
// misbehave: "Refuse", "IOError" and "Throw" name operations (comma-separated) that answer
// False, record a transport error ("<name> failed", code 999) or raise "<name> raised".
class RecordingDevice : public kFiscalPrinterDevice {
 public:
  explicit RecordingDevice(kReceiptPrinterHandler& aHandler);

  bool BeginNonFiscal(kNFReceipt& aNFReceipt) override;
  bool PrintNonFiscalText(kReceipt* aReceipt, kReceiptMessageTextLine& aLine) override;
  bool PrintNonFiscalBarcode(kReceipt* aReceipt, kReceiptMessageBarcodeLine& aLine) override;
  bool PrintNonFiscalImage(kReceipt* aReceipt, kReceiptMessageImageLine& aLine) override;
  bool EndNonFiscal(kNFReceipt& aNFReceipt) override;
  bool BeginFiscalReceipt(kReceipt& aReceipt) override;
  bool EndFiscalReceipt(kReceipt& aReceipt) override;
  bool PrintProductSale(kReceipt& aReceipt, kReceiptLineProductSale& aLine) override;
  bool PrintProductReturn(kReceipt& aReceipt, kReceiptLineProductReturn& aLine) override;
  bool PrintVoucherSale(kReceipt& aReceipt, kReceiptLineVoucherSale& aLine) override;
  bool PrintVoucherRedeem(kReceipt& aReceipt, kReceiptLineVoucherRedeem& aLine) override;
  bool PrintGiftCardSale(kReceipt& aReceipt, kReceiptLineGiftCardSale& aLine) override;
  bool PrintGiftCardRedeem(kReceipt& aReceipt, kReceiptLineGiftCardRedeem& aLine) override;
  bool PrintCollectAmount(kReceipt& aReceipt, kReceiptLineCollectAmount& aLine) override;
  bool PrintTextLine(kReceipt& aReceipt, kReceiptLineText& aLine) override;
  bool PrintSubtotal(kReceipt& aReceipt, kReceiptLineSubtotal& aLine) override;
  bool PrintDiscountAmount(kReceipt& aReceipt, kReceiptLineDiscountAmount& aLine) override;
  bool PrintDiscountPercentage(kReceipt& aReceipt, kReceiptLineDiscountPercentage& aLine) override;
  bool PrintDiscountAmountOnSubTotal(kReceipt& aReceipt,
                                     kReceiptLineDiscountAmountOnSubTotal& aLine) override;
  bool PrintDiscountPercentageOnSubTotal(kReceipt& aReceipt,
                                         kReceiptLineDiscountPercentageOnSubTotal& aLine) override;
  bool PrintMarkupAmount(kReceipt& aReceipt, kReceiptLineMarkupAmount& aLine) override;
  bool PrintMarkupPercentage(kReceipt& aReceipt, kReceiptLineMarkupPercentage& aLine) override;
  bool PrintMarkupAmountOnSubTotal(kReceipt& aReceipt,
                                   kReceiptLineMarkupAmountOnSubTotal& aLine) override;
  bool PrintMarkupPercentageOnSubTotal(kReceipt& aReceipt,
                                       kReceiptLineMarkupPercentageOnSubTotal& aLine) override;
  bool PrintPayment(kReceipt& aReceipt, kReceiptPaymentLine& aLine) override;
  bool PrintTrailerText(kReceipt& aReceipt, kReceiptMessageTextLine& aLine) override;
  bool PrintTrailerBarcode(kReceipt& aReceipt, kReceiptMessageBarcodeLine& aLine) override;
  bool Reconnect() override;
  bool PrintXReport(kXReport& aReport) override;
  bool PrintZReport(kZReport& aReport) override;
  bool GetLastDocumentInfo(DateTime& aDateTime, std::string& aNumber, std::string& aSerialNumber,
                           std::string& aEJClosingNumber, std::string& aEJNumber) override;
  bool GetRemainingFiscalMemory(std::int32_t& aRemaining) override;
  bool GetDeviceStatus(bool& aDayOpened, DateTime& aDateTime, std::string& aFiscalMode,
                       std::string& aSerialNumber, std::string& aFirmwareVersion,
                       bool& aTrainingMode, bool& aReceiptOpen, bool& aFiscalReceiptOpen,
                       bool& aCoverOpen, bool& aPaperNearEnd, bool& aPaperEnd) override;
  bool GetDrawerStatus(std::int32_t aDrawer, bool& aIsOpen) override;
  bool GetDateTime(DateTime& aDateTime) override;
  bool SetDateTime(DateTime aDateTime) override;
  bool SetTrainingMode(bool aTrainingMode) override;
  bool ReadVatTable() override;
  bool WriteVatTable(kVatTable& aTable) override;
  bool ReadDeptTable() override;
  bool WriteEATable(kEconomicActivityTable& aTable) override;
  bool ReadEATable() override;
  bool WriteDeptTable(kDeptTable& aTable) override;
  bool ClearDisplay() override;
  bool WriteDisplayLines(kReceiptMessageLines& aLines) override;
  bool OpenDrawer(std::int32_t aDrawer) override;
  bool ProcessPayment(kPaymentReceipt& aPayment) override;
  bool ReprintReceipt(kReceiptReference& aReference, kReceipt& aReceipt) override;
  bool EJReportZReports(zqEJReportDestination aDestination, DateTime aStartDate, DateTime aEndDate,
                        std::string& aText) override;
  bool EJReportFiscalReceipts(zqEJReportDestination aDestination, std::int32_t aStart,
                              std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                              std::string& aText) override;
  bool EJReportNonFiscalReceipts(zqEJReportDestination aDestination, std::int32_t aStart,
                                 std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                                 std::string& aText) override;
  bool EJReportCreditNotes(zqEJReportDestination aDestination, std::int32_t aStart,
                           std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                           std::string& aText) override;
  bool EJReportInvoices(zqEJReportDestination aDestination, std::int32_t aStart, std::int32_t aEnd,
                        DateTime aStartDate, DateTime aEndDate, std::string& aText) override;
  bool GetEJFiles(zqEJFilesRequestType aType, DateTime aStartDate, DateTime aEndDate,
                  const std::string& aOutputDir, std::int32_t& aFileCount) override;
  bool IsConnected() override;
  bool ReadLotteryReceiptStatus(kReceiptReference& aReference) override;
  bool GetReceiptText(kReceiptReference& aReference, std::string& aText) override;
  void Init() override;

  std::vector<std::string> fCalls;

 private:
  // Records the call and applies the misbehaviour asked for; the answer of the operation.
  bool Call(const std::string& aName, const std::string& aDetail = {});

  std::string fTraceFile;
  std::string fRefuse, fIOError, fThrow;
  int fDocumentNumber = 0;
  DateTime fClock;
};

// Registers RecordingDevice under the driver name "ZQRP_TEST_DRIVER".
void RegisterRecordingDriver();

}  // namespace zqrp::test
