// A stand-in OPOS control library: it writes every call with its arguments, one per line, to the
// file named by ZQRP_STANDIN_OPOS_TRACE and answers what ZQRP_STANDIN_OPOS_SCRIPT says, read when
// the control is made: "Method=code" entries separated by ";" give a method's result code, and
// "Extended=code", "ErrorString=text" and "Date=ddmmyyyyhhnn" the matching properties. Unscripted
// methods succeed; the device is enabled only once it is claimed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "ZQRP_OPOS.h"

struct zqrp_opos_control {
  std::map<std::string, std::string> script;
  bool claimed = false;
  bool enabled = false;
  std::string additionalTrailer;
  std::string output;
  std::int32_t lastResult = 0;
};

namespace {

#ifdef _WIN32
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

void Trace(const std::string& aLine) {
  const char* file = std::getenv("ZQRP_STANDIN_OPOS_TRACE");
  if (!file) return;
  if (FILE* out = std::fopen(file, "ab")) {
    std::fputs((aLine + "\n").c_str(), out);
    std::fclose(out);
  }
}

std::string Value(zqrp_opos_control* aControl, const std::string& aKey) {
  const auto found = aControl->script.find(aKey);
  return found == aControl->script.end() ? std::string() : found->second;
}

// Traces the call and answers the scripted result of aMethod.
std::int32_t Answer(zqrp_opos_control* aControl, const std::string& aMethod,
                    const std::string& aArguments = "") {
  Trace(aMethod + (aArguments.empty() ? "" : "(" + aArguments + ")"));
  const std::string value = Value(aControl, aMethod);
  aControl->lastResult = value.empty() ? 0 : std::atoi(value.c_str());
  return aControl->lastResult;
}

std::string Text(const char* aText) {
  return aText ? "'" + std::string(aText) + "'" : "null";
}

std::string Number(std::int64_t aValue) {
  return std::to_string(aValue);
}

}  // namespace

EXPORT zqrp_opos_control* ZQRP_OPOS_Create() {
  auto control = std::make_unique<zqrp_opos_control>();
  const char* script = std::getenv("ZQRP_STANDIN_OPOS_SCRIPT");
  std::string entries = script ? script : "";
  std::size_t start = 0;
  while (start < entries.size()) {
    std::size_t end = entries.find(';', start);
    if (end == std::string::npos) end = entries.size();
    const std::string entry = entries.substr(start, end - start);
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos)
      control->script[entry.substr(0, equals)] = entry.substr(equals + 1);
    start = end + 1;
  }
  Trace("Create");
  return control.release();
}

EXPORT void ZQRP_OPOS_Destroy(zqrp_opos_control* aControl) {
  Trace("Destroy");
  std::unique_ptr<zqrp_opos_control> owned(aControl);
}

