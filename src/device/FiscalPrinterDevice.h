#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "device/FiscalProcessorCaller.h"
#include "device/ReceiptPrinterHandler.h"
#include "device/ResultRecords.h"
#include "io/IOHandler.h"
#include "platform/Regional.h"
#include "rtserver/RTServerEpson.h"

namespace zqrp {

enum zqFiscalPrinterCapability {
  fpc_SetDate,
  fpc_SetHeader,
  fpc_ReturnPractice,
  fpc_NoFiscalReceipt,
  fpc_Payout,
  fpc_ReadMemory,
  fpc_PrintMemory,
  fpc_ZeroAmountLine,
  fpc_Invoice,
  fpc_VoidReceipt,
  fpc_NegativeAmountReceipt,
  fpc_NegativePartialAmountReceipt,
  fpc_SupportZeroLineAmount,
  fpc_PrintHeaderOnNonFiscalReceipt,
  fpc_SupportSpecialChars
};

// A set of capabilities: bit n for ordinal n.
class zqFiscalPrinterCapabilities {
 public:
  void Include(zqFiscalPrinterCapability aCapability) { fBits |= 1u << aCapability; }
  void Exclude(zqFiscalPrinterCapability aCapability) { fBits &= ~(1u << aCapability); }
  bool Contains(zqFiscalPrinterCapability aCapability) const {
    return (fBits & (1u << aCapability)) != 0;
  }

 private:
  std::uint32_t fBits = 0;
};

enum zqFiscalPrinterPrintSection { fpps_Lines, fpps_Payments, fpps_TrailerMessages };

// Counters of the last X or Z report.
struct zqFiscalCounters {
  Currency GrandTotalAmount = 0, GrandTotalRefundsAmount = 0, GrandTotalVoidsAmount = 0,
           DayTotalAmount = 0, DayDiscountsAmount = 0, DayReturnsAmount = 0, DayRefundsAmount = 0,
           DayVoidsAmount = 0;
  std::int32_t DayReceiptsNumber = 0, DayRefundsNumber = 0, ZReportNumber = 0;
  DateTime ZReportDateTime;
  std::string Text;
};

// Answer of the last lottery-receipt query.
struct zqLotteryReceiptStatus {
  bool CorrectlySent = false;
  std::string StatusCode, StatusDescription, ReferenceId;
};

// An open printer device: created by OPEN (or PAY) through the driver registry, addressed by
// its handle, freed by CLOSE. It owns the transport and the device-side tables; each public
// operation logs its banner, runs the driver's operations and turns the transport's error state
// into the result. A driver implements the virtual operations; each answers True to go on.
class kFiscalPrinterDevice {
 public:
  // Reads the parameters of the request and builds the transport with its log.
  explicit kFiscalPrinterDevice(kReceiptPrinterHandler& aHandler);
  virtual ~kFiscalPrinterDevice();
  kFiscalPrinterDevice(const kFiscalPrinterDevice&) = delete;
  kFiscalPrinterDevice& operator=(const kFiscalPrinterDevice&) = delete;

  // "Version " + version + " - " + release date in the host's short date format.
  static std::string GetDriverVersion();

  std::string GetLogFileName() const { return fIOHandler->GetLogFileName(); }
  void ResetCustomError() { fIOHandler->ResetCustomError(); }
  void LogError(std::string_view aMessage) { fIOHandler->Debug(let_error, aMessage); }

