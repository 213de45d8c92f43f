/*
 * Binds a fiscal-processor library at run time and wraps its entry points. Strings go in and out
 * through kOwnedBstr, a zero status counts as success, and the library's error text lands in
 * fErrorMessage. Init must run first: until then every entry point is null, and each wrapper takes
 * its no-entry-point path. Report and status answers are parsed from the returned XML into the
 * callers' out parameters. PrintReport sends report text to a kFiscalPrinterDevice as a non-fiscal
 * document.
 */
#include "device/FiscalProcessorCaller.h"

// The entry points' types only: the library makes its strings with base/Bstr.h.
#define ZQRP_PLUGIN_TYPES_ONLY
#include "ZQRP_PLUGINS.h"
#include "base/Bstr.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "device/FiscalPrinterDevice.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Calls an entry point of the form (in, out, error) and returns its result and texts.
struct CallResult {
  std::int16_t status = 0;
  std::string output;
  std::string error;
};

// Builds the input string from aInXml, lets the entry point fill the output and error strings, and
// copies both back to std::string. The status is passed through unchanged, and callers treat only
// 0 as success.
template <typename EntryPoint>
CallResult CallInOut(EntryPoint aEntryPoint, const std::string& aInXml) {
  const kOwnedBstr in(aInXml);
  kOwnedBstr out, error;
  const std::int16_t status = aEntryPoint(in.get(), out.out(), error.out());
  return {status, out.Text(), error.Text()};
}

}  // namespace

// Holds one slot per exported name looked up in Init, all null until then. The X and Z slots share
// a type, which lets ProcessXZReport take either one.
struct kFiscalProcessorCaller::EntryPoints {
  zqFP_OpenProcessor open = nullptr;
  zqFP_ProcessReceipt processReceipt = nullptr;
  zqFP_ProcessXZReport processZReport = nullptr;
  zqFP_ProcessXZReport processXReport = nullptr;
  zqFP_ProcessGetStatus processGetStatus = nullptr;
  zqFP_ProcessReprintReceipt processReprintReceipt = nullptr;
};

kFiscalProcessorCaller::kFiscalProcessorCaller() : fEntryPoints(std::make_unique<EntryPoints>()) {}

// The library stays loaded for the life of the process.
kFiscalProcessorCaller::~kFiscalProcessorCaller() {
  fLibrary.Detach();
}

// A failed load throws before any slot is set. Each slot takes whatever Symbol returns for its
// name, and the wrappers treat a null slot as an absent entry point.
void kFiscalProcessorCaller::Init() {
  const std::string path = platform::LibraryPathFor(fName);
  if (!fLibrary.Load(path)) {
    throw Exception("Unable to load library " + path + ". Error code: [" + fLibrary.Error() + "]");
  }
  EntryPoints& e = *fEntryPoints;
  e.open = reinterpret_cast<zqFP_OpenProcessor>(fLibrary.Symbol("OPEN"));
  e.processReceipt = reinterpret_cast<zqFP_ProcessReceipt>(fLibrary.Symbol("PROCESSRECEIPT"));
  e.processZReport = reinterpret_cast<zqFP_ProcessXZReport>(fLibrary.Symbol("PROCESSZREPORT"));
  e.processXReport = reinterpret_cast<zqFP_ProcessXZReport>(fLibrary.Symbol("PROCESSXREPORT"));
  e.processGetStatus = reinterpret_cast<zqFP_ProcessGetStatus>(fLibrary.Symbol("PROCESSGETSTATUS"));
  e.processReprintReceipt =
      reinterpret_cast<zqFP_ProcessReprintReceipt>(fLibrary.Symbol("PROCESSREPRINTRECEIPT"));
}

bool kFiscalProcessorCaller::OpenProcessor(const std::string& aXml) {
  // Without OPEN the call counts as success, and fProcessorHandle keeps its value.
  if (!fEntryPoints->open) return true;
  const kOwnedBstr in(aXml);
  kOwnedBstr error;
  std::int32_t handle = 0;
  const std::int16_t status = fEntryPoints->open(in.get(), &handle, error.out());
  // The handle and error text are stored whatever the status, so a failed OPEN also overwrites
  // fProcessorHandle, with 0 if the library never writes it.
  fProcessorHandle = handle;
  fErrorMessage = error.Text();
  return status == 0;
}

bool kFiscalProcessorCaller::ProcessReceipt(const std::string& aInXml, std::string& aOutXml) {
  if (!fEntryPoints->processReceipt) return true;
  const CallResult result = CallInOut(fEntryPoints->processReceipt, aInXml);
  // fErrorMessage is replaced on every call, so a successful call leaves the library's error text,
  // possibly empty, rather than an older message.
  fErrorMessage = result.error;
  aOutXml = result.output;
  return result.status == 0;
}

bool kFiscalProcessorCaller::ProcessReprintReceipt(const std::string& aInXml,
                                                   std::string& aOutXml) {
  if (!fEntryPoints->processReprintReceipt) return true;
  const CallResult result = CallInOut(fEntryPoints->processReprintReceipt, aInXml);
  fErrorMessage = result.error;
  aOutXml = result.output;
  return result.status == 0;
}

