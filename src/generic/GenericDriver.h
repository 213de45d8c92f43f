#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "counters/POSSequence.h"
#include "device/FiscalPrinterDevice.h"
#include "generic/ReceiptSendMailThread.h"
#include "layout/DocumentLayout.h"
#include "layout/Substitute.h"
#include "layout/TemplateEvaluator.h"
#include "printdrivers/PrintDriver.h"
#include "printdrivers/PrintDriverText.h"

namespace zqrp {

inline constexpr const char* kGenericDriverName = "ZQRP_GENERIC_10";

enum zqGeneric_Protocol { pr_ePOS, pr_ESCPOS, pr_Image, pr_Toshiba4610, pr_Text };

// A row of the payment breakdown of the commercial document: the total paid with one kind of
// payment, by its description.
struct kSRTPayment {
  std::string fDescription;
  Currency fAmount = 0;
};

// The driver of an ordinary receipt printer: every document is printed through the formats of
// a document layout, drawn on the print driver of the configured protocol and sent through the
// device's connection. A plain-text copy of every document is kept for the receipt text.
class kFiscalPrinter_GENERIC : public kFiscalPrinterDevice, private kTemplateHost {
 public:
  explicit kFiscalPrinter_GENERIC(kReceiptPrinterHandler& aHandler);
  ~kFiscalPrinter_GENERIC() override;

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
  void AbandonFiscalReceipt() override;

  // The driver-kept report ("X" or "Z") of the daily totals of a till: printed as a non-fiscal
  // document and written to fCounters.Text. False, printing nothing, when the driver keeps no
  // totals or a code is empty; an unreadable totals file raises.
  bool PrintCounterReport(const std::string& aLetter, const std::string& aStore,
                          const std::string& aTill);
  // Prints ready text lines as a non-fiscal document; aLayout empty = the built-in layout.
  bool PrintTextDocument(const std::vector<std::string>& aLines, const std::string& aLayout = {});

  // Prints the format "aName.aVariant", or else "aName"; a missing format is logged only.
  void PrintFormat(std::string_view aName, std::string_view aVariant = {});
  // Sets a template variable; an empty value removes it.
  void SetVar(std::string_view aName, std::string_view aValue);
  void SetVar(layout::VariableList::Handle aName, std::string_view aValue) {
    fVars.Set(aName, aValue);
  }
  std::string_view GetVar(std::string_view aName) const { return fVars.Get(aName); }
  // Sends the print driver's output through the connection; true when it was written.
  bool SendDocument();
  // The printer's answer to an ePOS-Print request: true when it printed; else the error is
  // recorded on the transport (-2 with the printer's decoded code, -1 when the answer is not XML).
  bool CheckEPOSResponse(const std::string& aXml);
  // Loads the layout and begins a new document on the print drivers.
  void BeginPrintDocument(std::string_view aLayoutName);
  // The layout's line length when it gives one above 0, else the LineLength parameter.
  void UpdateLineLength();
  static std::string ProtocolToText(zqGeneric_Protocol aProtocol);

  // Line descriptions of the driver-built documents: the description, the VAT label and the
  // amount in columns (commercial document; the description alone without an RT server), or
  // the description and the amount (default sales document).
  std::string FormatCommercialLine(std::string_view aDescription, std::string_view aTaxCode,
                                   Currency aAmount);
  std::string FormatDefaultLine(std::string_view aDescription, Currency aAmount) const;
  // The same composed in aLine (its room is reused; aDescription must not view it).
  void FormatDefaultLine(std::string_view aDescription, Currency aAmount, std::string& aLine) const;
  // An amount with grouping and two decimals in the regional form.
  std::string AmountText(Currency aAmount) const;
  // The label of an amount padded or cut so that the line, amount included, fills the line.
  std::string LabelAndAmount(std::string_view aLabel, Currency aAmount) const;
  // The fixed header and trailer lines of the commercial and of the default sales document,
  // added to the receipt's message lists.
  void AddCommercialHeader(kReceipt& aReceipt);
  void AddCommercialTrailer(kReceipt& aReceipt);
  void AddDefaultHeader(kReceipt& aReceipt);
  void AddDefaultTrailer(kReceipt& aReceipt);
  // A text line of the receipt appended to aList (aPosition -1) or inserted at aPosition.
  static void AddMessageLine(kReceipt& aReceipt, kReceiptMessageLines& aList,
                             std::int32_t aPosition, zqReceiptMessageLineEffectSet aEffects,
                             std::int32_t aSize, zqReceiptMessageLineAlignment aAlignment,
                             std::string aText);
  // The VAT legend of the current receipt: label=legend text.
  const std::vector<std::string>& VATList() const { return fVATList; }

