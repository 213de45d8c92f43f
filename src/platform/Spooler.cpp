#include "platform/Spooler.h"

#include <cups/cups.h>

namespace zqrp::platform {

bool PrintRawJob(const std::string& aPrinterName, const std::string& aTitle,
                 const std::string& aBytes, std::string& aError) {
  cups_dest_t* destinations = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinations);
  // Queue names compare as CUPS compares them: without regard to case.
  cups_dest_t* destination = cupsGetDest(aPrinterName.c_str(), nullptr, count, destinations);
  if (!destination) {
    aError = "Printer [" + aPrinterName + "] not found";
    const char* reason = cupsLastErrorString();
    if (reason && *reason && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
      aError += std::string(": ") + reason;
    }
    cupsFreeDests(count, destinations);
    return false;
  }
  const std::string name = destination->name;
  cupsFreeDests(count, destinations);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), aTitle.c_str(), 0, nullptr);
  if (job == 0) {
    aError = cupsLastErrorString();
    return false;
  }
  bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, aTitle.c_str(), CUPS_FORMAT_RAW,
                              1) == HTTP_STATUS_CONTINUE;
  if (ok && !aBytes.empty()) {
    ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, aBytes.data(), aBytes.size()) ==
         HTTP_STATUS_CONTINUE;
  }
  const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str());
  ok = ok && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
  if (!ok) aError = cupsLastErrorString();
  return ok;
}

}  // namespace zqrp::platform
