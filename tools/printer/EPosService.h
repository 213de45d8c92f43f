#pragma once

#include <string>
#include <string_view>

#include "printer/Http.h"

namespace zqrp::printer {

// The ePOS-Print web service of the virtual printer.

inline constexpr std::string_view kEPosServicePath = "/cgi-bin/epos/service.cgi";

// Whether aRequest posts a print job to the service.
bool IsEPosJob(const HttpRequest& aRequest);

// The answer to aRequest: for a job, the SOAP envelope of the printer's response, a success or,
// with aFailCode, a failure with that code; 405 for another method on the service path, 404
// for other paths.
HttpAnswer EPosAnswer(const HttpRequest& aRequest, std::string_view aFailCode);

}  // namespace zqrp::printer
