#pragma once

#include <string>

namespace zqrp::platform {

// Sends aBytes as one RAW job named aTitle to the print queue aPrinterName (CUPS). Answers false
// with the reason in aError when the queue does not exist or the job fails.
bool PrintRawJob(const std::string& aPrinterName, const std::string& aTitle,
                 const std::string& aBytes, std::string& aError);

}  // namespace zqrp::platform