  // Public operations, one per export.
  void Pub_Open(kReceiptPrinterHandler& aHandler, _int_OPEN_result& aResult);
  void Pub_Close(kReceiptPrinterHandler& aHandler, _int_CLOSE_result& aResult);
  void Pub_PrintReceipt(kReceiptPrinterHandler& aHandler, _int_PRINTFR_result& aResult);
  void Pub_RePrintReceipt(kReceiptPrinterHandler& aHandler, _int_REPRINTFR_result& aResult);
  void Pub_PrintXReport(kReceiptPrinterHandler& aHandler, _int_PRINTXR_result& aResult);
  void Pub_PrintZReport(kReceiptPrinterHandler& aHandler, _int_PRINTZR_result& aResult);
  void Pub_PrintNFReceipt(kReceiptPrinterHandler& aHandler, _int_PRINTNFR_result& aResult);
  void Pub_WriteDisplay(kReceiptPrinterHandler& aHandler, _int_DISPLAY_result& aResult);
  void Pub_OpenDrawer(kReceiptPrinterHandler& aHandler, _int_OPENDR_result& aResult);
  void Pub_GetStatus(kReceiptPrinterHandler& aHandler, _int_GETSTATUS_result& aResult);
  void Pub_GetDrawerStatus(kReceiptPrinterHandler& aHandler, _int_GETDRSTATUS_result& aResult);
  void Pub_Set(kReceiptPrinterHandler& aHandler, _int_SET_result& aResult);
  void Pub_SetDateTime(kReceiptPrinterHandler& aHandler, _int_SETDATETIME_result& aResult);
  void Pub_EJReport(kReceiptPrinterHandler& aHandler, _int_EJREPORT_result& aResult);
  void Pub_GetVatTable(kReceiptPrinterHandler& aHandler, _int_GETVATTABLE_result& aResult);
  void Pub_SetVatTable(kReceiptPrinterHandler& aHandler, _int_SETVATTABLE_result& aResult);
  void Pub_GetDeptTable(kReceiptPrinterHandler& aHandler, _int_GETDEPTTABLE_result& aResult);
  void Pub_SetDeptTable(kReceiptPrinterHandler& aHandler, _int_SETDEPTTABLE_result& aResult);
  void Pub_Pay(kReceiptPrinterHandler& aHandler, _int_PAY_result& aResult);
  void Pub_GetLotteryReceiptStatus(kReceiptPrinterHandler& aHandler,
                                   _int_GETLOTTERYRCPTSTATUS_result& aResult);
  void Pub_GetEJFiles(kReceiptPrinterHandler& aHandler, _int_GETEJFILES_result& aResult);