  zqGeneric_Protocol Protocol() const { return fProtocol; }
  const std::string& Dialect() const { return fDialect; }
  kPrintDriver& MainDriver() { return *fPrintDriver; }
  // The driver that holds the document's plain text.
  const kPrintDriver& TextCopy() const;
  bool NoFiscalOpen() const { return fNoFiscalOpen; }
  bool LocalXZReport() const { return fLocalXZReport; }
  // Keeps the till's totals in aFolder instead of the home folder's: a preview's own store, so
  // that a report drawn there reads and closes no real till's day.
  void UseTotalsFolder(const std::filesystem::path& aFolder);
  zqPOSCounterRules NumberingSequence() const { return fNumberingSequence; }
  const kReceiptSendMailThread& MailThread() const { return *fMailThread; }

 private:
  // kTemplateHost.
  const kDocumentLayoutContent& Layout() const override { return *fLayout.Content(); }
  std::shared_ptr<const kDocumentLayoutContent> SharedLayout() const override {
    return fLayout.Content();
  }
  const layout::VariableList& Variables() const override { return fVars; }
  kPrintDriver& PrintDriver() override { return *fPrintDriver; }
  kPrintDriver* TextDriver() override;
  std::string ProtocolName() const override { return ProtocolToText(fProtocol); }
  std::string DeviceModel() const override { return fDeviceModel; }
  int DefaultLineLength() const override { return fDefaultLineLength; }
  const platform::RegionalSettings& Regional() const override { return fRegional; }
  void LogInfo(std::string_view aTag, std::string_view aText) override;

  // Prints a block of message lines with its opening and closing formats; image lines only
  // with aWithImages.
  void PrintMessageBlock(const kReceiptMessageLines& aLines, std::string_view aHeadFormat,
                         std::string_view aFootFormat, bool aWithImages = true);

