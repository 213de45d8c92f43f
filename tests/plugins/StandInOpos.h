#pragma once

// The stand-in OPOS control, behind both of its forms (the control library and the automation
// object): it writes every call with its arguments, one per line, to the file named by
// ZQRP_STANDIN_OPOS_TRACE and answers what ZQRP_STANDIN_OPOS_SCRIPT says, read when the control
// is made: "Method=code" entries separated by ";" give a method's result code (a property's
// setter is "SetName"), and "Extended=code", "ErrorString=text" and "Date=ddmmyyyyhhnn" the
// matching properties. Unscripted methods succeed; the device is enabled only once it is claimed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace standin {

using OposScript = std::map<std::string, std::string>;

// The entries of ZQRP_STANDIN_OPOS_SCRIPT.
inline OposScript ReadOposScript() {
  OposScript script;
  const char* text = std::getenv("ZQRP_STANDIN_OPOS_SCRIPT");
  const std::string entries = text ? text : "";
  std::size_t start = 0;
  while (start < entries.size()) {
    std::size_t end = entries.find(';', start);
    if (end == std::string::npos) end = entries.size();
    const std::string entry = entries.substr(start, end - start);
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) script[entry.substr(0, equals)] = entry.substr(equals + 1);
    start = end + 1;
  }
  return script;
}

inline void TraceOpos(const std::string& aLine) {
  const char* file = std::getenv("ZQRP_STANDIN_OPOS_TRACE");
  if (!file) return;
  if (FILE* out = std::fopen(file, "ab")) {
    std::fputs((aLine + "\n").c_str(), out);
    std::fclose(out);
  }
}

class OposControl {
 public:
  OposControl() : fScript(ReadOposScript()) { TraceOpos("Create"); }
  ~OposControl() { TraceOpos("Destroy"); }
  OposControl(const OposControl&) = delete;
  OposControl& operator=(const OposControl&) = delete;

  // The scripted value of aKey; empty when there is none.
  std::string Value(const std::string& aKey) const {
    const auto found = fScript.find(aKey);
    return found == fScript.end() ? std::string() : found->second;
  }

  std::int32_t Open(const char* aDeviceName) { return Answer("Open", Text(aDeviceName)); }
  std::int32_t Close() { return Answer("Close"); }
  std::int32_t ClaimDevice(std::int32_t aTimeout) {
    const std::int32_t result = Answer("ClaimDevice", Number(aTimeout));
    fClaimed = result == 0;
    return result;
  }
  std::int32_t ReleaseDevice() {
    const std::int32_t result = Answer("ReleaseDevice");
    if (result == 0) fClaimed = false;
    return result;
  }
  std::int32_t BeginFiscalReceipt(bool aPrintHeader) {
    return Answer("BeginFiscalReceipt", Number(aPrintHeader));
  }
  std::int32_t EndFiscalReceipt(bool aPrintHeader) {
    return Answer("EndFiscalReceipt", Number(aPrintHeader));
  }
  std::int32_t BeginNonFiscal() { return Answer("BeginNonFiscal"); }
  std::int32_t EndNonFiscal() { return Answer("EndNonFiscal"); }
  std::int32_t PrintNormal(std::int32_t aStation, const char* aData) {
    return Answer("PrintNormal", Number(aStation) + ", " + Text(aData));
  }
  std::int32_t PrintRecItem(const char* aDescription, std::int64_t aPrice, std::int32_t aQuantity,
                            std::int32_t aVatInfo, std::int64_t aUnitPrice, const char* aUnitName) {
    return Answer("PrintRecItem",
                  ItemArguments(aDescription, aPrice, aQuantity, aVatInfo, aUnitPrice, aUnitName));
  }
  std::int32_t PrintRecItemVoid(const char* aDescription, std::int64_t aPrice,
                                std::int32_t aQuantity, std::int32_t aVatInfo,
                                std::int64_t aUnitPrice, const char* aUnitName) {
    return Answer("PrintRecItemVoid",
                  ItemArguments(aDescription, aPrice, aQuantity, aVatInfo, aUnitPrice, aUnitName));
  }
  std::int32_t PrintRecRefund(const char* aDescription, std::int64_t aAmount,
                              std::int32_t aVatInfo) {
    return Answer("PrintRecRefund",
                  Text(aDescription) + ", " + Number(aAmount) + ", " + Number(aVatInfo));
  }
  std::int32_t PrintRecSubtotal(std::int64_t aAmount) {
    return Answer("PrintRecSubtotal", Number(aAmount));
  }
  std::int32_t PrintRecMessage(const char* aMessage) {
    return Answer("PrintRecMessage", Text(aMessage));
  }
  std::int32_t PrintRecItemAdjustment(std::int32_t aAdjustmentType, const char* aDescription,
                                      std::int64_t aAmount, std::int32_t aVatInfo) {
    return Answer("PrintRecItemAdjustment", Number(aAdjustmentType) + ", " + Text(aDescription) +
                                                ", " + Number(aAmount) + ", " + Number(aVatInfo));
  }
  std::int32_t PrintRecSubtotalAdjustment(std::int32_t aAdjustmentType, const char* aDescription,
                                          std::int64_t aAmount) {
    return Answer("PrintRecSubtotalAdjustment",
                  Number(aAdjustmentType) + ", " + Text(aDescription) + ", " + Number(aAmount));
  }
  std::int32_t PrintRecTotal(std::int64_t aTotal, std::int64_t aPayment, const char* aDescription) {
    return Answer("PrintRecTotal",
                  Number(aTotal) + ", " + Number(aPayment) + ", " + Text(aDescription));
  }
  std::int32_t PrintRecNotPaid(const char* aDescription, std::int64_t aAmount) {
    return Answer("PrintRecNotPaid", Text(aDescription) + ", " + Number(aAmount));
  }
  std::int32_t PrintRecTaxID(const char* aTaxId) { return Answer("PrintRecTaxID", Text(aTaxId)); }
  std::int32_t ResetPrinter() { return Answer("ResetPrinter"); }
  std::int32_t BeginTraining() { return Answer("BeginTraining"); }
  std::int32_t EndTraining() { return Answer("EndTraining"); }
  std::int32_t PrintXReport() { return Answer("PrintXReport"); }
  std::int32_t PrintZReport() { return Answer("PrintZReport"); }
  // aOptArgs goes up by one; aData is "data" + aDataItem.
  std::int32_t GetData(std::int32_t aDataItem, std::int32_t& aOptArgs, std::string& aData) {
    const std::int32_t result = Answer("GetData", Number(aDataItem) + ", " + Number(aOptArgs));
    aData = "data" + Number(aDataItem);
    aOptArgs += 1;
    return result;
  }
  // The scripted Date.
  std::int32_t GetDate(std::string& aDate) {
    const std::int32_t result = Answer("GetDate");
    aDate = Value("Date");
    return result;
  }
  std::int32_t SetDate(const char* aDate) { return Answer("SetDate", Text(aDate)); }
  // aData doubles; the text becomes aString + "-done".
  std::int32_t DirectIO(std::int32_t aCommand, std::int32_t& aData, const char* aString,
                        std::string& aOutput) {
    const std::int32_t result =
        Answer("DirectIO", Number(aCommand) + ", " + Number(aData) + ", " + Text(aString));
    aOutput = std::string(aString ? aString : "") + "-done";
    aData *= 2;
    return result;
  }