EXPORT int32_t ZQRP_OPOS_Open(zqrp_opos_control* c, const char* aDeviceName) {
  return Answer(c, "Open", Text(aDeviceName));
}
EXPORT int32_t ZQRP_OPOS_Close(zqrp_opos_control* c) {
  return Answer(c, "Close");
}
EXPORT int32_t ZQRP_OPOS_ClaimDevice(zqrp_opos_control* c, int32_t aTimeout) {
  const std::int32_t result = Answer(c, "ClaimDevice", Number(aTimeout));
  c->claimed = result == 0;
  return result;
}
EXPORT int32_t ZQRP_OPOS_ReleaseDevice(zqrp_opos_control* c) {
  const std::int32_t result = Answer(c, "ReleaseDevice");
  if (result == 0) c->claimed = false;
  return result;
}
EXPORT int32_t ZQRP_OPOS_BeginFiscalReceipt(zqrp_opos_control* c, int32_t aPrintHeader) {
  return Answer(c, "BeginFiscalReceipt", Number(aPrintHeader));
}
EXPORT int32_t ZQRP_OPOS_EndFiscalReceipt(zqrp_opos_control* c, int32_t aPrintHeader) {
  return Answer(c, "EndFiscalReceipt", Number(aPrintHeader));
}
EXPORT int32_t ZQRP_OPOS_BeginNonFiscal(zqrp_opos_control* c) {
  return Answer(c, "BeginNonFiscal");
}
EXPORT int32_t ZQRP_OPOS_EndNonFiscal(zqrp_opos_control* c) {
  return Answer(c, "EndNonFiscal");
}
EXPORT int32_t ZQRP_OPOS_PrintNormal(zqrp_opos_control* c, int32_t aStation, const char* aData) {
  return Answer(c, "PrintNormal", Number(aStation) + ", " + Text(aData));
}
EXPORT int32_t ZQRP_OPOS_PrintRecItem(zqrp_opos_control* c, const char* aDescription,
                                      zqrp_opos_currency aPrice, int32_t aQuantity,
                                      int32_t aVatInfo, zqrp_opos_currency aUnitPrice,
                                      const char* aUnitName) {
  return Answer(c, "PrintRecItem",
                Text(aDescription) + ", " + Number(aPrice) + ", " + Number(aQuantity) + ", " +
                    Number(aVatInfo) + ", " + Number(aUnitPrice) + ", " + Text(aUnitName));
}
EXPORT int32_t ZQRP_OPOS_PrintRecItemVoid(zqrp_opos_control* c, const char* aDescription,
                                          zqrp_opos_currency aPrice, int32_t aQuantity,
                                          int32_t aVatInfo, zqrp_opos_currency aUnitPrice,
                                          const char* aUnitName) {
  return Answer(c, "PrintRecItemVoid",
                Text(aDescription) + ", " + Number(aPrice) + ", " + Number(aQuantity) + ", " +
                    Number(aVatInfo) + ", " + Number(aUnitPrice) + ", " + Text(aUnitName));
}
EXPORT int32_t ZQRP_OPOS_PrintRecRefund(zqrp_opos_control* c, const char* aDescription,
                                        zqrp_opos_currency aAmount, int32_t aVatInfo) {
  return Answer(c, "PrintRecRefund",
                Text(aDescription) + ", " + Number(aAmount) + ", " + Number(aVatInfo));
}
EXPORT int32_t ZQRP_OPOS_PrintRecSubtotal(zqrp_opos_control* c, zqrp_opos_currency aAmount) {
  return Answer(c, "PrintRecSubtotal", Number(aAmount));
}
EXPORT int32_t ZQRP_OPOS_PrintRecMessage(zqrp_opos_control* c, const char* aMessage) {
  return Answer(c, "PrintRecMessage", Text(aMessage));
}
EXPORT int32_t ZQRP_OPOS_PrintRecItemAdjustment(zqrp_opos_control* c, int32_t aAdjustmentType,
                                                const char* aDescription,
                                                zqrp_opos_currency aAmount, int32_t aVatInfo) {
  return Answer(c, "PrintRecItemAdjustment",
                Number(aAdjustmentType) + ", " + Text(aDescription) + ", " + Number(aAmount) +
                    ", " + Number(aVatInfo));
}
EXPORT int32_t ZQRP_OPOS_PrintRecSubtotalAdjustment(zqrp_opos_control* c, int32_t aAdjustmentType,
                                                    const char* aDescription,
                                                    zqrp_opos_currency aAmount) {
  return Answer(c, "PrintRecSubtotalAdjustment",
                Number(aAdjustmentType) + ", " + Text(aDescription) + ", " + Number(aAmount));
}
EXPORT int32_t ZQRP_OPOS_PrintRecTotal(zqrp_opos_control* c, zqrp_opos_currency aTotal,
                                       zqrp_opos_currency aPayment, const char* aDescription) {
  return Answer(c, "PrintRecTotal",
                Number(aTotal) + ", " + Number(aPayment) + ", " + Text(aDescription));
}
EXPORT int32_t ZQRP_OPOS_PrintRecNotPaid(zqrp_opos_control* c, const char* aDescription,
                                         zqrp_opos_currency aAmount) {
  return Answer(c, "PrintRecNotPaid", Text(aDescription) + ", " + Number(aAmount));
}
EXPORT int32_t ZQRP_OPOS_PrintRecTaxID(zqrp_opos_control* c, const char* aTaxId) {
  return Answer(c, "PrintRecTaxID", Text(aTaxId));
}
EXPORT int32_t ZQRP_OPOS_ResetPrinter(zqrp_opos_control* c) {
  return Answer(c, "ResetPrinter");
}
EXPORT int32_t ZQRP_OPOS_BeginTraining(zqrp_opos_control* c) {
  return Answer(c, "BeginTraining");
}
EXPORT int32_t ZQRP_OPOS_EndTraining(zqrp_opos_control* c) {
  return Answer(c, "EndTraining");
}
EXPORT int32_t ZQRP_OPOS_PrintXReport(zqrp_opos_control* c) {
  return Answer(c, "PrintXReport");
}
EXPORT int32_t ZQRP_OPOS_PrintZReport(zqrp_opos_control* c) {
  return Answer(c, "PrintZReport");
}
EXPORT int32_t ZQRP_OPOS_GetData(zqrp_opos_control* c, int32_t aDataItem, int32_t* aOptArgs,
                                 const char** aData) {
  const std::int32_t result = Answer(c, "GetData", Number(aDataItem) + ", " + Number(*aOptArgs));
  c->output = "data" + Number(aDataItem);
  *aOptArgs += 1;
  *aData = c->output.c_str();
  return result;
}
EXPORT int32_t ZQRP_OPOS_GetDate(zqrp_opos_control* c, const char** aDate) {
  const std::int32_t result = Answer(c, "GetDate");
  c->output = Value(c, "Date");
  *aDate = c->output.c_str();
  return result;
}
EXPORT int32_t ZQRP_OPOS_SetDate(zqrp_opos_control* c, const char* aDate) {
  return Answer(c, "SetDate", Text(aDate));
}
EXPORT int32_t ZQRP_OPOS_DirectIO(zqrp_opos_control* c, int32_t aCommand, int32_t* aData,
                                  const char** aString) {
  const std::int32_t result =
      Answer(c, "DirectIO", Number(aCommand) + ", " + Number(*aData) + ", " + Text(*aString));
  c->output = std::string(*aString) + "-done";
  *aData *= 2;
  *aString = c->output.c_str();
  return result;
}

