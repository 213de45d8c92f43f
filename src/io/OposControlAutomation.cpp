#include "io/OposControlAutomation.h"

namespace zqrp {

namespace {

using platform::AutomationArgument;
using platform::AutomationCurrency;
using platform::AutomationError;
using platform::AutomationValue;

constexpr std::int32_t kFailure = 111;  // OPOS_E_FAILURE

AutomationArgument Text(const std::string& aText) {
  return {aText, false};
}
AutomationArgument Number(std::int32_t aValue) {
  return {aValue, false};
}
AutomationArgument Amount(Currency aValue) {
  return {AutomationCurrency{aValue}, false};
}
AutomationArgument Flag(bool aValue) {
  return {aValue, false};
}
AutomationArgument TextOut(const std::string& aText = {}) {
  return {aText, true};
}
AutomationArgument NumberOut(std::int32_t aValue) {
  return {aValue, true};
}

std::int32_t Integer(const AutomationValue& aValue, const std::string& aWhat) {
  if (const auto* number = std::get_if<std::int32_t>(&aValue)) return *number;
  throw AutomationError(aWhat + " answered no number");
}

std::string String(const AutomationValue& aValue, const std::string& aWhat) {
  if (const auto* text = std::get_if<std::string>(&aValue)) return *text;
  if (std::holds_alternative<std::monostate>(aValue)) return {};
  throw AutomationError(aWhat + " answered no text");
}

}  // namespace

kOposControlAutomation::kOposControlAutomation(std::unique_ptr<platform::AutomationObject> aObject,
                                               std::string aProgId)
    : fObject(std::move(aObject)), fProgId(std::move(aProgId)) {}

std::string kOposControlAutomation::Reason(const std::exception& aError) const {
  return "OPOS control " + fProgId + ": " + aError.what();
}

std::int32_t kOposControlAutomation::Method(const std::string& aName,
                                            std::vector<AutomationArgument>& aArguments) {
  fFailure.clear();
  try {
    const AutomationValue result = fObject->Call(aName, aArguments);
    if (std::holds_alternative<std::monostate>(result)) {
      return Integer(fObject->Get("ResultCode"), "Reading ResultCode");
    }
    return Integer(result, aName);
  } catch (const Exception& error) {
    fFailure = Reason(error);
    return kFailure;
  }
}

std::int32_t kOposControlAutomation::Method(const std::string& aName,
                                            std::vector<AutomationArgument>&& aArguments) {
  return Method(aName, aArguments);
}

std::int32_t kOposControlAutomation::SetProperty(const std::string& aName,
                                                 const AutomationValue& aValue) {
  fFailure.clear();
  try {
    fObject->Put(aName, aValue);
    return Integer(fObject->Get("ResultCode"), "Reading ResultCode");
  } catch (const Exception& error) {
    fFailure = Reason(error);
    return kFailure;
  }
}

bool kOposControlAutomation::BooleanProperty(const std::string& aName) {
  try {
    const AutomationValue value = fObject->Get(aName);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    return Integer(value, "Reading " + aName) != 0;
  } catch (const Exception& error) {
    throw Exception(Reason(error));
  }
}

std::int32_t kOposControlAutomation::IntegerProperty(const std::string& aName) {
  try {
    return Integer(fObject->Get(aName), "Reading " + aName);
  } catch (const Exception& error) {
    throw Exception(Reason(error));
  }
}

std::string kOposControlAutomation::TextProperty(const std::string& aName) {
  try {
    return String(fObject->Get(aName), "Reading " + aName);
  } catch (const Exception& error) {
    throw Exception(Reason(error));
  }
}

std::int32_t kOposControlAutomation::Open(const std::string& aDeviceName) {
  return Method("Open", {Text(aDeviceName)});
}

std::int32_t kOposControlAutomation::Close() {
  return Method("Close");
}

std::int32_t kOposControlAutomation::ClaimDevice(std::int32_t aTimeout) {
  return Method("ClaimDevice", {Number(aTimeout)});
}

std::int32_t kOposControlAutomation::ReleaseDevice() {
  return Method("ReleaseDevice");
}

std::int32_t kOposControlAutomation::BeginFiscalReceipt(bool aPrintHeader) {
  return Method("BeginFiscalReceipt", {Flag(aPrintHeader)});
}

std::int32_t kOposControlAutomation::EndFiscalReceipt(bool aPrintHeader) {
  return Method("EndFiscalReceipt", {Flag(aPrintHeader)});
}

std::int32_t kOposControlAutomation::BeginNonFiscal() {
  return Method("BeginNonFiscal");
}

std::int32_t kOposControlAutomation::EndNonFiscal() {
  return Method("EndNonFiscal");
}

std::int32_t kOposControlAutomation::PrintNormal(std::int32_t aStation, const std::string& aData) {
  return Method("PrintNormal", {Number(aStation), Text(aData)});
}

std::int32_t kOposControlAutomation::PrintRecItem(const std::string& aDescription, Currency aPrice,
                                                  std::int32_t aQuantity, std::int32_t aVatInfo,
                                                  Currency aUnitPrice,
                                                  const std::string& aUnitName) {
  return Method("PrintRecItem", {Text(aDescription), Amount(aPrice), Number(aQuantity),
                                 Number(aVatInfo), Amount(aUnitPrice), Text(aUnitName)});
}

std::int32_t kOposControlAutomation::PrintRecItemVoid(const std::string& aDescription,
                                                      Currency aPrice, std::int32_t aQuantity,
                                                      std::int32_t aVatInfo, Currency aUnitPrice,
                                                      const std::string& aUnitName) {
  return Method("PrintRecItemVoid", {Text(aDescription), Amount(aPrice), Number(aQuantity),
                                     Number(aVatInfo), Amount(aUnitPrice), Text(aUnitName)});
}

std::int32_t kOposControlAutomation::PrintRecRefund(const std::string& aDescription,
                                                    Currency aAmount, std::int32_t aVatInfo) {
  return Method("PrintRecRefund", {Text(aDescription), Amount(aAmount), Number(aVatInfo)});
}

std::int32_t kOposControlAutomation::PrintRecSubtotal(Currency aAmount) {
  return Method("PrintRecSubtotal", {Amount(aAmount)});
}

std::int32_t kOposControlAutomation::PrintRecMessage(const std::string& aMessage) {
  return Method("PrintRecMessage", {Text(aMessage)});
}

std::int32_t kOposControlAutomation::PrintRecItemAdjustment(std::int32_t aAdjustmentType,
                                                            const std::string& aDescription,
                                                            Currency aAmount,
                                                            std::int32_t aVatInfo) {
  return Method("PrintRecItemAdjustment",
                {Number(aAdjustmentType), Text(aDescription), Amount(aAmount), Number(aVatInfo)});
}

std::int32_t kOposControlAutomation::PrintRecSubtotalAdjustment(std::int32_t aAdjustmentType,
                                                                const std::string& aDescription,
                                                                Currency aAmount) {
  return Method("PrintRecSubtotalAdjustment",
                {Number(aAdjustmentType), Text(aDescription), Amount(aAmount)});
}

std::int32_t kOposControlAutomation::PrintRecTotal(Currency aTotal, Currency aPayment,
                                                   const std::string& aDescription) {
  return Method("PrintRecTotal", {Amount(aTotal), Amount(aPayment), Text(aDescription)});
}

std::int32_t kOposControlAutomation::PrintRecNotPaid(const std::string& aDescription,
                                                     Currency aAmount) {
  return Method("PrintRecNotPaid", {Text(aDescription), Amount(aAmount)});
}

std::int32_t kOposControlAutomation::PrintRecTaxID(const std::string& aTaxId) {
  return Method("PrintRecTaxID", {Text(aTaxId)});
}

std::int32_t kOposControlAutomation::ResetPrinter() {
  return Method("ResetPrinter");
}

std::int32_t kOposControlAutomation::BeginTraining() {
  return Method("BeginTraining");
}

std::int32_t kOposControlAutomation::EndTraining() {
  return Method("EndTraining");
}

std::int32_t kOposControlAutomation::PrintXReport() {
  return Method("PrintXReport");
}

std::int32_t kOposControlAutomation::PrintZReport() {
  return Method("PrintZReport");
}

std::int32_t kOposControlAutomation::GetData(std::int32_t aDataItem, std::int32_t& aOptArgs,
                                             std::string& aData) {
  std::vector<AutomationArgument> arguments{Number(aDataItem), NumberOut(aOptArgs), TextOut()};
  const std::int32_t result = Method("GetData", arguments);
  if (fFailure.empty()) {
    aOptArgs = std::get<std::int32_t>(arguments[1].value);
    aData = std::get<std::string>(arguments[2].value);
  }
  return result;
}

std::int32_t kOposControlAutomation::GetDate(std::string& aDate) {
  std::vector<AutomationArgument> arguments{TextOut()};
  const std::int32_t result = Method("GetDate", arguments);
  if (fFailure.empty()) aDate = std::get<std::string>(arguments[0].value);
  return result;
}

std::int32_t kOposControlAutomation::SetDate(const std::string& aDate) {
  return Method("SetDate", {Text(aDate)});
}

std::int32_t kOposControlAutomation::DirectIO(std::int32_t aCommand, std::int32_t& aData,
                                              std::string& aString) {
  std::vector<AutomationArgument> arguments{Number(aCommand), NumberOut(aData), TextOut(aString)};
  const std::int32_t result = Method("DirectIO", arguments);
  if (fFailure.empty()) {
    aData = std::get<std::int32_t>(arguments[1].value);
    aString = std::get<std::string>(arguments[2].value);
  }
  return result;
}

bool kOposControlAutomation::GetDeviceEnabled() {
  return BooleanProperty("DeviceEnabled");
}

std::int32_t kOposControlAutomation::SetDeviceEnabled(bool aEnabled) {
  return SetProperty("DeviceEnabled", aEnabled);
}

std::int32_t kOposControlAutomation::GetResultCodeExtended() {
  if (!fFailure.empty()) return 0;
  try {
    return IntegerProperty("ResultCodeExtended");
  } catch (const Exception& error) {
    // The reason becomes the error string that goes with the result.
    fFailure = error.what();
    return 0;
  }
}

std::string kOposControlAutomation::GetErrorString() {
  if (!fFailure.empty()) return fFailure;
  try {
    return TextProperty("ErrorString");
  } catch (const Exception& error) {
    return error.what();
  }
}

std::string kOposControlAutomation::GetAdditionalTrailer() {
  return TextProperty("AdditionalTrailer");
}

std::int32_t kOposControlAutomation::SetAdditionalTrailer(const std::string& aText) {
  return SetProperty("AdditionalTrailer", aText);
}

std::int32_t kOposControlAutomation::SetPreLine(const std::string& aText) {
  return SetProperty("PreLine", aText);
}

std::int32_t kOposControlAutomation::SetFiscalReceiptType(std::int32_t aType) {
  return SetProperty("FiscalReceiptType", aType);
}

bool kOposControlAutomation::GetRecEmpty() {
  return BooleanProperty("RecEmpty");
}

bool kOposControlAutomation::GetRecNearEnd() {
  return BooleanProperty("RecNearEnd");
}

bool kOposControlAutomation::GetTrainingModeActive() {
  return BooleanProperty("TrainingModeActive");
}

bool kOposControlAutomation::GetCoverOpen() {
  return BooleanProperty("CoverOpen");
}

bool kOposControlAutomation::GetDayOpened() {
  return BooleanProperty("DayOpened");
}

std::int32_t kOposControlAutomation::GetPrinterState() {
  return IntegerProperty("PrinterState");
}

std::int32_t kOposControlAutomation::GetRemainingFiscalMemory() {
  return IntegerProperty("RemainingFiscalMemory");
}

}  // namespace zqrp
