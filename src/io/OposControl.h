#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Currency.h"
#include "io/Connection.h"

namespace zqrp {

// The OPOS fiscal-printer control a device of connection type OPOS drives: the methods and
// properties the transport uses, with UnifiedPOS result codes. Amounts are currency values,
// quantities thousandths, texts UTF-8.
class kOposControl {
 public:
  kOposControl() = default;
  virtual ~kOposControl() = default;
  kOposControl(const kOposControl&) = delete;
  kOposControl& operator=(const kOposControl&) = delete;

  virtual std::int32_t Open(const std::string& aDeviceName) = 0;
  virtual std::int32_t Close() = 0;
  virtual std::int32_t ClaimDevice(std::int32_t aTimeout) = 0;
  virtual std::int32_t ReleaseDevice() = 0;

  virtual std::int32_t BeginFiscalReceipt(bool aPrintHeader) = 0;
  virtual std::int32_t EndFiscalReceipt(bool aPrintHeader) = 0;
  virtual std::int32_t BeginNonFiscal() = 0;
  virtual std::int32_t EndNonFiscal() = 0;
  virtual std::int32_t PrintNormal(std::int32_t aStation, const std::string& aData) = 0;
  virtual std::int32_t PrintRecItem(const std::string& aDescription, Currency aPrice,
                                    std::int32_t aQuantity, std::int32_t aVatInfo,
                                    Currency aUnitPrice, const std::string& aUnitName) = 0;
  virtual std::int32_t PrintRecItemVoid(const std::string& aDescription, Currency aPrice,
                                        std::int32_t aQuantity, std::int32_t aVatInfo,
                                        Currency aUnitPrice, const std::string& aUnitName) = 0;
  virtual std::int32_t PrintRecRefund(const std::string& aDescription, Currency aAmount,
                                      std::int32_t aVatInfo) = 0;
  virtual std::int32_t PrintRecSubtotal(Currency aAmount) = 0;
  virtual std::int32_t PrintRecMessage(const std::string& aMessage) = 0;
  virtual std::int32_t PrintRecItemAdjustment(std::int32_t aAdjustmentType,
                                              const std::string& aDescription, Currency aAmount,
                                              std::int32_t aVatInfo) = 0;
  virtual std::int32_t PrintRecSubtotalAdjustment(std::int32_t aAdjustmentType,
                                                  const std::string& aDescription,
                                                  Currency aAmount) = 0;
  virtual std::int32_t PrintRecTotal(Currency aTotal, Currency aPayment,
                                     const std::string& aDescription) = 0;
  virtual std::int32_t PrintRecNotPaid(const std::string& aDescription, Currency aAmount) = 0;
  virtual std::int32_t PrintRecTaxID(const std::string& aTaxId) = 0;
  virtual std::int32_t ResetPrinter() = 0;
  virtual std::int32_t BeginTraining() = 0;
  virtual std::int32_t EndTraining() = 0;
  virtual std::int32_t PrintXReport() = 0;
  virtual std::int32_t PrintZReport() = 0;
  virtual std::int32_t GetData(std::int32_t aDataItem, std::int32_t& aOptArgs,
                               std::string& aData) = 0;
  // "ddmmyyyyhhnn".
  virtual std::int32_t GetDate(std::string& aDate) = 0;
  virtual std::int32_t SetDate(const std::string& aDate) = 0;
  virtual std::int32_t DirectIO(std::int32_t aCommand, std::int32_t& aData,
                                std::string& aString) = 0;

  virtual bool GetDeviceEnabled() = 0;
  virtual std::int32_t SetDeviceEnabled(bool aEnabled) = 0;
  virtual std::int32_t GetResultCodeExtended() = 0;
  virtual std::string GetErrorString() = 0;
  virtual std::string GetAdditionalTrailer() = 0;
  virtual std::int32_t SetAdditionalTrailer(const std::string& aText) = 0;
  virtual std::int32_t SetPreLine(const std::string& aText) = 0;
  virtual std::int32_t SetFiscalReceiptType(std::int32_t aType) = 0;
  virtual bool GetRecEmpty() = 0;
  virtual bool GetRecNearEnd() = 0;
  virtual bool GetTrainingModeActive() = 0;
  virtual bool GetCoverOpen() = 0;
  virtual bool GetDayOpened() = 0;
  virtual std::int32_t GetPrinterState() = 0;
  virtual std::int32_t GetRemainingFiscalMemory() = 0;
};

// The ProgID of the OPOS fiscal-printer control when the connection names none.
inline constexpr const char* kDefaultOposProgId = "OPOS.FiscalPrinter";

// The control of the device: the library aConnection.fOposControl names (raises as
// LoadConnectionLibrary when it cannot be loaded, "Unable to get address for procedure NAME" when
// an entry point is missing); else, where the system has automation objects (Windows), the
// control registered under the ProgID aConnection.fProgId (kDefaultOposProgId when empty), which
// raises when it is registered but cannot be created; else the built-in control: it reaches no
// service object and answers every method with OPOS_E_NOSERVICE and "No OPOS control is
// installed for device [DeviceName]". aNote receives a line for the log about a ProgID looked
// up: the one used, or why none was.
std::unique_ptr<kOposControl> CreateOposControl(const kConnection& aConnection, std::string& aNote);

}  // namespace zqrp
