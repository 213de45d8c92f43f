#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/Connection.h"

namespace zqrp::platform {

// Initialises the HTTP and TLS libraries once per process. Called at library load: their own
// clean-up at process exit is then registered before the library's, and runs after it, once the
// library's threads have stopped using them.
void InitialiseHttpClient();

// What came back from a request.
struct HttpAnswer {
  bool ok = false;          // a 2xx status
  long status = 0;          // the status code; 0 when no answer arrived
  std::string statusText;   // the reason phrase of the status line
  std::string statusLine;   // the status line as received ("HTTP/1.1 404 Not Found")
  std::string contentType;  // the answer's Content-Type header
  std::string body;
  std::string error;        // why the transfer failed, as a fixed text; empty when it did not
  std::string errorDetail;  // the same with its particulars (host, port, time, TLS reason)
  int failReason = 0;       // the transfer's error code; 0 when an answer arrived
};

// How a client talks to its server.
struct HttpOptions {
  zqHTTPAuthType authType = at_None;
  std::string user;
  std::string password;  // the password, or the bearer token
  long connectTimeoutMs = 5000;
  long timeoutMs = 30000;  // the whole request
  // Checks the certificate and the host name of HTTPS servers. Off only for a printer that a
  // store has set up with a certificate of its own.
  bool verifyTls = true;
  std::string userAgent;
  bool cookies = false;  // keeps the cookies of the answers in memory and sends them back
};

// An HTTP(S) client that keeps its connection open between requests. Every request speaks only
// HTTP and HTTPS and follows no redirect. Plain http:// requests without proxy, authentication or
// cookies are exchanged directly on the socket (HttpDirect); the others go through libcurl. HTTPS
// servers must show, over TLS 1.2 or newer, a certificate valid for their host name issued by an
// authority of the system's trust store (or of the ZQRP_CA_FILE setting), unless verifyTls is off.
// Not for use by two threads at once.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpOptions& Options() { return fOptions; }
  // Sets a request header sent with every request, replacing one of the same name (case
  // ignored); an empty value removes it. Raises Exception for a name or value that would break
  // the request (line breaks, a name that is not a token).
  void SetHeader(const std::string& aName, const std::string& aValue);

  // Posts aBody with the content type (none when empty).
  HttpAnswer Post(const std::string& aURL, std::string_view aBody, const std::string& aContentType);
  HttpAnswer Get(const std::string& aURL);
  // Whether the connection of the last request is still open.
  bool Connected() const;
  // Closes the connection.
  void Close();

 private:
  struct State;
  // Whether the request goes through the direct exchange (see HttpDirect).
  bool DirectServes(const std::string& aURL);
  HttpAnswer Perform(const std::string& aURL, const std::string& aContentType,
                     const std::string_view* aBody);

  HttpOptions fOptions;
  std::vector<std::pair<std::string, std::string>> fHeaders;
  std::unique_ptr<State> fState;
};

// A file sent as one part of a multipart/form-data body: the form field aName, the file's
// contents read from aPath and sent under its file name, with aContentType.
struct HttpFilePart {
  std::string name;
  std::string path;
  std::string contentType;
};

// Posts the files as a multipart/form-data body, on a connection of its own. When aCancel turns
// true the transfer stops within a fraction of a second and the answer's error is "Cancelled".
HttpAnswer HttpPostFiles(const std::string& aURL, const std::vector<HttpFilePart>& aParts,
                         long aConnectTimeoutMs, long aTimeoutMs,
                         const std::atomic<bool>* aCancel = nullptr);

// aURL with the password of its user part, if any, replaced by "***": the form logs may show.
std::string URLForLog(std::string_view aURL);

}  // namespace zqrp::platform