  // Driver operations.
  virtual bool BeginNonFiscal(kNFReceipt& aNFReceipt) = 0;
  // aReceipt is null for report printouts.
  virtual bool PrintNonFiscalText(kReceipt* aReceipt, kReceiptMessageTextLine& aLine) = 0;
  virtual bool PrintNonFiscalBarcode(kReceipt* aReceipt, kReceiptMessageBarcodeLine& aLine) = 0;
  virtual bool PrintNonFiscalImage(kReceipt* aReceipt, kReceiptMessageImageLine& aLine) = 0;
  virtual bool EndNonFiscal(kNFReceipt& aNFReceipt) = 0;
  virtual bool BeginFiscalReceipt(kReceipt& aReceipt) = 0;
  virtual bool EndFiscalReceipt(kReceipt& aReceipt) = 0;
  virtual bool PrintProductSale(kReceipt& aReceipt, kReceiptLineProductSale& aLine) = 0;
  virtual bool PrintProductReturn(kReceipt& aReceipt, kReceiptLineProductReturn& aLine) = 0;
  // Prints the weighing as a text line, then the line as a sale of quantity 1.
  virtual bool PrintWeightedProductSale(kReceipt& aReceipt, kReceiptLineWeightedProductSale& aLine);
  virtual bool PrintVoucherSale(kReceipt& aReceipt, kReceiptLineVoucherSale& aLine) = 0;
  virtual bool PrintVoucherRedeem(kReceipt& aReceipt, kReceiptLineVoucherRedeem& aLine) = 0;
  virtual bool PrintGiftCardSale(kReceipt& aReceipt, kReceiptLineGiftCardSale& aLine) = 0;
  virtual bool PrintGiftCardRedeem(kReceipt& aReceipt, kReceiptLineGiftCardRedeem& aLine) = 0;
  virtual bool PrintCollectAmount(kReceipt& aReceipt, kReceiptLineCollectAmount& aLine) = 0;
  virtual bool PrintTextLine(kReceipt& aReceipt, kReceiptLineText& aLine) = 0;
  virtual bool PrintSubtotal(kReceipt& aReceipt, kReceiptLineSubtotal& aLine) = 0;
  virtual bool PrintDiscountAmount(kReceipt& aReceipt, kReceiptLineDiscountAmount& aLine) = 0;
  virtual bool PrintDiscountPercentage(kReceipt& aReceipt,
                                       kReceiptLineDiscountPercentage& aLine) = 0;
  virtual bool PrintDiscountAmountOnSubTotal(kReceipt& aReceipt,
                                             kReceiptLineDiscountAmountOnSubTotal& aLine) = 0;
  virtual bool PrintDiscountPercentageOnSubTotal(
      kReceipt& aReceipt, kReceiptLineDiscountPercentageOnSubTotal& aLine) = 0;
  virtual bool PrintMarkupAmount(kReceipt& aReceipt, kReceiptLineMarkupAmount& aLine) = 0;
  virtual bool PrintMarkupPercentage(kReceipt& aReceipt, kReceiptLineMarkupPercentage& aLine) = 0;
  virtual bool PrintMarkupAmountOnSubTotal(kReceipt& aReceipt,
                                           kReceiptLineMarkupAmountOnSubTotal& aLine) = 0;
  virtual bool PrintMarkupPercentageOnSubTotal(kReceipt& aReceipt,
                                               kReceiptLineMarkupPercentageOnSubTotal& aLine) = 0;
  virtual bool PrintPayment(kReceipt& aReceipt, kReceiptPaymentLine& aLine) = 0;
  virtual bool PrintTrailerText(kReceipt& aReceipt, kReceiptMessageTextLine& aLine) = 0;
  virtual bool PrintTrailerBarcode(kReceipt& aReceipt, kReceiptMessageBarcodeLine& aLine) = 0;
  virtual bool Reconnect() = 0;
  virtual bool PrintXReport(kXReport& aReport) = 0;
  virtual bool PrintZReport(kZReport& aReport) = 0;
  virtual bool GetLastDocumentInfo(DateTime& aDateTime, std::string& aNumber,
                                   std::string& aSerialNumber, std::string& aEJClosingNumber,
                                   std::string& aEJNumber) = 0;
  virtual bool GetRemainingFiscalMemory(std::int32_t& aRemaining) = 0;
  virtual bool GetDeviceStatus(bool& aDayOpened, DateTime& aDateTime, std::string& aFiscalMode,
                               std::string& aSerialNumber, std::string& aFirmwareVersion,
                               bool& aTrainingMode, bool& aReceiptOpen, bool& aFiscalReceiptOpen,
                               bool& aCoverOpen, bool& aPaperNearEnd, bool& aPaperEnd) = 0;
  virtual bool GetDrawerStatus(std::int32_t aDrawer, bool& aIsOpen) = 0;
  virtual bool GetDateTime(DateTime& aDateTime) = 0;
  virtual bool SetDateTime(DateTime aDateTime) = 0;
  virtual bool SetTrainingMode(bool aTrainingMode) = 0;
  virtual bool ReadVatTable() = 0;
  virtual bool WriteVatTable(kVatTable& aTable) = 0;
  virtual bool ReadDeptTable() = 0;
  virtual bool WriteEATable(kEconomicActivityTable& aTable) = 0;
  virtual bool ReadEATable() = 0;
  virtual bool WriteDeptTable(kDeptTable& aTable) = 0;
  virtual bool ClearDisplay() = 0;
  virtual bool WriteDisplayLines(kReceiptMessageLines& aLines) = 0;
  virtual bool OpenDrawer(std::int32_t aDrawer) = 0;
  virtual bool ProcessPayment(kPaymentReceipt& aPayment) = 0;
  virtual bool ReprintReceipt(kReceiptReference& aReference, kReceipt& aReceipt) = 0;
  virtual bool EJReportZReports(zqEJReportDestination aDestination, DateTime aStartDate,
                                DateTime aEndDate, std::string& aText) = 0;
  virtual bool EJReportFiscalReceipts(zqEJReportDestination aDestination, std::int32_t aStart,
                                      std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                                      std::string& aText) = 0;
  virtual bool EJReportNonFiscalReceipts(zqEJReportDestination aDestination, std::int32_t aStart,
                                         std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                                         std::string& aText) = 0;
  virtual bool EJReportCreditNotes(zqEJReportDestination aDestination, std::int32_t aStart,
                                   std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                                   std::string& aText) = 0;
  virtual bool EJReportInvoices(zqEJReportDestination aDestination, std::int32_t aStart,
                                std::int32_t aEnd, DateTime aStartDate, DateTime aEndDate,
                                std::string& aText) = 0;
  virtual bool GetEJFiles(zqEJFilesRequestType aType, DateTime aStartDate, DateTime aEndDate,
                          const std::string& aOutputDir, std::int32_t& aFileCount) = 0;
  virtual bool IsConnected() = 0;
  virtual bool ReadLotteryReceiptStatus(kReceiptReference& aReference) = 0;
  virtual bool GetReceiptText(kReceiptReference& aReference, std::string& aText) = 0;
  // Driver set-up after a successful open.
  virtual void Init() = 0;
  // Called when a receipt's print ends, whether it completed, failed or raised: whatever the
  // receipt still holds (a reserved number, say) is given back. Must not raise.
  virtual void AbandonFiscalReceipt() {}

