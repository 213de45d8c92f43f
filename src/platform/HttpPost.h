#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "device/Connection.h"

namespace zqrp::platform {

struct HttpAnswer {
  bool ok = false;         // a 2xx status
  long status = 0;         // HTTP status code, 0 when no answer arrived
  std::string statusText;  // the reason phrase, or the transfer error
  std::string body;
};

// Initialises the HTTP and TLS libraries once per process. Called at library load: their own
// clean-up at process exit is then registered before the library's, and runs after it, once the
// library's threads have stopped using them.
void InitialiseHttpClient();

// Every post speaks only HTTP and HTTPS and follows no redirect. HTTPS peers must show a
// certificate valid for their host name, issued by an authority of the system's trust store (or
// of the ZQRP_CA_FILE setting), over TLS 1.2 or newer.

// Posts aBody to aURL with the given content type and authentication (basic, digest or bearer
// token in aPassword); time-outs in milliseconds.
HttpAnswer HttpPost(const std::string& aURL, const std::string& aBody,
                    const std::string& aContentType, zqHTTPAuthType aAuthType,
                    const std::string& aUser, const std::string& aPassword,
                    long aConnectTimeoutMs = 5000, long aTimeoutMs = 30000);

// A file sent as one part of a multipart/form-data body: the form field aName, the file's
// contents read from aPath and sent under its file name, with aContentType.
struct HttpFilePart {
  std::string name;
  std::string path;
  std::string contentType;
};

// Posts the files as a multipart/form-data body. When aCancel turns true the transfer stops
// within a fraction of a second and the answer tells "Cancelled".
HttpAnswer HttpPostFiles(const std::string& aURL, const std::vector<HttpFilePart>& aParts,
                         long aConnectTimeoutMs, long aTimeoutMs,
                         const std::atomic<bool>* aCancel = nullptr);

}  // namespace zqrp::platform
