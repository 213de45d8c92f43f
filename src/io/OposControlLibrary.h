/*
 * Adapts a control that lives in a dynamically loaded library to the kOposControl interface. One
 * X-macro list names every entry point the library must export; expanded inside the class, it
 * yields EntryPoints, a struct with one typed function pointer per entry point. The object holds
 * the loaded library, that pointer table and the handle of the control the library made. Every
 * entry point except Create and Destroy has an override of the same name; operations return int32
 * codes, while property getters return the value itself.
 */
#pragma once

#include <string>

#include "ZQRP_OPOS.h"
#include "io/OposControl.h"
#include "platform/DynamicLibrary.h"

namespace zqrp {

// Every entry point of a control library, as X(name) for ZQRP_OPOS_name.
#define ZQRP_OPOS_ENTRY_POINTS(X) \
  X(Create)                       \
  X(Destroy)                      \
  X(Open)                         \
  X(Close)                        \
  X(ClaimDevice)                  \
  X(ReleaseDevice)                \
  X(BeginFiscalReceipt)           \
  X(EndFiscalReceipt)             \
  X(BeginNonFiscal)               \
  X(EndNonFiscal)                 \
  X(PrintNormal)                  \
  X(PrintRecItem)                 \
  X(PrintRecItemVoid)             \
  X(PrintRecRefund)               \
  X(PrintRecSubtotal)             \
  X(PrintRecMessage)              \
  X(PrintRecItemAdjustment)       \
  X(PrintRecSubtotalAdjustment)   \
  X(PrintRecTotal)                \
  X(PrintRecNotPaid)              \
  X(PrintRecTaxID)                \
  X(ResetPrinter)                 \
  X(BeginTraining)                \
  X(EndTraining)                  \
  X(PrintXReport)                 \
  X(PrintZReport)                 \
  X(GetData)                      \
  X(GetDate)                      \
  X(SetDate)                      \
  X(DirectIO)                     \
  X(GetDeviceEnabled)             \
  X(SetDeviceEnabled)             \
  X(GetResultCodeExtended)        \
  X(GetErrorString)               \
  X(GetAdditionalTrailer)         \
  X(SetAdditionalTrailer)         \
  X(SetPreLine)                   \
  X(SetFiscalReceiptType)         \
  X(GetRecEmpty)                  \
  X(GetRecNearEnd)                \
  X(GetTrainingModeActive)        \
  X(GetCoverOpen)                 \
  X(GetDayOpened)                 \
  X(GetPrinterState)              \
  X(GetRemainingFiscalMemory)

// A control made by a control library: the library is loaded with the control, every entry
// point is looked up at once (a library that lacks one is refused before any call), and the
// library is unloaded after the control is destroyed.
class kOposControlLibrary final : public kOposControl {
 public:
  explicit kOposControlLibrary(const std::string& aLibraryName);
  // The control is destroyed before the library is unloaded, because the Destroy entry point that
  // frees it lives in that library.
  ~kOposControlLibrary() override;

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
  // aOptArgs and aData are non-const references, so the call may both read and replace them.
  std::int32_t GetData(std::int32_t aDataItem, std::int32_t& aOptArgs, std::string& aData) override;
  std::int32_t GetDate(std::string& aDate) override;
  std::int32_t SetDate(const std::string& aDate) override;
  // As with GetData, aData and aString are in-out and may come back changed.
  std::int32_t DirectIO(std::int32_t aCommand, std::int32_t& aData, std::string& aString) override;

  // Property getters return their value directly (bool, int32 or string) rather than a status,
  // while every setter below returns an int32.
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
// Expands each name of the list into a member typed from its declaration in ZQRP_OPOS.h: X(Open)
// gives decltype(&ZQRP_OPOS_Open) fOpen = nullptr. Adding a name to the list adds the field, and a
// name with no matching ZQRP_OPOS_ function fails to compile.
#define ZQRP_OPOS_DECLARE_ENTRY(name) decltype(&ZQRP_OPOS_##name) f##name = nullptr;
  // One struct lets the whole table be declared from the single list, with every pointer starting
  // null.
  struct EntryPoints {
    ZQRP_OPOS_ENTRY_POINTS(ZQRP_OPOS_DECLARE_ENTRY)
  };
#undef ZQRP_OPOS_DECLARE_ENTRY

  // Declared before fEntry and fControl, so among the members it is destroyed last, after the
  // pointers into it.
  platform::DynamicLibrary fLibrary;
  EntryPoints fEntry;
  // zqrp_opos_control is used only through this pointer here, and it starts null.
  zqrp_opos_control* fControl = nullptr;
};

}  // namespace zqrp