  std::int32_t fHandle = 0;
  std::unique_ptr<kIOHandler> fIOHandler;
  std::string fXmlString;
  std::string fFiscalMode;
  std::string fSerialNumber;
  kVatTable fVatTable;
  kDeptTable fDeptTable;
  kEconomicActivityTable fEATable;
  zqFiscalPrinterCapabilities fCapabilities;
  std::int32_t fDefaultLineLength = 0;
  std::int32_t fLineLength = 0;
  std::int32_t fDisplayLineCount = 0;
  std::int32_t fDisplayLineLength = 0;
  zqFiscalCounters fCounters;
  zqLotteryReceiptStatus fLotteryReceiptStatus;
  std::vector<zqFiscalPrinterPrintSection> fPrintSequence;
  std::int32_t fEJFilesCount = 0;
  // Always present; used when fActive.
  std::unique_ptr<kFiscalProcessorCaller> fProcessor;
  bool fRTServerActive = false;
  // Present when fRTServerActive.
  std::unique_ptr<kRTServer_Epson> fRTServer;
  // Copies of the answers of the last signing and of the last RT-server report.
  kRTServerReceiptInfo fRTServerReceiptInfo;
  kRTServerTillReportInfo fRTServerTillReportInfo;
  // The regional settings the device formats numbers with.
  platform::RegionalSettings fRegional;
  // Calls on one device run one at a time.
  std::mutex fCallMutex;

 protected:
  // The device is ready when it is connected or reconnects.
  bool IsReady() { return IsConnected() || Reconnect(); }
  void AddPrintSection(zqFiscalPrinterPrintSection aSection);
  void ClearPrintSequence() { fPrintSequence.clear(); }
  // Prints the receipt lines, payments and trailer in the order of fPrintSequence; a refused
  // payment raises "Error while processing Payments".
  bool PrintReceiptBody(kReceipt& aReceipt);

 public:
  // The text padded with blanks on the right to aWidth characters, then cut to aWidth.
  static std::string FitText(std::string_view aText, std::int32_t aWidth);
  // The same appended to aOut (nothing when aWidth is not positive).
  static void AppendFitted(std::string& aOut, std::string_view aText, std::int32_t aWidth);

 private:
  // Banner "-----... aName" in the log, Error True and the log file name in the result.
  template <typename Result>
  void Prologue(const char* aName, Result& aResult) {
    fIOHandler->Debug(let_info, std::string(60, '-') + " " + aName);
    aResult.Error = true;
    aResult.LogFileName = fIOHandler->GetLogFileName();
  }
  // Error and ErrorText from the transport's error state.
  template <typename Result>
  void Epilogue(Result& aResult) {
    aResult.Error = fIOHandler->ErrorFound();
    aResult.ErrorText = aResult.Error ? fIOHandler->ErrorMessage() : std::string();
  }
  // Calls AbandonFiscalReceipt when the print of a receipt is left, however it is left.
  class ReceiptScope {
   public:
    explicit ReceiptScope(kFiscalPrinterDevice& aDevice) : fDevice(aDevice) {}
    ~ReceiptScope() { fDevice.AbandonFiscalReceipt(); }
    ReceiptScope(const ReceiptScope&) = delete;
    ReceiptScope& operator=(const ReceiptScope&) = delete;

   private:
    kFiscalPrinterDevice& fDevice;
  };
  bool PrintReceiptLine(kReceipt& aReceipt, kReceiptLine& aLine);
  // The RTServerHost, RTServerPort (0 when not a number), RTServerUser, RTServerPassword and
  // RTServerTillSerial parameters of a request.
  struct RTServerLogin {
    std::string host;
    std::int32_t port = 0;
    std::string user;
    std::string password;
    std::string tillSerial;
  };
  static RTServerLogin ReadRTServerLogin(const kReceiptPrinterHandler& aHandler);
  // Opens the RT-server till with the login of the request's parameters, or of OPEN when the
  // request has none of them.
  bool OpenRTServerTill(kReceiptPrinterHandler& aHandler);
  // Writes the RT-server library's status and error text of a failed call to the log.
  void LogRTServerFailure(const char* aCall);
  // A receipt without a total gets its calculated amount.
  static void FillMissingTotal(kReceipt& aReceipt);
  // Prints the report of the last RT-server X ("X") or Z ("Z") report into fCounters.Text.
  bool PrintRTServerReport(const std::string& aType);
  // Whether a request has a Receipt element (as its document element or a child of it).
  static bool RequestCarriesReceipt(const std::string& aXml);
  // Parses the kept request again as the receipt, after the processor rewrote it.
  void ReadRewrittenReceipt(kReceiptPrinterHandler& aHandler);

  // The RT-server login of OPEN.
  RTServerLogin fRTServerLogin;
};

// A driver class: its virtual constructor, which reads the request's parameters.
struct kFiscalPrinterClass {
  std::function<std::unique_ptr<kFiscalPrinterDevice>(kReceiptPrinterHandler&)> Create;
};

}  // namespace zqrp
