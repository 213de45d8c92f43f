#include "io/IOHandlerOPOS.h"

#include <array>
#include <limits>

#include "base/Exception.h"
#include "base/TextFunctions.h"

namespace zqrp {

namespace {

constexpr std::int32_t kOposFailure = 111;
constexpr std::int32_t kOposExtended = 114;
constexpr std::int32_t kReceiptStation = 2;

constexpr std::array<const char*, 15> kResultNames = {
    "OPOS_E_CLOSED",   "OPOS_E_CLAIMED",  "OPOS_E_NOTCLAIMED", "OPOS_E_NOSERVICE",
    "OPOS_E_DISABLED", "OPOS_E_ILLEGAL",  "OPOS_E_NOHARDWARE", "OPOS_E_OFFLINE",
    "OPOS_E_NOEXIST",  "OPOS_E_EXISTS",   "OPOS_E_FAILURE",    "OPOS_E_TIMEOUT",
    "OPOS_E_BUSY",     "OPOS_E_EXTENDED", "OPOS_E_DEPRECATED"};

constexpr std::array<const char*, 24> kExtendedNames = {"OPOS_EFPTR_COVER_OPEN",
                                                        "OPOS_EFPTR_JRN_EMPTY",
                                                        "OPOS_EFPTR_REC_EMPTY",
                                                        "OPOS_EFPTR_SLP_EMPTY",
                                                        "OPOS_EFPTR_SLP_FORM",
                                                        "OPOS_EFPTR_MISSING_DEVICES",
                                                        "OPOS_EFPTR_WRONG_STATE",
                                                        "OPOS_EFPTR_TECHNICAL_ASSISTANCE",
                                                        "OPOS_EFPTR_CLOCK_ERROR",
                                                        "OPOS_EFPTR_FISCAL_MEMORY_FULL",
                                                        "OPOS_EFPTR_FISCAL_MEMORY_DISCONNECTED",
                                                        "OPOS_EFPTR_FISCAL_TOTALS_ERROR",
                                                        "OPOS_EFPTR_BAD_ITEM_QUANTITY",
                                                        "OPOS_EFPTR_BAD_ITEM_AMOUNT",
                                                        "OPOS_EFPTR_BAD_ITEM_DESCRIPTION",
                                                        "OPOS_EFPTR_RECEIPT_TOTAL_OVERFLOW",
                                                        "OPOS_EFPTR_BAD_VAT",
                                                        "OPOS_EFPTR_BAD_PRICE",
                                                        "OPOS_EFPTR_BAD_DATE",
                                                        "OPOS_EFPTR_NEGATIVE_TOTAL",
                                                        "OPOS_EFPTR_WORD_NOT_ALLOWED",
                                                        "OPOS_EFPTR_BAD_LENGTH",
                                                        "OPOS_EFPTR_MISSING_SET_CURRENCY",
                                                        "OPOS_EFPTR_DAY_END_REQUIRED"};

// A text in single quotes, its own quotes doubled.
std::string Quoted(std::string_view aText) {
  std::string quoted;
  quoted.reserve(aText.size() + 2);
  quoted += '\'';
  for (const char c : aText) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

const char* BooleanText(bool aValue) {
  return aValue ? "True" : "False";
}

// A quantity in thousandths, its fraction beyond them dropped; raises when it does not fit the
// control's 32-bit argument.
std::int32_t Thousandths(Currency aQuantity) {
  const Currency thousandths = aQuantity / (kCurrencyScale / 1000);
  if (thousandths > std::numeric_limits<std::int32_t>::max() ||
      thousandths < std::numeric_limits<std::int32_t>::min()) {
    throw Exception("Quantity " + CurrencyToText(aQuantity) + " is out of range");
  }
  return static_cast<std::int32_t>(thousandths);
}

// The digits of aText[aPos, aPos + aCount) as a number; false when one is not a digit.
bool ReadDigits(std::string_view aText, std::size_t aPos, std::size_t aCount, int& aValue) {
  aValue = 0;
  for (std::size_t i = aPos; i < aPos + aCount; ++i) {
    if (aText[i] < '0' || aText[i] > '9') return false;
    aValue = aValue * 10 + (aText[i] - '0');
  }
  return true;
}

// "ddmmyyyyhhnn" read into a date and time; false when the text is not one.
bool ParseOposDate(std::string_view aText, DateTime& aValue) {
  if (aText.size() != 12) return false;
  DateTime::Parts parts;
  if (!ReadDigits(aText, 0, 2, parts.day) || !ReadDigits(aText, 2, 2, parts.month) ||
      !ReadDigits(aText, 4, 4, parts.year) || !ReadDigits(aText, 8, 2, parts.hour) ||
      !ReadDigits(aText, 10, 2, parts.minute)) {
    return false;
  }
  if (!DateTime::IsValidDate(parts.year, parts.month, parts.day) || parts.hour > 23 ||
      parts.minute > 59) {
    return false;
  }
  aValue = DateTime::FromParts(parts);
  return true;
}

}  // namespace

kIOHandler_OPOS::kIOHandler_OPOS(const kConnection& aConnection, const std::string& aDirectory,
                                 const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName), fDeviceName(aConnection.fDeviceName) {
  std::string note;
  fOPOS = CreateOposControl(aConnection, note);
  if (!note.empty()) Debug(let_info, note);
}

kIOHandler_OPOS::~kIOHandler_OPOS() {
  if (fConnected) Disconnect();
}

const char* kIOHandler_OPOS::ResultCodeName(std::int32_t aCode) {
  if (aCode >= 101 && aCode <= 115) return kResultNames[static_cast<std::size_t>(aCode - 101)];
  if (aCode >= 201 && aCode <= 224) return kExtendedNames[static_cast<std::size_t>(aCode - 201)];
  return "UNKNOWN";
}

bool kIOHandler_OPOS::CheckResult(std::int32_t aResultCode) {
  ResetCustomError();
  fErrorCode = aResultCode;
  if (aResultCode == 0) return true;
  std::string text = "[" + std::to_string(aResultCode) + "] " + ResultCodeName(aResultCode);
  if (aResultCode == kOposExtended) {
    const std::int32_t extended = fOPOS->GetResultCodeExtended();
    if (extended != 0) {
      text += " [" + std::to_string(extended) + "] " + ResultCodeName(extended);
    }
  }
  text += " - " + fOPOS->GetErrorString();
  Debug(let_error, text);
  SetCustomError(aResultCode, text);
  return false;
}

void kIOHandler_OPOS::RecordFailure(const char* aOperation, const std::exception& aError) {
  Debug(let_error, "[" + std::string(aOperation) + "]:" + aError.what());
  SetCustomError(kOposFailure, "[" + std::to_string(kOposFailure) + "] " +
                                   ResultCodeName(kOposFailure) + " - " + aError.what());
}

bool kIOHandler_OPOS::Guarded(const char* aOperation, const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const std::exception& error) {
    RecordFailure(aOperation, error);
    return false;
  }
  return true;
}

void kIOHandler_OPOS::LogCall(const char* aOperation, const std::string& aCall) {
  Debug(let_info, "[" + std::string(aOperation) + "]->" + aCall);
}

bool kIOHandler_OPOS::Connect() {
  kIOHandler::Connect();
  Debug(let_info, "DeviceName=" + fDeviceName);
  bool result = false;
  try {
    if (fConnected) Disconnect();
    LogCall("Connect", "Open(" + fDeviceName + ")");
    if (CheckResult(fOPOS->Open(fDeviceName))) {
      LogCall("Connect", "ClaimDevice(" + std::to_string(fConnectTimeout) + ")");
      if (CheckResult(fOPOS->ClaimDevice(fConnectTimeout))) {
        LogCall("Connect", "DeviceEnabled:=true");
        // A refused enable is recorded like a failed method.
        CheckResult(fOPOS->SetDeviceEnabled(true));
        result = fOPOS->GetDeviceEnabled();
      }
    }
  } catch (const std::exception& error) {
    RecordFailure("Connect", error);
    return false;
  }
  fConnected = true;
  return result;
}

bool kIOHandler_OPOS::Disconnect() {
  bool result = false;
  try {
    LogCall("Disconnect", "DeviceEnabled:=false");
    CheckResult(fOPOS->SetDeviceEnabled(false));
    if (!fOPOS->GetDeviceEnabled()) {
      LogCall("Disconnect", "ReleaseDevice");
      if (CheckResult(fOPOS->ReleaseDevice())) {
        LogCall("Disconnect", "Close");
        result = CheckResult(fOPOS->Close());
      }
    }
  } catch (const std::exception& error) {
    RecordFailure("Disconnect", error);
    return false;
  }
  fConnected = false;
  return result;
}

bool kIOHandler_OPOS::Write(const std::string&) {
  throw Exception("Write Unsupported");
}

std::string kIOHandler_OPOS::ReadUpTo(const std::vector<unsigned char>&) {
  throw Exception("ReadUpto Unsupported");
}

std::string kIOHandler_OPOS::ReadChars(std::int32_t) {
  throw Exception("ReadChars Unsupported");
}

std::string kIOHandler_OPOS::ReadAll() {
  throw Exception("ReadAll Unsupported");
}

bool kIOHandler_OPOS::InputBufferContainsData() {
  throw Exception("InputBufferContainsData Unsupported");
}

bool kIOHandler_OPOS::BeginFiscalReceipt() {
  LogCall("BeginFiscalReceipt", "BeginFiscalReceipt(True)");
  return CheckResult(fOPOS->BeginFiscalReceipt(true));
}

bool kIOHandler_OPOS::EndFiscalReceipt() {
  LogCall("EndFiscalReceipt", "EndFiscalReceipt(False)");
  return CheckResult(fOPOS->EndFiscalReceipt(false));
}

bool kIOHandler_OPOS::BeginNonFiscal() {
  LogCall("BeginNonFiscal", "BeginNonFiscal");
  return CheckResult(fOPOS->BeginNonFiscal());
}

bool kIOHandler_OPOS::EndNonFiscal() {
  LogCall("EndNonFiscal", "EndNonFiscal");
  return CheckResult(fOPOS->EndNonFiscal());
}

bool kIOHandler_OPOS::PrintNormal(const std::string& aText) {
  LogCall("PrintNormal",
          "PrintNormal(" + std::to_string(kReceiptStation) + ", " + Quoted(aText) + ")");
  return CheckResult(fOPOS->PrintNormal(kReceiptStation, aText));
}

bool kIOHandler_OPOS::PrintRecItem(const std::string&, const std::string& aDescription,
                                   Currency aQuantity, const std::string& aUOM,
                                   std::int32_t aVatCode, Currency aPrice, Currency aAmount) {
  const std::int32_t quantity = Thousandths(aQuantity);
  LogCall("PrintRecItem", "PrintRecItem(" + Quoted(aDescription) + ", " + CurrencyToText(aAmount) +
                              ", " + std::to_string(quantity) + ", " + std::to_string(aVatCode) +
                              ", " + CurrencyToText(aPrice) + ", " + Quoted(aUOM) + ")");
  return CheckResult(fOPOS->PrintRecItem(aDescription, aAmount, quantity, aVatCode, aPrice, aUOM));
}

bool kIOHandler_OPOS::PrintRecItemVoid(const std::string&, const std::string& aDescription,
                                       Currency aQuantity, const std::string& aUOM,
                                       std::int32_t aVatCode, Currency aPrice, Currency aAmount) {
  const std::int32_t quantity = Thousandths(aQuantity);
  LogCall("PrintRecItemVoid", "PrintRecItemVoid(" + Quoted(aDescription) + ", " +
                                  CurrencyToText(aAmount) + ", " + std::to_string(quantity) + ", " +
                                  std::to_string(aVatCode) + ", " + CurrencyToText(aPrice) + ", " +
                                  Quoted(aUOM) + ")");
  return CheckResult(
      fOPOS->PrintRecItemVoid(aDescription, aAmount, quantity, aVatCode, aPrice, aUOM));
}

bool kIOHandler_OPOS::PrintRecRefund(const std::string&, const std::string& aDescription, Currency,
                                     const std::string&, std::int32_t aVatCode, Currency,
                                     Currency aAmount) {
  LogCall("PrintRecRefund", "PrintRecRefund(" + Quoted(aDescription) + ", " +
                                CurrencyToText(aAmount) + ", " + std::to_string(aVatCode) + ")");
  return CheckResult(fOPOS->PrintRecRefund(aDescription, aAmount, aVatCode));
}

bool kIOHandler_OPOS::PrintRecSubtotal(Currency aAmount) {
  LogCall("PrintRecSubtotal", "PrintRecSubtotal(" + CurrencyToText(aAmount) + ")");
  return CheckResult(fOPOS->PrintRecSubtotal(aAmount));
}

bool kIOHandler_OPOS::PrintRecMessage(const std::string& aText) {
  LogCall("PrintRecMessage", "PrintRecMessage(" + Quoted(aText) + ")");
  return CheckResult(fOPOS->PrintRecMessage(aText));
}

bool kIOHandler_OPOS::PrintRecItemAdjustment(std::int32_t aAdjType, const std::string& aDescription,
                                             Currency aAmount, std::int32_t aVatCode) {
  LogCall("PrintRecItemAdjustment", "PrintRecItemAdjustment(" + std::to_string(aAdjType) + ", " +
                                        Quoted(aDescription) + ", " + CurrencyToText(aAmount) +
                                        ", " + std::to_string(aVatCode) + ")");
  return CheckResult(fOPOS->PrintRecItemAdjustment(aAdjType, aDescription, aAmount, aVatCode));
}

bool kIOHandler_OPOS::PrintRecSubtotalAdjustment(std::int32_t aAdjType,
                                                 const std::string& aDescription,
                                                 Currency aAmount) {
  LogCall("PrintRecSubtotalAdjustment", "PrintRecSubtotalAdjustment(" + std::to_string(aAdjType) +
                                            ", " + Quoted(aDescription) + ", " +
                                            CurrencyToText(aAmount) + ")");
  return CheckResult(fOPOS->PrintRecSubtotalAdjustment(aAdjType, aDescription, aAmount));
}

bool kIOHandler_OPOS::PrintRecTotal(Currency aTotalAmount, Currency aPaymentAmount,
                                    const std::string& aDescription) {
  LogCall("PrintRecTotal", "PrintRecTotal(" + CurrencyToText(aTotalAmount) + ", " +
                               CurrencyToText(aPaymentAmount) + ", " + Quoted(aDescription) + ")");
  return CheckResult(fOPOS->PrintRecTotal(aTotalAmount, aPaymentAmount, aDescription));
}

bool kIOHandler_OPOS::PrintRecNotPaid(Currency aAmount, const std::string& aDescription) {
  LogCall("PrintRecNotPaid",
          "PrintRecNotPaid(" + Quoted(aDescription) + ", " + CurrencyToText(aAmount) + ")");
  return CheckResult(fOPOS->PrintRecNotPaid(aDescription, aAmount));
}

bool kIOHandler_OPOS::PrintRecTaxid(const std::string& aTaxId) {
  LogCall("PrintRecTaxid", "PrintRecTaxID(" + Quoted(aTaxId) + ")");
  return CheckResult(fOPOS->PrintRecTaxID(aTaxId));
}

bool kIOHandler_OPOS::ResetPrinter() {
  LogCall("ResetPrinter", "ResetPrinter");
  return CheckResult(fOPOS->ResetPrinter());
}

bool kIOHandler_OPOS::BeginTraining() {
  LogCall("BeginTraining", "BeginTraining");
  return CheckResult(fOPOS->BeginTraining());
}

bool kIOHandler_OPOS::EndTraining() {
  LogCall("EndTraining", "EndTraining");
  return CheckResult(fOPOS->EndTraining());
}

bool kIOHandler_OPOS::PrintXReport() {
  LogCall("PrintXReport", "PrintXReport");
  return CheckResult(fOPOS->PrintXReport());
}

bool kIOHandler_OPOS::PrintZReport() {
  LogCall("PrintZReport", "PrintZReport");
  return CheckResult(fOPOS->PrintZReport());
}

bool kIOHandler_OPOS::GetData(std::int32_t aDataItem, std::int32_t& aOptArgs,
                              std::string& aOutput) {
  LogCall("GetData",
          "GetData(" + std::to_string(aDataItem) + ", " + std::to_string(aOptArgs) + ")");
  std::string data;
  const bool ok = CheckResult(fOPOS->GetData(aDataItem, aOptArgs, data));
  aOutput = ok ? std::move(data) : std::string();
  return ok;
}

std::string kIOHandler_OPOS::FormatOposDate(DateTime aValue) {
  const DateTime::Parts parts = aValue.Decode();
  std::string text;
  text.reserve(12);
  AppendZeroPadded(text, parts.day, 2);
  AppendZeroPadded(text, parts.month, 2);
  AppendZeroPadded(text, parts.year, 4);
  AppendZeroPadded(text, parts.hour, 2);
  AppendZeroPadded(text, parts.minute, 2);
  return text;
}

bool kIOHandler_OPOS::GetDate(DateTime& aDate) {
  LogCall("GetDate", "GetDate");
  std::string text;
  if (!CheckResult(fOPOS->GetDate(text))) {
    aDate = DateTime::Now();
    return false;
  }
  if (!ParseOposDate(text, aDate)) {
    // A date the transport cannot read is no date: the caller gets now and the error.
    aDate = DateTime::Now();
    const std::string message = "[GetDate] The control's date " + Quoted(text) +
                                " is not a valid date in the form ddmmyyyyhhnn";
    Debug(let_error, message);
    SetCustomError(-1, message);
    return false;
  }
  return true;
}

bool kIOHandler_OPOS::SetDate(DateTime aDateTime) {
  const std::string text = FormatOposDate(aDateTime);
  LogCall("SetDate", "SetDate(" + Quoted(text) + ")");
  return CheckResult(fOPOS->SetDate(text));
}

bool kIOHandler_OPOS::DirectIO(std::int32_t aCommand, std::int32_t& aData, std::string& aString) {
  LogCall("DirectIO", "DirectIO(" + std::to_string(aCommand) + ", " + std::to_string(aData) + ", " +
                          Quoted(aString) + ")");
  const std::int32_t result = fOPOS->DirectIO(aCommand, aData, aString);
  LogCall("DirectIO", "Output(Data:=" + std::to_string(aData) + ", Obj:=" + Quoted(aString) + ")");
  return CheckResult(result);
}

bool kIOHandler_OPOS::SetAdditionalTrailerLine(const std::string& aDescription, bool aClear) {
  std::string value = aDescription;
  if (!aClear && !Guarded("SetAdditionalTrailerLine",
                          [&] { value = fOPOS->GetAdditionalTrailer() + aDescription + "\r\n"; })) {
    return false;
  }
  LogCall("SetAdditionalTrailerLine", "AdditionalTrailer:=" + Quoted(value));
  return CheckResult(fOPOS->SetAdditionalTrailer(value));
}

bool kIOHandler_OPOS::SetPreLine(const std::string& aDescription) {
  LogCall("SetPreLine", "PreLine:=" + Quoted(aDescription));
  return CheckResult(fOPOS->SetPreLine(aDescription));
}

bool kIOHandler_OPOS::SetFiscalReceiptType(std::int32_t aReceiptType) {
  LogCall("SetFiscalReceiptType", "FiscalReceiptType:=" + std::to_string(aReceiptType));
  return CheckResult(fOPOS->SetFiscalReceiptType(aReceiptType));
}

bool kIOHandler_OPOS::LogBoolean(const char* aOperation, const char* aProperty, bool aValue) {
  LogCall(aOperation, std::string(aProperty) + "=" + BooleanText(aValue));
  return true;
}

bool kIOHandler_OPOS::GetRecEmpty(bool& aResult) {
  return Guarded("GetRecEmpty", [&] { aResult = fOPOS->GetRecEmpty(); }) &&
         LogBoolean("GetRecEmpty", "RecEmpty", aResult);
}

bool kIOHandler_OPOS::GetRecNearEnd(bool& aResult) {
  return Guarded("GetRecNearEnd", [&] { aResult = fOPOS->GetRecNearEnd(); }) &&
         LogBoolean("GetRecNearEnd", "RecNearEnd", aResult);
}

bool kIOHandler_OPOS::GetTrainingModeActive(bool& aResult) {
  return Guarded("GetTrainingModeActive", [&] { aResult = fOPOS->GetTrainingModeActive(); }) &&
         LogBoolean("GetTrainingModeActive", "TrainingModeActive", aResult);
}

bool kIOHandler_OPOS::GetCoverOpen(bool& aResult) {
  return Guarded("GetCoverOpen", [&] { aResult = fOPOS->GetCoverOpen(); }) &&
         LogBoolean("GetCoverOpen", "CoverOpen", aResult);
}

bool kIOHandler_OPOS::GetDayOpened(bool& aResult) {
  return Guarded("GetDayOpened", [&] { aResult = fOPOS->GetDayOpened(); }) &&
         LogBoolean("GetDayOpened", "DayOpened", aResult);
}

bool kIOHandler_OPOS::PrinterState(std::int32_t& aPrinterState) {
  if (!Guarded("PrinterState", [&] { aPrinterState = fOPOS->GetPrinterState(); })) return false;
  LogCall("PrinterState", "PrinterState=" + std::to_string(aPrinterState));
  return true;
}

bool kIOHandler_OPOS::RemainingFiscalMemory() {
  std::int32_t remaining = 0;
  if (!Guarded("RemainingFiscalMemory", [&] { remaining = fOPOS->GetRemainingFiscalMemory(); })) {
    return false;
  }
  LogCall("RemainingFiscalMemory", "RemainingFiscalMemory=" + std::to_string(remaining));
  return true;
}

}  // namespace zqrp
