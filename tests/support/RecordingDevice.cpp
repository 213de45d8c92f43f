#include "RecordingDevice.h"

#include <fstream>

#include "api/Registry.h"
#include "base/Exception.h"

namespace zqrp::test {

namespace {

bool Listed(const std::string& aList, const std::string& aName) {
  std::size_t start = 0;
  while (start <= aList.size()) {
    auto end = aList.find(',', start);
    if (end == std::string::npos) end = aList.size();
    if (aList.compare(start, end - start, aName) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

RecordingDevice::RecordingDevice(kReceiptPrinterHandler& aHandler)
    : kFiscalPrinterDevice(aHandler),
      fTraceFile(aHandler.GetParameter("TraceFile")),
      fRefuse(aHandler.GetParameter("Refuse")),
      fIOError(aHandler.GetParameter("IOError")),
      fThrow(aHandler.GetParameter("Throw")),
      fClock(DateTime::FromParts({2025, 3, 7, 10, 15, 0, 0})) {
  fLineLength = 40;
}

bool RecordingDevice::Call(const std::string& aName, const std::string& aDetail) {
  const std::string entry = aDetail.empty() ? aName : aName + ":" + aDetail;
  fCalls.push_back(entry);
  if (!fTraceFile.empty())
    std::ofstream(fTraceFile, std::ios::app | std::ios::binary) << entry << "\n";
  if (Listed(fThrow, aName)) throw Exception(aName + " raised");
  if (Listed(fIOError, aName)) fIOHandler->SetCustomError(999, aName + " failed");
  if (fIOHandler->Connected()) fIOHandler->Write(entry + "\n");
  return !Listed(fRefuse, aName);
}

bool RecordingDevice::BeginNonFiscal(kNFReceipt&) {
  return Call("BeginNonFiscal");
}
bool RecordingDevice::PrintNonFiscalText(kReceipt*, kReceiptMessageTextLine& l) {
  return Call("PrintNonFiscalText", l.Value());
}
bool RecordingDevice::PrintNonFiscalBarcode(kReceipt*, kReceiptMessageBarcodeLine& l) {
  return Call("PrintNonFiscalBarcode", l.Value());
}
bool RecordingDevice::PrintNonFiscalImage(kReceipt*, kReceiptMessageImageLine& l) {
  return Call("PrintNonFiscalImage", l.Value());
}
bool RecordingDevice::EndNonFiscal(kNFReceipt&) {
  return Call("EndNonFiscal");
}
bool RecordingDevice::BeginFiscalReceipt(kReceipt& r) {
  return Call("BeginFiscalReceipt", CurrencyToText(r.TotalAmount));
}
bool RecordingDevice::EndFiscalReceipt(kReceipt&) {
  ++fDocumentNumber;
  return Call("EndFiscalReceipt");
}
bool RecordingDevice::PrintProductSale(kReceipt&, kReceiptLineProductSale& l) {
  return Call("PrintProductSale", l.GetDescription() + " " + CurrencyToText(l.Quantity) + " " +
                                      CurrencyToText(l.Amount));
}
bool RecordingDevice::PrintProductReturn(kReceipt&, kReceiptLineProductReturn& l) {
  return Call("PrintProductReturn", l.GetDescription());
}
bool RecordingDevice::PrintVoucherSale(kReceipt&, kReceiptLineVoucherSale& l) {
  return Call("PrintVoucherSale", l.GetDescription());
}
bool RecordingDevice::PrintVoucherRedeem(kReceipt&, kReceiptLineVoucherRedeem& l) {
  return Call("PrintVoucherRedeem", l.GetDescription());
}
bool RecordingDevice::PrintGiftCardSale(kReceipt&, kReceiptLineGiftCardSale& l) {
  return Call("PrintGiftCardSale", l.GetDescription());
}
bool RecordingDevice::PrintGiftCardRedeem(kReceipt&, kReceiptLineGiftCardRedeem& l) {
  return Call("PrintGiftCardRedeem", l.GetDescription());
}
bool RecordingDevice::PrintCollectAmount(kReceipt&, kReceiptLineCollectAmount& l) {
  return Call("PrintCollectAmount", l.GetDescription());
}
bool RecordingDevice::PrintTextLine(kReceipt&, kReceiptLineText& l) {
  return Call("PrintTextLine", l.GetDescription());
}
bool RecordingDevice::PrintSubtotal(kReceipt&, kReceiptLineSubtotal&) {
  return Call("PrintSubtotal");
}
bool RecordingDevice::PrintDiscountAmount(kReceipt&, kReceiptLineDiscountAmount&) {
  return Call("PrintDiscountAmount");
}
bool RecordingDevice::PrintDiscountPercentage(kReceipt&, kReceiptLineDiscountPercentage&) {
  return Call("PrintDiscountPercentage");
}
bool RecordingDevice::PrintDiscountAmountOnSubTotal(kReceipt&,
                                                    kReceiptLineDiscountAmountOnSubTotal&) {
  return Call("PrintDiscountAmountOnSubTotal");
}
bool RecordingDevice::PrintDiscountPercentageOnSubTotal(kReceipt&,
                                                        kReceiptLineDiscountPercentageOnSubTotal&) {
  return Call("PrintDiscountPercentageOnSubTotal");
}
bool RecordingDevice::PrintMarkupAmount(kReceipt&, kReceiptLineMarkupAmount&) {
  return Call("PrintMarkupAmount");
}
bool RecordingDevice::PrintMarkupPercentage(kReceipt&, kReceiptLineMarkupPercentage&) {
  return Call("PrintMarkupPercentage");
}
bool RecordingDevice::PrintMarkupAmountOnSubTotal(kReceipt&, kReceiptLineMarkupAmountOnSubTotal&) {
  return Call("PrintMarkupAmountOnSubTotal");
}
bool RecordingDevice::PrintMarkupPercentageOnSubTotal(kReceipt&,
                                                      kReceiptLineMarkupPercentageOnSubTotal&) {
  return Call("PrintMarkupPercentageOnSubTotal");
}
bool RecordingDevice::PrintPayment(kReceipt&, kReceiptPaymentLine& l) {
  return Call("PrintPayment", CurrencyToText(l.Amount));
}
bool RecordingDevice::PrintTrailerText(kReceipt&, kReceiptMessageTextLine& l) {
  return Call("PrintTrailerText", l.Value());
}
bool RecordingDevice::PrintTrailerBarcode(kReceipt&, kReceiptMessageBarcodeLine& l) {
  return Call("PrintTrailerBarcode", l.Value());
}
bool RecordingDevice::Reconnect() {
  return Call("Reconnect");
}
bool RecordingDevice::PrintXReport(kXReport&) {
  return Call("PrintXReport");
}
bool RecordingDevice::PrintZReport(kZReport&) {
  fCounters.DayTotalAmount = 1234500;
  fCounters.DayReceiptsNumber = 3;
  fCounters.ZReportNumber = 7;
  fCounters.ZReportDateTime = fClock;
  fCounters.Text = "Z REPORT\r\nTOTAL 123.45";
  return Call("PrintZReport");
}
bool RecordingDevice::GetLastDocumentInfo(DateTime& aDateTime, std::string& aNumber,
                                          std::string& aSerialNumber, std::string& aEJClosingNumber,
                                          std::string& aEJNumber) {
  aDateTime = fClock;
  aNumber = std::to_string(fDocumentNumber);
  aSerialNumber = "TESTSN";
  aEJClosingNumber = "7";
  aEJNumber = "0";
  return Call("GetLastDocumentInfo");
}
bool RecordingDevice::GetRemainingFiscalMemory(std::int32_t& aRemaining) {
  aRemaining = 100;
  return Call("GetRemainingFiscalMemory");
}
bool RecordingDevice::GetDeviceStatus(bool& aDayOpened, DateTime& aDateTime,
                                      std::string& aFiscalMode, std::string& aSerialNumber,
                                      std::string& aFirmwareVersion, bool&, bool&, bool&, bool&,
                                      bool& aPaperNearEnd, bool&) {
  aDayOpened = true;
  aDateTime = fClock;
  aFiscalMode = "TEST";
  aSerialNumber = "TESTSN";
  aFirmwareVersion = "1.0";
  aPaperNearEnd = true;
  return Call("GetDeviceStatus");
}
bool RecordingDevice::GetDrawerStatus(std::int32_t aDrawer, bool& aIsOpen) {
  aIsOpen = aDrawer == 1;
  return Call("GetDrawerStatus", std::to_string(aDrawer));
}
bool RecordingDevice::GetDateTime(DateTime& aDateTime) {
  aDateTime = fClock;
  return Call("GetDateTime");
}
bool RecordingDevice::SetDateTime(DateTime aDateTime) {
  fClock = aDateTime;
  return Call("SetDateTime", FormatIsoDateTime(aDateTime));
}
bool RecordingDevice::SetTrainingMode(bool aTrainingMode) {
  return Call("SetTrainingMode", aTrainingMode ? "on" : "off");
}
bool RecordingDevice::ReadVatTable() {
  fVatTable.Clear();
  for (const auto& [index, code, rate] :
       {std::tuple{1, "A", Currency{220000}}, std::tuple{2, "B", Currency{100000}}}) {
    kVat& vat = fVatTable.Add();
    vat.Index = index;
    vat.Code = code;
    vat.Description = std::string("IVA ") + code;
    vat.Rate = rate;
  }
  return Call("ReadVatTable");
}
bool RecordingDevice::WriteVatTable(kVatTable& aTable) {
  return Call("WriteVatTable", std::to_string(aTable.Count()));
}
bool RecordingDevice::ReadDeptTable() {
  fDeptTable.Clear();
  for (const auto& [index, code, ea] :
       {std::tuple{1, "R1", "461000"}, std::tuple{2, "R2", ""}, std::tuple{3, "R3", "999999"}}) {
    kDepartment& dept = fDeptTable.Add();
    dept.Index = index;
    dept.Code = code;
    dept.Description = std::string("Reparto ") + code;
    dept.VATCode = "A";
    dept.SalesType = index == 2 ? st_Service : st_Product;
    dept.EACode = ea;
  }
  return Call("ReadDeptTable");
}
bool RecordingDevice::WriteEATable(kEconomicActivityTable& aTable) {
  return Call("WriteEATable", std::to_string(aTable.Count()));
}
bool RecordingDevice::ReadEATable() {
  fEATable.Clear();
  kEconomicActivity& activity = fEATable.Add();
  activity.Index = 1;
  activity.Code = "461000";
  activity.Description = "Commercio";
  activity.Ventilazione = true;
  return Call("ReadEATable");
}
bool RecordingDevice::WriteDeptTable(kDeptTable& aTable) {
  return Call("WriteDeptTable", std::to_string(aTable.Count()));
}
bool RecordingDevice::ClearDisplay() {
  return Call("ClearDisplay");
}
bool RecordingDevice::WriteDisplayLines(kReceiptMessageLines& aLines) {
  return Call("WriteDisplayLines", std::to_string(aLines.size()));
}
bool RecordingDevice::OpenDrawer(std::int32_t aDrawer) {
  return Call("OpenDrawer", std::to_string(aDrawer));
}
bool RecordingDevice::ProcessPayment(kPaymentReceipt& aPayment) {
  aPayment.RawResponse = "RAW<" + CurrencyToText(aPayment.Amount) + ">";
  aPayment.ReceiptLines = {"PAGAMENTO", "OK"};
  return Call("ProcessPayment");
}
bool RecordingDevice::ReprintReceipt(kReceiptReference& aReference, kReceipt&) {
  return Call("ReprintReceipt", aReference.ReceiptNumber);
}
bool RecordingDevice::EJReportZReports(zqEJReportDestination, DateTime, DateTime,
                                       std::string& aText) {
  aText = "Z1\r\nZ2";
  return Call("EJReportZReports");
}
bool RecordingDevice::EJReportFiscalReceipts(zqEJReportDestination, std::int32_t aStart,
                                             std::int32_t aEnd, DateTime, DateTime,
                                             std::string& aText) {
  aText = "R" + std::to_string(aStart) + "-" + std::to_string(aEnd);
  return Call("EJReportFiscalReceipts");
}
bool RecordingDevice::EJReportNonFiscalReceipts(zqEJReportDestination, std::int32_t, std::int32_t,
                                                DateTime, DateTime, std::string&) {
  return Call("EJReportNonFiscalReceipts");
}
bool RecordingDevice::EJReportCreditNotes(zqEJReportDestination, std::int32_t, std::int32_t,
                                          DateTime, DateTime, std::string&) {
  return Call("EJReportCreditNotes");
}
bool RecordingDevice::EJReportInvoices(zqEJReportDestination, std::int32_t, std::int32_t, DateTime,
                                       DateTime, std::string&) {
  return Call("EJReportInvoices");
}
bool RecordingDevice::GetEJFiles(zqEJFilesRequestType, DateTime, DateTime,
                                 const std::string& aOutputDir, std::int32_t& aFileCount) {
  aFileCount = 4;
  return Call("GetEJFiles", aOutputDir);
}
bool RecordingDevice::IsConnected() {
  return Call("IsConnected");
}
bool RecordingDevice::ReadLotteryReceiptStatus(kReceiptReference& aReference) {
  fLotteryReceiptStatus = {true, "0", "OK", "REF-" + aReference.ReceiptNumber};
  return Call("ReadLotteryReceiptStatus");
}
bool RecordingDevice::GetReceiptText(kReceiptReference& aReference, std::string& aText) {
  aText = "RECEIPT " + aReference.ReceiptNumber + " <A&B>";
  return Call("GetReceiptText");
}
void RecordingDevice::Init() {
  Call("Init");
}

void RegisterRecordingDriver() {
  kDriverRegistry::Instance().Register("ZQRP_TEST_DRIVER", {[](kReceiptPrinterHandler& aHandler) {
                                         return std::make_unique<RecordingDevice>(aHandler);
                                       }});
}

}  // namespace zqrp::test
