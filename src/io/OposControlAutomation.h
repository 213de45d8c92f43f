#pragma once

#include <memory>
#include <string>
#include <vector>

#include "io/OposControl.h"
#include "platform/Automation.h"

namespace zqrp {

// A control reached through the automation object of an OPOS fiscal-printer control (Windows),
// every method and property by its UnifiedPOS name: methods answer their result code, a
// property written answers the control's ResultCode. A call the object cannot take (an unknown
// member, an exception it raised) answers OPOS_E_FAILURE, its reason (naming the ProgID and
// the member) becoming the error string; a property that cannot be read raises Exception with
// that reason.
class kOposControlAutomation final : public kOposControl {
 public:
  kOposControlAutomation(std::unique_ptr<platform::AutomationObject> aObject, std::string aProgId);

  std::int32_t Open(const std::string& aDeviceName) override;
  std::int32_t Close() override;
  std::int32_t ClaimDevice(std::int32_t aTimeout) override;
  std::int32_t ReleaseDevice() override;
  std::int32_t BeginFiscalReceipt(bool aPrintHeader) override;
  std::int32_t EndFiscalReceipt(bool aPrintHeader) override;
  std::int32_t BeginNonFiscal() override;
  std::int32_t EndNonFiscal() override;
  std::int32_t PrintNormal(std::int32_t aStation, const std::string& aData) override;
  std::int32_t PrintRecItem(const std::string& aDescription, Currency aPrice,
                            std::int32_t aQuantity, std::int32_t aVatInfo, Currency aUnitPrice,
                            const std::string& aUnitName) override;
  std::int32_t PrintRecItemVoid(const std::string& aDescription, Currency aPrice,
                                std::int32_t aQuantity, std::int32_t aVatInfo, Currency aUnitPrice,
                                const std::string& aUnitName) override;
  std::int32_t PrintRecRefund(const std::string& aDescription, Currency aAmount,
                              std::int32_t aVatInfo) override;
  std::int32_t PrintRecSubtotal(Currency aAmount) override;
  std::int32_t PrintRecMessage(const std::string& aMessage) override;
  std::int32_t PrintRecItemAdjustment(std::int32_t aAdjustmentType, const std::string& aDescription,
                                      Currency aAmount, std::int32_t aVatInfo) override;
  std::int32_t PrintRecSubtotalAdjustment(std::int32_t aAdjustmentType,
                                          const std::string& aDescription,
                                          Currency aAmount) override;
  std::int32_t PrintRecTotal(Currency aTotal, Currency aPayment,
                             const std::string& aDescription) override;
  std::int32_t PrintRecNotPaid(const std::string& aDescription, Currency aAmount) override;
  std::int32_t PrintRecTaxID(const std::string& aTaxId) override;
  std::int32_t ResetPrinter() override;
  std::int32_t BeginTraining() override;
  std::int32_t EndTraining() override;
  std::int32_t PrintXReport() override;
  std::int32_t PrintZReport() override;
  std::int32_t GetData(std::int32_t aDataItem, std::int32_t& aOptArgs, std::string& aData) override;
  std::int32_t GetDate(std::string& aDate) override;
  std::int32_t SetDate(const std::string& aDate) override;
  std::int32_t DirectIO(std::int32_t aCommand, std::int32_t& aData, std::string& aString) override;

  bool GetDeviceEnabled() override;
  std::int32_t SetDeviceEnabled(bool aEnabled) override;
  std::int32_t GetResultCodeExtended() override;
  std::string GetErrorString() override;
  std::string GetAdditionalTrailer() override;
  std::int32_t SetAdditionalTrailer(const std::string& aText) override;
  std::int32_t SetPreLine(const std::string& aText) override;
  std::int32_t SetFiscalReceiptType(std::int32_t aType) override;
  bool GetRecEmpty() override;
  bool GetRecNearEnd() override;
  bool GetTrainingModeActive() override;
  bool GetCoverOpen() override;
  bool GetDayOpened() override;
  std::int32_t GetPrinterState() override;
  std::int32_t GetRemainingFiscalMemory() override;

 private:
  // A method's result code (the ResultCode property when the method answers none); by-reference
  // arguments get the control's values.
  std::int32_t Method(const std::string& aName,
                      std::vector<platform::AutomationArgument>& aArguments);
  std::int32_t Method(const std::string& aName,
                      std::vector<platform::AutomationArgument>&& aArguments = {});
  // Writes a property and answers the control's ResultCode.
  std::int32_t SetProperty(const std::string& aName, const platform::AutomationValue& aValue);
  // Reads a property; raises Exception with the reason when it cannot.
  bool BooleanProperty(const std::string& aName);
  std::int32_t IntegerProperty(const std::string& aName);
  std::string TextProperty(const std::string& aName);
  // The reason of a failed call, as the error string gives it.
  std::string Reason(const std::exception& aError) const;

  std::unique_ptr<platform::AutomationObject> fObject;
  std::string fProgId;
  // Why the last call that answers a result code failed on this side; empty when it reached the
  // control.
  std::string fFailure;
};

}  // namespace zqrp