  bool GetDeviceEnabled() {
    TraceOpos("GetDeviceEnabled");
    return fEnabled;
  }
  std::int32_t SetDeviceEnabled(bool aEnabled) {
    const std::int32_t result = Answer("SetDeviceEnabled", Number(aEnabled));
    if (result == 0 && (fClaimed || !aEnabled)) fEnabled = aEnabled;
    return result;
  }
  // The result of the last method or property set.
  std::int32_t ResultCode() const { return fLastResult; }
  std::int32_t ResultCodeExtended() const { return std::atoi(Value("Extended").c_str()); }
  std::string ErrorString() const { return fLastResult == 0 ? "" : Value("ErrorString"); }
  const std::string& AdditionalTrailer() const { return fAdditionalTrailer; }
  std::int32_t SetAdditionalTrailer(const char* aText) {
    const std::int32_t result = Answer("SetAdditionalTrailer", Text(aText));
    if (result == 0) fAdditionalTrailer = aText ? aText : "";
    return result;
  }
  std::int32_t SetPreLine(const char* aText) { return Answer("SetPreLine", Text(aText)); }
  std::int32_t SetFiscalReceiptType(std::int32_t aType) {
    return Answer("SetFiscalReceiptType", Number(aType));
  }
  bool RecEmpty() const { return true; }
  bool RecNearEnd() const { return false; }
  bool TrainingModeActive() const { return true; }
  bool CoverOpen() const { return false; }
  bool DayOpened() const { return true; }
  std::int32_t PrinterState() const { return 4; }
  std::int32_t RemainingFiscalMemory() const { return 3650; }

 private:
  static std::string Text(const char* aText) {
    return aText ? "'" + std::string(aText) + "'" : "null";
  }
  static std::string Number(std::int64_t aValue) { return std::to_string(aValue); }
  static std::string ItemArguments(const char* aDescription, std::int64_t aPrice,
                                   std::int32_t aQuantity, std::int32_t aVatInfo,
                                   std::int64_t aUnitPrice, const char* aUnitName) {
    return Text(aDescription) + ", " + Number(aPrice) + ", " + Number(aQuantity) + ", " +
           Number(aVatInfo) + ", " + Number(aUnitPrice) + ", " + Text(aUnitName);
  }

  // Traces the call and answers the scripted result of aMethod.
  std::int32_t Answer(const std::string& aMethod, const std::string& aArguments = "") {
    TraceOpos(aMethod + (aArguments.empty() ? "" : "(" + aArguments + ")"));
    const std::string value = Value(aMethod);
    fLastResult = value.empty() ? 0 : std::atoi(value.c_str());
    return fLastResult;
  }

  OposScript fScript;
  bool fClaimed = false;
  bool fEnabled = false;
  std::string fAdditionalTrailer;
  std::int32_t fLastResult = 0;
};

}  // namespace standin
