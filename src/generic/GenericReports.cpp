// The driver's own X and Z reports, printed from the totals store of the till.
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "generic/GenericDriver.h"
#include "layout/Pictures.h"
#include "receipt/NFReceipt.h"

namespace zqrp {

namespace {

constexpr std::size_t kLabelWidth = 25;
constexpr std::size_t kAmountWidth = 7;
constexpr std::size_t kCountWidth = 27;
constexpr std::size_t kRuleWidth = 32;

std::string PadRight(std::string aText, std::size_t aWidth) {
  if (aText.size() < aWidth) aText.append(aWidth - aText.size(), ' ');
  return aText;
}

std::string PadLeft(std::string aText, std::size_t aWidth) {
  if (aText.size() < aWidth) aText.insert(0, aWidth - aText.size(), ' ');
  return aText;
}

// At least four digits, zero-padded.
std::string FourDigits(std::int32_t aNumber) {
  std::string text;
  AppendZeroPadded(text, aNumber, 4);
  return text;
}

// The lines of a report document, kept with the text they add up to.
class ReportBuilder {
 public:
  ReportBuilder(kNFReceipt& aDocument, std::string& aText) : fDocument(aDocument), fText(aText) {}

  void Line(const std::string& aText, bool aBold = false) {
    auto line = std::make_unique<kReceiptMessageTextLine>(&fDocument);
    line->SetValue(aText);
    line->Section = rs_body;
    line->Alignment = la_none;
    line->Size = 0;
    if (aBold) line->Effects.Include(le_bold);
    fDocument.Lines.push_back(std::move(line));
    fText.append(aText).append("\r\n");
  }

  void Rule() {
    Line(std::string(kRuleWidth, '-'));
    Line("");
  }

 private:
  kNFReceipt& fDocument;
  std::string& fText;
};

}  // namespace

bool kFiscalPrinter_GENERIC::PrintXReport(kXReport& aReport) {
  return PrintCounterReport("X", aReport.StoreCode, aReport.TillCode);
}

bool kFiscalPrinter_GENERIC::PrintZReport(kZReport& aReport) {
  if (aReport.PrintText) return PrintTextDocument(aReport.Text, aReport.Layout);
  if (!PrintCounterReport("Z", aReport.StoreCode, aReport.TillCode)) return false;

  {
    const auto totals = fPOSSequence->GetTotals(aReport.StoreCode, aReport.TillCode, "");
    const kPOSTotalElements& day = totals->fDailyTotal;
    const kPOSTotalElements& grand = totals->fGrandTotal;
    fCounters.GrandTotalAmount = grand.fSales.fAmount + day.fSales.fAmount;
    fCounters.GrandTotalRefundsAmount = grand.fRefunds.fAmount + day.fRefunds.fAmount;
    fCounters.GrandTotalVoidsAmount = grand.fVoids.fAmount + day.fVoids.fAmount;
    fCounters.DayTotalAmount = day.fSales.fAmount;
    fCounters.DayDiscountsAmount = 0;
    fCounters.DayReturnsAmount = 0;
    fCounters.DayRefundsAmount = day.fRefunds.fAmount;
    fCounters.DayVoidsAmount = day.fVoids.fAmount;
    fCounters.DayReceiptsNumber = day.fSales.fCount;
    fCounters.DayRefundsNumber = day.fRefunds.fCount;
    fCounters.ZReportNumber = totals->fZReportNumber + 1;
    fCounters.ZReportDateTime = DateTime::Now();
  }
  // A day left open must not look closed: its receipts would be counted again by the next one.
  if (!fPOSSequence->DayClose(aReport.StoreCode, aReport.TillCode)) {
    throw Exception("The Z report was printed, but the day of store [" + aReport.StoreCode +
                    "] till [" + aReport.TillCode +
                    "] could not be closed: " + fPOSSequence->TotalsError());
  }
  return true;
}

bool kFiscalPrinter_GENERIC::PrintCounterReport(const std::string& aLetter,
                                                const std::string& aStore,
                                                const std::string& aTill) {
  fCounters.Text.clear();
  if (fNumberingSequence.Empty() && !fLocalXZReport) return false;
  if (aStore.empty() || aTill.empty()) return false;

  // The till's sequence, so that a receipt a stopped till left pending is added first.
  if (!fNumberingSequence.Empty()) fPOSSequence->Init(fNumberingSequence, aStore, aTill);
  const auto totals = fPOSSequence->GetTotals(aStore, aTill, "");
  LogAddedPendingTotals();
  const kPOSTotalElements& day = totals->fDailyTotal;

  kNFReceipt document;
  ReportBuilder report(document, fCounters.Text);
  const auto amount = [&](const std::string& aLabel, Currency aValue) {
    report.Line(PadRight(aLabel, kLabelWidth) +
                PadLeft(FormatDecimal(aValue, 2, fRegional, false), kAmountWidth));
  };
  const auto count = [&](std::int32_t aCount) {
    report.Line("Count" + PadLeft(std::to_string(aCount), kCountWidth));
  };
  const auto bucket = [&](const std::string& aTitle, const kPOSTotalElement& aElement) {
    report.Line(aTitle, true);
    amount("Amount", aElement.fAmount);
    amount("Tax Amount", aElement.fTaxAmount);
    amount("Tip Amount", aElement.fTipAmount);
    count(aElement.fCount);
    report.Rule();
  };

  report.Line(aLetter + " REPORT", true);
  if (aLetter == "Z") {
    report.Line("");
    report.Line("Report #: " + FourDigits(totals->fZReportNumber + 1), true);
  }
  report.Line("");
  report.Line("Printed on " + layout::FormatDateTimePicture(DateTime::Now(), "c", fRegional));
  report.Line("");
  report.Line("Store: " + aStore);
  report.Line("Till:  " + aTill);
  report.Rule();
  bucket("SALES", day.fSales);
  bucket("REFUNDS", day.fRefunds);
  bucket("VOIDS", day.fVoids);
  kPOSTotalElement net;
  net.fAmount = day.fSales.fAmount - day.fRefunds.fAmount - day.fVoids.fAmount;
  net.fTaxAmount = day.fSales.fTaxAmount - day.fRefunds.fTaxAmount - day.fVoids.fTaxAmount;
  net.fTipAmount = day.fSales.fTipAmount - day.fRefunds.fTipAmount - day.fVoids.fTipAmount;
  net.fCount = day.fSales.fCount + day.fRefunds.fCount + day.fVoids.fCount;
  bucket("TOTALS", net);

  // No layout, codes or header: the built-in layout frames the lines.
  BeginNonFiscal(document);
  for (const auto& line : document.Lines) {
    PrintNonFiscalText(nullptr, static_cast<kReceiptMessageTextLine&>(*line));
  }
  EndNonFiscal(document);
  return true;
}

bool kFiscalPrinter_GENERIC::PrintTextDocument(const std::vector<std::string>& aLines,
                                               const std::string& aLayout) {
  kNFReceipt document;
  document.Layout = aLayout;
  for (const std::string& text : aLines) {
    auto line = std::make_unique<kReceiptMessageTextLine>(&document);
    line->SetValue(text);
    line->Section = rs_body;
    line->Alignment = la_left;
    document.Lines.push_back(std::move(line));
  }

  bool ok = BeginNonFiscal(document);
  for (const auto& line : document.Lines) {
    if (!ok) break;
    ok = PrintNonFiscalText(nullptr, static_cast<kReceiptMessageTextLine&>(*line));
  }
  if (ok) ok = EndNonFiscal(document);
  return ok;
}

}  // namespace zqrp