EXPORT int32_t ZQRP_OPOS_GetDeviceEnabled(zqrp_opos_control* c) {
  Trace("GetDeviceEnabled");
  return c->enabled ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_SetDeviceEnabled(zqrp_opos_control* c, int32_t aEnabled) {
  const std::int32_t result = Answer(c, "SetDeviceEnabled", Number(aEnabled));
  if (result == 0 && (c->claimed || !aEnabled)) c->enabled = aEnabled != 0;
  return result;
}
EXPORT int32_t ZQRP_OPOS_GetResultCodeExtended(zqrp_opos_control* c) {
  return std::atoi(Value(c, "Extended").c_str());
}
EXPORT const char* ZQRP_OPOS_GetErrorString(zqrp_opos_control* c) {
  c->output = c->lastResult == 0 ? "" : Value(c, "ErrorString");
  return c->output.c_str();
}
EXPORT const char* ZQRP_OPOS_GetAdditionalTrailer(zqrp_opos_control* c) {
  return c->additionalTrailer.c_str();
}
EXPORT int32_t ZQRP_OPOS_SetAdditionalTrailer(zqrp_opos_control* c, const char* aText) {
  const std::int32_t result = Answer(c, "SetAdditionalTrailer", Text(aText));
  if (result == 0) c->additionalTrailer = aText;
  return result;
}
EXPORT int32_t ZQRP_OPOS_SetPreLine(zqrp_opos_control* c, const char* aText) {
  return Answer(c, "SetPreLine", Text(aText));
}
EXPORT int32_t ZQRP_OPOS_SetFiscalReceiptType(zqrp_opos_control* c, int32_t aType) {
  return Answer(c, "SetFiscalReceiptType", Number(aType));
}
EXPORT int32_t ZQRP_OPOS_GetRecEmpty(zqrp_opos_control*) {
  return 1;
}
EXPORT int32_t ZQRP_OPOS_GetRecNearEnd(zqrp_opos_control*) {
  return 0;
}
EXPORT int32_t ZQRP_OPOS_GetTrainingModeActive(zqrp_opos_control*) {
  return 1;
}
EXPORT int32_t ZQRP_OPOS_GetCoverOpen(zqrp_opos_control*) {
  return 0;
}
EXPORT int32_t ZQRP_OPOS_GetDayOpened(zqrp_opos_control*) {
  return 1;
}
EXPORT int32_t ZQRP_OPOS_GetPrinterState(zqrp_opos_control*) {
  return 4;
}
EXPORT int32_t ZQRP_OPOS_GetRemainingFiscalMemory(zqrp_opos_control*) {
  return 3650;
}
