#include "io/OposControlLibrary.h"

#include "base/Exception.h"
#include "io/LibraryLoading.h"

namespace zqrp {

namespace {

std::string Text(const char* aText) {
  return aText ? std::string(aText) : std::string();
}

}  // namespace

kOposControlLibrary::kOposControlLibrary(const std::string& aLibraryName) {
  LoadConnectionLibrary(fLibrary, aLibraryName);
#define ZQRP_OPOS_RESOLVE_ENTRY(name)                                                  \
  fEntry.f##name =                                                                     \
      reinterpret_cast<decltype(fEntry.f##name)>(fLibrary.Symbol("ZQRP_OPOS_" #name)); \
  if (!fEntry.f##name) throw Exception("Unable to get address for procedure ZQRP_OPOS_" #name);
  ZQRP_OPOS_ENTRY_POINTS(ZQRP_OPOS_RESOLVE_ENTRY)
#undef ZQRP_OPOS_RESOLVE_ENTRY
  fControl = fEntry.fCreate();
  if (!fControl) throw Exception("The OPOS control library " + aLibraryName + " made no control");
}

kOposControlLibrary::~kOposControlLibrary() {
  if (fControl) fEntry.fDestroy(fControl);
}

std::int32_t kOposControlLibrary::Open(const std::string& aDeviceName) {
  return fEntry.fOpen(fControl, aDeviceName.c_str());
}

std::int32_t kOposControlLibrary::Close() {
  return fEntry.fClose(fControl);
}

std::int32_t kOposControlLibrary::ClaimDevice(std::int32_t aTimeout) {
  return fEntry.fClaimDevice(fControl, aTimeout);
}

std::int32_t kOposControlLibrary::ReleaseDevice() {
  return fEntry.fReleaseDevice(fControl);
}

std::int32_t kOposControlLibrary::BeginFiscalReceipt(bool aPrintHeader) {
  return fEntry.fBeginFiscalReceipt(fControl, aPrintHeader ? 1 : 0);
}

std::int32_t kOposControlLibrary::EndFiscalReceipt(bool aPrintHeader) {
  return fEntry.fEndFiscalReceipt(fControl, aPrintHeader ? 1 : 0);
}

std::int32_t kOposControlLibrary::BeginNonFiscal() {
  return fEntry.fBeginNonFiscal(fControl);
}

std::int32_t kOposControlLibrary::EndNonFiscal() {
  return fEntry.fEndNonFiscal(fControl);
}

std::int32_t kOposControlLibrary::PrintNormal(std::int32_t aStation, const std::string& aData) {
  return fEntry.fPrintNormal(fControl, aStation, aData.c_str());
}

std::int32_t kOposControlLibrary::PrintRecItem(const std::string& aDescription, Currency aPrice,
                                               std::int32_t aQuantity, std::int32_t aVatInfo,
                                               Currency aUnitPrice, const std::string& aUnitName) {
  return fEntry.fPrintRecItem(fControl, aDescription.c_str(), aPrice, aQuantity, aVatInfo,
                              aUnitPrice, aUnitName.c_str());
}

std::int32_t kOposControlLibrary::PrintRecItemVoid(const std::string& aDescription, Currency aPrice,
                                                   std::int32_t aQuantity, std::int32_t aVatInfo,
                                                   Currency aUnitPrice,
                                                   const std::string& aUnitName) {
  return fEntry.fPrintRecItemVoid(fControl, aDescription.c_str(), aPrice, aQuantity, aVatInfo,
                                  aUnitPrice, aUnitName.c_str());
}

std::int32_t kOposControlLibrary::PrintRecRefund(const std::string& aDescription, Currency aAmount,
                                                 std::int32_t aVatInfo) {
  return fEntry.fPrintRecRefund(fControl, aDescription.c_str(), aAmount, aVatInfo);
}

std::int32_t kOposControlLibrary::PrintRecSubtotal(Currency aAmount) {
  return fEntry.fPrintRecSubtotal(fControl, aAmount);
}

std::int32_t kOposControlLibrary::PrintRecMessage(const std::string& aMessage) {
  return fEntry.fPrintRecMessage(fControl, aMessage.c_str());
}

std::int32_t kOposControlLibrary::PrintRecItemAdjustment(std::int32_t aAdjustmentType,
                                                         const std::string& aDescription,
                                                         Currency aAmount, std::int32_t aVatInfo) {
  return fEntry.fPrintRecItemAdjustment(fControl, aAdjustmentType, aDescription.c_str(), aAmount,
                                        aVatInfo);
}

std::int32_t kOposControlLibrary::PrintRecSubtotalAdjustment(std::int32_t aAdjustmentType,
                                                             const std::string& aDescription,
                                                             Currency aAmount) {
  return fEntry.fPrintRecSubtotalAdjustment(fControl, aAdjustmentType, aDescription.c_str(),
                                            aAmount);
}

std::int32_t kOposControlLibrary::PrintRecTotal(Currency aTotal, Currency aPayment,
                                                const std::string& aDescription) {
  return fEntry.fPrintRecTotal(fControl, aTotal, aPayment, aDescription.c_str());
}

std::int32_t kOposControlLibrary::PrintRecNotPaid(const std::string& aDescription,
                                                  Currency aAmount) {
  return fEntry.fPrintRecNotPaid(fControl, aDescription.c_str(), aAmount);
}

std::int32_t kOposControlLibrary::PrintRecTaxID(const std::string& aTaxId) {
  return fEntry.fPrintRecTaxID(fControl, aTaxId.c_str());
}

std::int32_t kOposControlLibrary::ResetPrinter() {
  return fEntry.fResetPrinter(fControl);
}

std::int32_t kOposControlLibrary::BeginTraining() {
  return fEntry.fBeginTraining(fControl);
}

std::int32_t kOposControlLibrary::EndTraining() {
  return fEntry.fEndTraining(fControl);
}

std::int32_t kOposControlLibrary::PrintXReport() {
  return fEntry.fPrintXReport(fControl);
}

std::int32_t kOposControlLibrary::PrintZReport() {
  return fEntry.fPrintZReport(fControl);
}

std::int32_t kOposControlLibrary::GetData(std::int32_t aDataItem, std::int32_t& aOptArgs,
                                          std::string& aData) {
  const char* data = nullptr;
  const std::int32_t result = fEntry.fGetData(fControl, aDataItem, &aOptArgs, &data);
  aData = Text(data);
  return result;
}

std::int32_t kOposControlLibrary::GetDate(std::string& aDate) {
  const char* date = nullptr;
  const std::int32_t result = fEntry.fGetDate(fControl, &date);
  aDate = Text(date);
  return result;
}

std::int32_t kOposControlLibrary::SetDate(const std::string& aDate) {
  return fEntry.fSetDate(fControl, aDate.c_str());
}

std::int32_t kOposControlLibrary::DirectIO(std::int32_t aCommand, std::int32_t& aData,
                                           std::string& aString) {
  const char* text = aString.c_str();
  const std::int32_t result = fEntry.fDirectIO(fControl, aCommand, &aData, &text);
  aString = Text(text);
  return result;
}

bool kOposControlLibrary::GetDeviceEnabled() {
  return fEntry.fGetDeviceEnabled(fControl) != 0;
}

std::int32_t kOposControlLibrary::SetDeviceEnabled(bool aEnabled) {
  return fEntry.fSetDeviceEnabled(fControl, aEnabled ? 1 : 0);
}

std::int32_t kOposControlLibrary::GetResultCodeExtended() {
  return fEntry.fGetResultCodeExtended(fControl);
}

std::string kOposControlLibrary::GetErrorString() {
  return Text(fEntry.fGetErrorString(fControl));
}

std::string kOposControlLibrary::GetAdditionalTrailer() {
  return Text(fEntry.fGetAdditionalTrailer(fControl));
}

std::int32_t kOposControlLibrary::SetAdditionalTrailer(const std::string& aText) {
  return fEntry.fSetAdditionalTrailer(fControl, aText.c_str());
}

std::int32_t kOposControlLibrary::SetPreLine(const std::string& aText) {
  return fEntry.fSetPreLine(fControl, aText.c_str());
}

std::int32_t kOposControlLibrary::SetFiscalReceiptType(std::int32_t aType) {
  return fEntry.fSetFiscalReceiptType(fControl, aType);
}

bool kOposControlLibrary::GetRecEmpty() {
  return fEntry.fGetRecEmpty(fControl) != 0;
}

bool kOposControlLibrary::GetRecNearEnd() {
  return fEntry.fGetRecNearEnd(fControl) != 0;
}

bool kOposControlLibrary::GetTrainingModeActive() {
  return fEntry.fGetTrainingModeActive(fControl) != 0;
}

bool kOposControlLibrary::GetCoverOpen() {
  return fEntry.fGetCoverOpen(fControl) != 0;
}

bool kOposControlLibrary::GetDayOpened() {
  return fEntry.fGetDayOpened(fControl) != 0;
}

std::int32_t kOposControlLibrary::GetPrinterState() {
  return fEntry.fGetPrinterState(fControl);
}

std::int32_t kOposControlLibrary::GetRemainingFiscalMemory() {
  return fEntry.fGetRemainingFiscalMemory(fControl);
}

}  // namespace zqrp
