#include "io/OposControl.h"

#include "io/OposControlAutomation.h"
#include "io/OposControlLibrary.h"
#include "platform/Automation.h"

namespace zqrp {

namespace {

constexpr std::int32_t kNoService = 104;

// The control used when the device names no control library and no control is registered under
// its ProgID: there is no service object to reach, so every method and property setter fails
// with OPOS_E_NOSERVICE.
class kOposControlNone final : public kOposControl {
 public:
  explicit kOposControlNone(const std::string& aDeviceName)
      : fErrorString("No OPOS control is installed for device [" + aDeviceName + "]") {}

  std::int32_t Open(const std::string&) override { return kNoService; }
  std::int32_t Close() override { return kNoService; }
  std::int32_t ClaimDevice(std::int32_t) override { return kNoService; }
  std::int32_t ReleaseDevice() override { return kNoService; }
  std::int32_t BeginFiscalReceipt(bool) override { return kNoService; }
  std::int32_t EndFiscalReceipt(bool) override { return kNoService; }
  std::int32_t BeginNonFiscal() override { return kNoService; }
  std::int32_t EndNonFiscal() override { return kNoService; }
  std::int32_t PrintNormal(std::int32_t, const std::string&) override { return kNoService; }
  std::int32_t PrintRecItem(const std::string&, Currency, std::int32_t, std::int32_t, Currency,
                            const std::string&) override {
    return kNoService;
  }
  std::int32_t PrintRecItemVoid(const std::string&, Currency, std::int32_t, std::int32_t, Currency,
                                const std::string&) override {
    return kNoService;
  }
  std::int32_t PrintRecRefund(const std::string&, Currency, std::int32_t) override {
    return kNoService;
  }
  std::int32_t PrintRecSubtotal(Currency) override { return kNoService; }
  std::int32_t PrintRecMessage(const std::string&) override { return kNoService; }
  std::int32_t PrintRecItemAdjustment(std::int32_t, const std::string&, Currency,
                                      std::int32_t) override {
    return kNoService;
  }
  std::int32_t PrintRecSubtotalAdjustment(std::int32_t, const std::string&, Currency) override {
    return kNoService;
  }
  std::int32_t PrintRecTotal(Currency, Currency, const std::string&) override { return kNoService; }
  std::int32_t PrintRecNotPaid(const std::string&, Currency) override { return kNoService; }
  std::int32_t PrintRecTaxID(const std::string&) override { return kNoService; }
  std::int32_t ResetPrinter() override { return kNoService; }
  std::int32_t BeginTraining() override { return kNoService; }
  std::int32_t EndTraining() override { return kNoService; }
  std::int32_t PrintXReport() override { return kNoService; }
  std::int32_t PrintZReport() override { return kNoService; }
  std::int32_t GetData(std::int32_t, std::int32_t&, std::string&) override { return kNoService; }
  std::int32_t GetDate(std::string&) override { return kNoService; }
  std::int32_t SetDate(const std::string&) override { return kNoService; }
  std::int32_t DirectIO(std::int32_t, std::int32_t&, std::string&) override { return kNoService; }

  bool GetDeviceEnabled() override { return false; }
  std::int32_t SetDeviceEnabled(bool) override { return kNoService; }
  std::int32_t GetResultCodeExtended() override { return 0; }
  std::string GetErrorString() override { return fErrorString; }
  std::string GetAdditionalTrailer() override { return {}; }
  std::int32_t SetAdditionalTrailer(const std::string&) override { return kNoService; }
  std::int32_t SetPreLine(const std::string&) override { return kNoService; }
  std::int32_t SetFiscalReceiptType(std::int32_t) override { return kNoService; }
  bool GetRecEmpty() override { return false; }
  bool GetRecNearEnd() override { return false; }
  bool GetTrainingModeActive() override { return false; }
  bool GetCoverOpen() override { return false; }
  bool GetDayOpened() override { return false; }
  std::int32_t GetPrinterState() override { return 0; }
  std::int32_t GetRemainingFiscalMemory() override { return 0; }

 private:
  std::string fErrorString;
};

}  // namespace

std::unique_ptr<kOposControl> CreateOposControl(const kConnection& aConnection,
                                                std::string& aNote) {
  if (!aConnection.fOposControl.empty()) {
    return std::make_unique<kOposControlLibrary>(aConnection.fOposControl);
  }
  if (platform::AutomationSupported()) {
    const std::string progId =
        aConnection.fProgId.empty() ? std::string(kDefaultOposProgId) : aConnection.fProgId;
    std::string notRegistered;
    if (auto object = platform::CreateAutomationObject(progId, notRegistered)) {
      aNote = "ProgID=" + progId;
      return std::make_unique<kOposControlAutomation>(std::move(object), progId);
    }
    aNote = "No OPOS control is registered as " + progId + ": " + notRegistered;
  }
  return std::make_unique<kOposControlNone>(aConnection.fDeviceName);
}

}  // namespace zqrp
