#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/Sockets.h"

namespace zqrp::platform {

// Where a request served by HttpDirect goes.
struct HttpDirectTarget {
  std::string host;  // a lower-case host name or an IPv4 address, as written in the URL
  std::string port;  // the port's digits; empty for the default port
  std::string path;  // the request target: path and query ("/" when the URL has none)
};

// Fills aTarget and answers true when aURL is one HttpDirect serves exactly as libcurl would:
// http:// (or no scheme, which libcurl takes for http), no user part, no fragment, a plain host
// and port, and a path of URL characters without dot segments. Anything else goes to libcurl.
bool ParseDirectTarget(std::string_view aURL, HttpDirectTarget& aTarget);

// Whether the environment names a proxy that libcurl would use for an http:// URL.
bool HttpProxyConfigured();

// Whether a request header set by the caller leaves the request as HttpDirect writes it: names
// that libcurl writes itself or treats apart (Host, Content-Length, Connection...) go to libcurl.
bool DirectHeaderAllowed(std::string_view aName);

// A plain HTTP/1.1 exchange on a connection kept between requests: the request written and the
// answer read straight on the socket, without libcurl's transfer machinery, for printers reached
// by http:// without proxy, authentication or cookies. The connection itself is made by libcurl,
// so a failure to connect reads exactly as it does there; later failures carry libcurl's codes
// and texts for the same failure. A kept connection found closed, or one that closes before any
// answer, is opened again and the request sent once more, as libcurl does.
class HttpDirect {
 public:
  HttpDirect();
  ~HttpDirect();
  HttpDirect(const HttpDirect&) = delete;
  HttpDirect& operator=(const HttpDirect&) = delete;

  // One request and its answer. aBody null: a GET; else a POST of aBody with aContentType
  // (libcurl's form type when empty).
  HttpAnswer Exchange(const HttpDirectTarget& aTarget,
                      const std::vector<std::pair<std::string, std::string>>& aHeaders,
                      const std::string& aUserAgent, const std::string& aContentType,
                      const std::string_view* aBody, long aConnectTimeoutMs, long aTimeoutMs);
  bool Connected() const { return fSocket != kNoSocket; }
  void Close();

 private:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { kDone, kFailed, kRetry };
  struct CurlCleanup {
    void operator()(void* aHandle) const;
  };

  bool Open(const HttpDirectTarget& aTarget, long aConnectTimeoutMs, long aTimeoutMs,
            HttpAnswer& aAnswer);
  bool StillOpen() const;
  Outcome SendAndReceive(bool aReused, Clock::time_point aStart, long aTimeoutMs,
                         HttpAnswer& aAnswer);

  std::unique_ptr<void, CurlCleanup> fCurl;  // the handle that made the connection
  SocketHandle fSocket = kNoSocket;
  std::string fHost;  // host and port of the open connection
  std::string fPort;
  std::string fRequest;  // the request being sent; its storage is kept between requests
  bool fHttp10 = false;  // the server answered in HTTP/1.0 on this connection
};

}  // namespace zqrp::platform