  // Fiscal receipts. The driver-built documents keep the last columns of a line for the amount
  // (and, on the commercial document, a blank and the VAT label).
  static constexpr std::int32_t kDefaultColumns = 10;
  static constexpr std::int32_t kCommercialColumns = 17;
  enum class ReceiptMode { kLayout, kDefault, kCommercial };
  ReceiptMode Mode() const;
  // Receives the receipt's number and date-time from the numbering sequence.
  void AllocateReceiptNumber(kReceipt& aReceipt);
  void SetReceiptVariables(const kReceipt& aReceipt);
  // The header texts in front of the leader lines: the first large and bold, all centred.
  void AddHeaderLines(kReceipt& aReceipt);
  // Layout mode: the tax and payment blocks.
  void PrintTaxesAndPayments(const kReceipt& aReceipt);
  // The trailer the driver composes, then the request's own trailer messages behind it.
  void AddDriverTrailer(kReceipt& aReceipt);
  // Prints the format Line in aVariant with the style's effects, alignment and size.
  bool PrintLine(std::string_view aVariant);
  // The description of a priced line by mode (aTaxCode is used by the commercial document).
  std::string PricedDescription(const std::string& aDescription, std::string_view aTaxCode,
                                Currency aAmount, bool aAmountColumn = true);
  // An amount whose text is already made (its text empty when there is none).
  struct KnownAmount {
    Currency amount;
    std::string_view text;
  };
  // The variables of a line's amounts before subtotal discounts; aKnown is used for an amount
  // it gives.
  void SetSubtotalDiscountVariables(const kReceiptLine& aLine, bool aWithNetAmount,
                                    KnownAmount aKnown = {});
  // Sets aName to the text of aAmount and aOpposite to that of its opposite.
  void SetAmountAndOpposite(layout::VariableList::Handle aName,
                            layout::VariableList::Handle aOpposite, Currency aAmount,
                            KnownAmount aKnown = {});
  // Sales, returns, vouchers and gift cards given free of charge are followed by a discount
  // of their amount.
  bool PrintFreeOfCharge(kReceipt& aReceipt, Currency aAmount);
  // Sales and returns of products: their variables and the format Line in aVariant.
  bool PrintProduct(kReceipt& aReceipt, kReceiptLineProductSale& aLine, std::string_view aVariant,
                    std::string_view aDescription, Currency aAmount);
  bool PrintPricedItem(kReceipt& aReceipt, kReceiptLinePricedItem& aLine, std::string_view aVariant,
                       Currency aPrice, bool aSale);
  // How a discount or markup line is shown: a discount negative (and positive as -Amount);
  // on the subtotal without a tax code; with or without the default document's amount column.
  struct Adjustment {
    bool discount = false;
    bool onSubtotal = false;
    bool amountColumn = true;
  };
  template <typename Line>
  bool PrintAdjustment(std::string_view aVariant, const Line& aLine, Adjustment aKind);
  // Numbering and totals once the receipt is printed (aPrinted) or not.
  void CompleteNumbering(const kReceipt& aReceipt, bool aPrinted);
  // Logs the receipt a stopped till left pending whose totals the sequence just added, if any.
  void LogAddedPendingTotals();
  // The e-mail copy of the receipt.
  void QueueMailReceipt(const kReceipt& aReceipt);

  std::unique_ptr<kReceiptSendMailThread> fMailThread;
  std::unique_ptr<kPOSSequence> fPOSSequence;
  zqPOSCounterRules fNumberingSequence;
  bool fLocalXZReport = false;
  std::string fReceiptServerURL;
  std::string fDeviceModel;
  zqGeneric_Protocol fProtocol = pr_Text;
  std::string fDialect;
  std::unique_ptr<kPrintDriver> fPrintDriver;
  std::unique_ptr<kPrintDriverText> fPrintDriverText;
  bool fDefaultFormat = false;
  kDocumentLayout fLayout;
  kTemplateEvaluator fEvaluator;
  layout::VariableList fVars;
  // The variables every item line and message line sets, found once.
  struct LineVariables {
    explicit LineVariables(const layout::VariableList& aVars);
    layout::VariableList::Handle Code, Description, Quantity, UOM, Price, Amount, Department,
        TaxCode, FreeOfCharge, Total, TotalNegated, Percentage, PercentageNegated, NetAmount, Value,
        Size, Alignment, Effects, Line;
  };
  const LineVariables fLineVars{fVars};
  std::vector<layout::VariableList::Handle> fReceiptVariables;  // in the order they are set
  bool fNoFiscalOpen = false;
  // A reprint is under way: a copy of a receipt already numbered and counted, which takes no
  // number, adds nothing to the totals and does not become the last receipt.
  bool fReprinting = false;
  DateTime fLastReceiptDateTime;
  std::int32_t fLastReceiptNumber = 0;
  std::int32_t fLastReceiptEJNumber = 0;
  std::int32_t fLastReceiptEJClosingNumber = 0;
  std::string fLastTaxCode;
  // The default sales document's line of a sold product, composed here line after line.
  std::string fProductLine;
  std::vector<std::string> fVATList;
  std::vector<kSRTPayment> fSRTPayments;
  Currency fAmountElectronicPayment = 0, fAmountPaid = 0, fAmountNotPaid = 0,
           fAmountMealVoucher = 0, fAmountCashPayment = 0, fAmountPaymentDiscount = 0,
           fAmountChange = 0;
};

}  // namespace zqrp
