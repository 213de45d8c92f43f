#pragma once

#include <string>

#include "device/Connection.h"

namespace zqrp::platform {

struct HttpAnswer {
  bool ok = false;         // a 2xx status
  long status = 0;         // HTTP status code, 0 when no answer arrived
  std::string statusText;  // the reason phrase, or the transfer error
  std::string body;
};

// Posts aBody to aURL with the given content type and authentication (basic, digest or bearer
// token in aPassword); time-outs in milliseconds.
HttpAnswer HttpPost(const std::string& aURL, const std::string& aBody,
                    const std::string& aContentType, zqHTTPAuthType aAuthType,
                    const std::string& aUser, const std::string& aPassword,
                    long aConnectTimeoutMs = 5000, long aTimeoutMs = 30000);

}  // namespace zqrp::platform