bool kFiscalProcessorCaller::ProcessXZReport(void* aEntryPoint, const std::string& aInXml,
                                             zqFiscalCounters& aCounters) {
  // Here a missing entry point is a failure, unlike in the receipt calls, and fErrorMessage is
  // left as it was.
  if (!aEntryPoint) return false;
  const CallResult result = CallInOut(reinterpret_cast<zqFP_ProcessXZReport>(aEntryPoint), aInXml);
  // Only a failing status writes fErrorMessage, and the counters are then left untouched.
  if (result.status != 0) {
    fErrorMessage = result.error;
    return false;
  }
  // Every counter is read from a child of the answer's root element. The report number and date
  // come from ReportNumber and ReportDateTime, not from names matching the fields.
  const auto document = ParseXmlDocument(result.output);
  const kXmlLookup root = kXmlLookup::Indexed(document->document_element());
  using U = krptUtil;
  aCounters.GrandTotalAmount = U::GetNodeValueAsCurrency(root, "GrandTotalAmount");
  aCounters.GrandTotalRefundsAmount = U::GetNodeValueAsCurrency(root, "GrandTotalRefundsAmount");
  aCounters.GrandTotalVoidsAmount = U::GetNodeValueAsCurrency(root, "GrandTotalVoidsAmount");
  aCounters.DayTotalAmount = U::GetNodeValueAsCurrency(root, "DayTotalAmount");
  aCounters.DayDiscountsAmount = U::GetNodeValueAsCurrency(root, "DayDiscountsAmount");
  aCounters.DayReturnsAmount = U::GetNodeValueAsCurrency(root, "DayReturnsAmount");
  aCounters.DayRefundsAmount = U::GetNodeValueAsCurrency(root, "DayRefundsAmount");
  aCounters.DayVoidsAmount = U::GetNodeValueAsCurrency(root, "DayVoidsAmount");
  aCounters.DayReceiptsNumber = U::GetNodeValueAsInteger(root, "DayReceiptsNumber");
  aCounters.DayRefundsNumber = U::GetNodeValueAsInteger(root, "DayRefundsNumber");
  aCounters.ZReportNumber = U::GetNodeValueAsInteger(root, "ReportNumber");
  aCounters.ZReportDateTime = U::GetNodeValueAsDateTime(root, "ReportDateTime");
  aCounters.Text = U::GetNodeValueAsString(root, "Text");
  return true;
}

bool kFiscalProcessorCaller::ProcessXReport(const std::string& aInXml,
                                            zqFiscalCounters& aCounters) {
  // X and Z reports differ only in the entry point handed to ProcessXZReport.
  return ProcessXZReport(reinterpret_cast<void*>(fEntryPoints->processXReport), aInXml, aCounters);
}

bool kFiscalProcessorCaller::ProcessZReport(const std::string& aInXml,
                                            zqFiscalCounters& aCounters) {
  return ProcessXZReport(reinterpret_cast<void*>(fEntryPoints->processZReport), aInXml, aCounters);
}

bool kFiscalProcessorCaller::ProcessGetStatus(const std::string& aInXml, bool& aDayOpened,
                                              DateTime& aDateTime, bool& aTrainingMode,
                                              std::string& aFirmwareVersion,
                                              std::string& aSerialNumber,
                                              std::string& aFiscalMode) {
  // Uses the same failure rules as ProcessXZReport. On success all six out parameters are
  // overwritten, with false passed as the default for DayOpened and TrainingMode.
  if (!fEntryPoints->processGetStatus) return false;
  const CallResult result = CallInOut(fEntryPoints->processGetStatus, aInXml);
  if (result.status != 0) {
    fErrorMessage = result.error;
    return false;
  }
  const auto document = ParseXmlDocument(result.output);
  const pugi::xml_node root = document->document_element();
  aDayOpened = krptUtil::GetNodeValueAsBoolean(root, "DayOpened", false);
  aDateTime = krptUtil::GetNodeValueAsDateTime(root, "DateTime");
  aTrainingMode = krptUtil::GetNodeValueAsBoolean(root, "TrainingMode", false);
  aFirmwareVersion = krptUtil::GetNodeValueAsString(root, "FirmwareVersion");
  aSerialNumber = krptUtil::GetNodeValueAsString(root, "SerialNumber");
  aFiscalMode = krptUtil::GetNodeValueAsString(root, "FiscalMode");
  return true;
}

bool kFiscalProcessorCaller::PrintReport(const std::string& aText, const std::string& aLayout,
                                         kFiscalPrinterDevice& aPrinter) {
  kNFReceipt report;
  // An empty aLayout selects "DocumentLayout" and marks it as the default layout; any other name
  // is used as given.
  report.Layout = aLayout.empty() ? "DocumentLayout" : aLayout;
  report.DefaultLayout = aLayout.empty();
  aPrinter.BeginNonFiscal(report);
  bool first = true;
  // Each line goes to the printer as soon as it is built, between BeginNonFiscal and EndNonFiscal.
  // Only the first line gets the heading style.
  for (const std::string& text : SplitLines(aText)) {
    kReceiptMessageTextLine line(&report);
    line.SetValue(text);
    line.Section = rs_body;
    line.Size = first ? 2 : 1;
    line.Alignment = first ? la_center : la_left;
    if (first) line.Effects.Include(le_bold);
    first = false;
    aPrinter.PrintNonFiscalText(nullptr, line);
  }
  aPrinter.EndNonFiscal(report);
  // The result is always true.
  return true;
}

}  // namespace zqrp
