#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "api/Results.h"
#include "device/ReceiptPrinterHandler.h"

namespace zqrp {

// An open printer device: created by OPEN (or PAY) through the driver registry, addressed by
// its handle, freed by CLOSE. Each public operation fills the result record of its export.
class kFiscalPrinterDevice {
 public:
  virtual ~kFiscalPrinterDevice() = default;
  kFiscalPrinterDevice(const kFiscalPrinterDevice&) = delete;
  kFiscalPrinterDevice& operator=(const kFiscalPrinterDevice&) = delete;

  // "Version " + version + " - " + release date in the host's short date format.
  static std::string GetDriverVersion();

  // The device log and its transport error state.
  virtual std::string GetLogFileName() const = 0;
  virtual void ResetCustomError() = 0;
  virtual void LogError(std::string_view aMessage) = 0;

  // Driver set-up after a successful open.
  virtual void Init() = 0;

  virtual void Pub_PrintReceipt(kReceiptPrinterHandler& aHandler, _int_PRINTFR_result& aResult) = 0;
  virtual void Pub_RePrintReceipt(kReceiptPrinterHandler& aHandler,
                                  _int_REPRINTFR_result& aResult) = 0;
  virtual void Pub_PrintXReport(kReceiptPrinterHandler& aHandler, _int_PRINTXR_result& aResult) = 0;
  virtual void Pub_PrintZReport(kReceiptPrinterHandler& aHandler, _int_PRINTZR_result& aResult) = 0;
  virtual void Pub_PrintNFReceipt(kReceiptPrinterHandler& aHandler,
                                  _int_PRINTNFR_result& aResult) = 0;
  virtual void Pub_WriteDisplay(kReceiptPrinterHandler& aHandler, _int_DISPLAY_result& aResult) = 0;
  virtual void Pub_OpenDrawer(kReceiptPrinterHandler& aHandler, _int_OPENDR_result& aResult) = 0;
  virtual void Pub_GetStatus(kReceiptPrinterHandler& aHandler, _int_GETSTATUS_result& aResult) = 0;
  virtual void Pub_SetDateTime(kReceiptPrinterHandler& aHandler,
                               _int_SETDATETIME_result& aResult) = 0;
  virtual void Pub_Open(kReceiptPrinterHandler& aHandler, _int_OPEN_result& aResult) = 0;
  virtual void Pub_Close(kReceiptPrinterHandler& aHandler, _int_CLOSE_result& aResult) = 0;
  virtual void Pub_GetDrawerStatus(kReceiptPrinterHandler& aHandler,
                                   _int_GETDRSTATUS_result& aResult) = 0;
  virtual void Pub_Set(kReceiptPrinterHandler& aHandler, _int_SET_result& aResult) = 0;
  virtual void Pub_EJReport(kReceiptPrinterHandler& aHandler, _int_EJREPORT_result& aResult) = 0;
  virtual void Pub_GetVatTable(kReceiptPrinterHandler& aHandler,
                               _int_GETVATTABLE_result& aResult) = 0;
  virtual void Pub_SetVatTable(kReceiptPrinterHandler& aHandler,
                               _int_SETVATTABLE_result& aResult) = 0;
  virtual void Pub_GetDeptTable(kReceiptPrinterHandler& aHandler,
                                _int_GETDEPTTABLE_result& aResult) = 0;
  virtual void Pub_SetDeptTable(kReceiptPrinterHandler& aHandler,
                                _int_SETDEPTTABLE_result& aResult) = 0;
  virtual void Pub_Pay(kReceiptPrinterHandler& aHandler, _int_PAY_result& aResult) = 0;
  virtual void Pub_GetLotteryReceiptStatus(kReceiptPrinterHandler& aHandler,
                                           _int_GETLOTTERYRCPTSTATUS_result& aResult) = 0;
  virtual void Pub_GetEJFiles(kReceiptPrinterHandler& aHandler,
                              _int_GETEJFILES_result& aResult) = 0;

  std::int32_t fHandle = 0;
  std::string fXmlString;
  // Calls on one device run one at a time.
  std::mutex fCallMutex;

 protected:
  kFiscalPrinterDevice() = default;
};

// A driver class: its virtual constructor, which reads the request's parameters.
struct kFiscalPrinterClass {
  std::function<std::unique_ptr<kFiscalPrinterDevice>(kReceiptPrinterHandler&)> Create;
};

}  // namespace zqrp
