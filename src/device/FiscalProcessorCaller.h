#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/DateTime.h"
#include "platform/DynamicLibrary.h"

namespace zqrp {

class kFiscalPrinterDevice;
struct zqFiscalCounters;

// Hands fiscal work to an external fiscal-processor library: it may rewrite receipts, computes
// X and Z counters and status values, and is told about the device at OPEN. Every entry point
// of the library is optional.
class kFiscalProcessorCaller {
 public:
  kFiscalProcessorCaller();
  ~kFiscalProcessorCaller();
  kFiscalProcessorCaller(const kFiscalProcessorCaller&) = delete;
  kFiscalProcessorCaller& operator=(const kFiscalProcessorCaller&) = delete;

  // Loads fName from the current directory (an absolute name as it is) and looks up the entry
  // points; raises "Unable to load library ..." when it cannot be loaded.
  void Init();

  bool OpenProcessor(const std::string& aXml);
  // aOutXml gets the library's output (also on failure); unchanged without the entry point.
  bool ProcessReceipt(const std::string& aInXml, std::string& aOutXml);
  bool ProcessReprintReceipt(const std::string& aInXml, std::string& aOutXml);
  // Fills the counters from the library's answer; False without the entry point or on failure.
  bool ProcessXReport(const std::string& aInXml, zqFiscalCounters& aCounters);
  bool ProcessZReport(const std::string& aInXml, zqFiscalCounters& aCounters);
  bool ProcessGetStatus(const std::string& aInXml, bool& aDayOpened, DateTime& aDateTime,
                        bool& aTrainingMode, std::string& aFirmwareVersion,
                        std::string& aSerialNumber, std::string& aFiscalMode);
  // Prints a report text as a non-fiscal document: the first line bold, size 2, centred.
  bool PrintReport(const std::string& aText, const std::string& aLayout,
                   kFiscalPrinterDevice& aPrinter);

  std::string fName;
  std::string fErrorMessage;
  bool fActive = false;
  std::int32_t fProcessorHandle = 0;

 private:
  struct EntryPoints;
  bool ProcessXZReport(void* aEntryPoint, const std::string& aInXml, zqFiscalCounters& aCounters);

  platform::DynamicLibrary fLibrary;
  std::unique_ptr<EntryPoints> fEntryPoints;
};

}  // namespace zqrp
