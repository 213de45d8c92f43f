#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api/Exports.h"
#include "device/FiscalPrinterDevice.h"

namespace zqrp {

// One call of a request export: parses the request into fHandler, finds (or creates) the device,
// runs one device operation and turns its result record into the result text.
class kFiscalPrinterWrapper {
 public:
  explicit kFiscalPrinterWrapper(const ExportInfo& aInfo);
  virtual ~kFiscalPrinterWrapper();
  kFiscalPrinterWrapper(const kFiscalPrinterWrapper&) = delete;
  kFiscalPrinterWrapper& operator=(const kFiscalPrinterWrapper&) = delete;

  virtual void ResetResult() = 0;
  // The result text, the error text (unescaped) and the status: -1 when Error, else 0.
  virtual void Format(std::string& aOutput, std::string& aErrorMessage, std::int16_t& aResult) = 0;
  virtual void Process(const std::string& aXml) = 0;
  // Ends the call with a failure before the request could be processed.
  virtual void Fail(const std::string& aMessage) = 0;

  // A wrapper for the export.
  static std::unique_ptr<kFiscalPrinterWrapper> Create(const ExportInfo& aInfo);

 protected:
  // The request text after the CP conversion, when the export applies it: aXml itself when
  // nothing changes (no copy of the request), else the converted text kept in aConverted.
  const std::string& ConvertRequest(const std::string& aXml, std::string& aConverted) const;
  // The device of the request's handle, or a new one when aMayCreate and no handle is given.
  // aCreated tells whether the device was created by this call.
  std::shared_ptr<kFiscalPrinterDevice> GetDevice(bool aMayCreate, bool& aCreated);

  const ExportInfo& fInfo;
  std::unique_ptr<kReceiptPrinterHandler> fHandler;
  std::shared_ptr<kFiscalPrinterDevice> fDevice;
  // Whether fDevice was created by this call.
  bool fCreatedDevice = false;
};

// Re-reads the texts of a request in the code page its CP parameter names (Greek for "gr");
// the text is unchanged when the request has no non-empty Parameters/CP.
std::string ApplyRequestCodePage(const std::string& aXml, int aAnsiCodePage);

// Runs one request export: the whole call frame. aReadRequest supplies the request text and
// may raise Exception for a text that cannot be read.
struct CallOutcome {
  std::string fOutput;
  std::string fErrorMessage;
  std::int16_t fStatus = -1;
};
CallOutcome RunExport(const ExportInfo& aInfo, const std::function<std::string()>& aReadRequest);

// The VERSION export: the version text of a registered driver, empty otherwise.
std::string DriverVersionText(const std::string& aDriverName);

}  // namespace zqrp
