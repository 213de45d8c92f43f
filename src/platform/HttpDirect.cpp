#include "platform/HttpDirect.h"

#include <curl/curl.h>

#include <cstdlib>

#include "platform/HttpAnswerReader.h"

namespace zqrp::platform {

namespace {

using Clock = std::chrono::steady_clock;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whole milliseconds on the steady clock, so changes to the wall clock do not shorten or stretch a
// deadline.
long MillisecondsSince(Clock::time_point aStart) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - aStart).count());
}

// kData means aReceived > 0, kEnd means the peer closed its side, and kError leaves the socket
// error in aError.
enum class Read { kData, kEnd, kError, kTimeout };

// Waits until the socket has input or the deadline passes, and reads what arrived into aBuffer
// (aReceived bytes).
Read ReadMore(SocketHandle aSocket, unsigned char* aBuffer, std::size_t aSize, long& aReceived,
              Clock::time_point aDeadline, int& aError) {
  // A wait of 0 is taken to mean the deadline has passed; a receive that would block or was
  // interrupted goes back to waiting.
  for (;;) {
    const int wait = MillisecondsUntil(aDeadline);
    if (wait == 0) return Read::kTimeout;
    const int ready = WaitForSocket(aSocket, false, wait, aError);
    if (ready < 0) return Read::kError;
    if (ready == 0) continue;  // the deadline is checked again
    aReceived = ReceiveSome(aSocket, aBuffer, aSize, aError);
    if (aReceived > 0) return Read::kData;
    if (aReceived == 0) return Read::kEnd;
    if (!SocketWouldBlock(aError) && !SocketInterrupted(aError)) return Read::kError;
  }
}

}  // namespace

bool ParseDirectTarget(std::string_view aURL, HttpDirectTarget& aTarget) {
  const auto scheme = aURL.find("://");
  if (scheme != std::string_view::npos) {
    if (!SameAsciiNoCase(aURL.substr(0, scheme), "http")) return false;
    aURL.remove_prefix(scheme + 3);
  } else {
    // Without a scheme libcurl takes the protocol from some host names.
    for (const std::string_view prefix : {"ftp.", "dict.", "ldap.", "imap.", "smtp.", "pop3."}) {
      // These host-name prefixes make libcurl pick another protocol, so such URLs are left to it.
      if (aURL.substr(0, prefix.size()) == prefix) return false;
    }
  }
  // A URL with no slash is all authority: "printer.local:8080" gives host "printer.local", port
  // "8080" and path "/".
  const auto slash = aURL.find('/');
  const std::string_view authority = aURL.substr(0, slash);
  const std::string_view path =
      slash == std::string_view::npos ? std::string_view("/") : aURL.substr(slash);
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return false;
  for (const char c : host) {
    // Only lower-case letters, digits, '.' and '-' pass. Upper-case hosts, IPv6 brackets, and the
    // '@' of a user part all send the URL to libcurl, as do '?' and '#' before the first slash.
    if (!((c >= 'a' && c <= 'z') || IsDigit(c) || c == '.' || c == '-')) return false;
  }
  std::string_view port;
  if (colon != std::string_view::npos) {
    port = authority.substr(colon + 1);
    // An empty port ("host:"), more than five digits, a leading zero and an explicit "80" are all
    // refused.
    if (port.empty() || port.size() > 5 || port.front() == '0' || port == "80") return false;
    long number = 0;
    for (const char c : port) {
      if (!IsDigit(c)) return false;
      number = number * 10 + (c - '0');
    }
    // Five digits can reach 99999, so the range is checked after the digits: "70000" is refused.
    if (number > 65535) return false;
  }
  static constexpr std::string_view kPathCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?%";
  // The '#' of a fragment, spaces and non-ASCII bytes are outside this set and refuse the URL.
  if (path.find_first_not_of(kPathCharacters) != std::string_view::npos) return false;
  // Besides "/./" and "/../", this refuses any segment that begins with a dot, such as "/.hidden".
  if (path.find("/.") != std::string_view::npos) return false;
  // aTarget is written only on success; a refused URL leaves it untouched.
  aTarget.host.assign(host);
  aTarget.port.assign(port);
  aTarget.path.assign(path);
  return true;
}

bool HttpProxyConfigured() {
  // Only the lower-case http_proxy is consulted, but all_proxy in both cases; a variable set to an
  // empty string counts as unset.
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Names are compared without regard to case; the listed ones are either written by Exchange itself
// or change how the transfer runs.
bool DirectHeaderAllowed(std::string_view aName) {
  for (const std::string_view own :
       {"host", "accept", "user-agent", "content-type", "content-length", "transfer-encoding",
        "connection", "expect", "authorization", "cookie", "te"}) {
    if (SameAsciiNoCase(aName, own)) return false;
  }
  return true;
}

void HttpDirect::CurlCleanup::operator()(void* aHandle) const {
  curl_easy_cleanup(aHandle);
}

HttpDirect::HttpDirect() = default;

HttpDirect::~HttpDirect() = default;

// Freeing the easy handle closes the connection it made; fSocket is only forgotten here. Clearing
// fHttp10 makes the next connection start in HTTP/1.1.
void HttpDirect::Close() {
  fCurl.reset();  // closes the socket
  fSocket = kNoSocket;
  fHost.clear();
  fPort.clear();
  fHttp10 = false;
}

bool HttpDirect::Open(const HttpDirectTarget& aTarget, long aConnectTimeoutMs, long aTimeoutMs,
                      HttpAnswer& aAnswer) {
  Close();
  fCurl.reset(curl_easy_init());
  CURL* c = fCurl.get();
  if (!c) {
    aAnswer.error = "Unable to create an HTTP client";
    return false;
  }
  std::string url = "http://" + aTarget.host;
  if (!aTarget.port.empty()) url.append(":").append(aTarget.port);
  url += '/';
  char errorBuffer[CURL_ERROR_SIZE];
  errorBuffer[0] = '\0';
  // The path of this URL is irrelevant: with CONNECT_ONLY libcurl only resolves and connects, then
  // stops.
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, aConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, aTimeoutMs);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode result = curl_easy_perform(c);
  // errorBuffer lives on this stack frame, so libcurl's pointer to it must be cleared before
  // returning.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_socket_t socket = CURL_SOCKET_BAD;
  // The socket stays owned by the easy handle, which is why fCurl is kept for as long as the
  // connection is used.
  if (result == CURLE_OK && curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD) {
    fSocket = static_cast<SocketHandle>(socket);
    fHost = aTarget.host;
    fPort = aTarget.port;
    return true;
  }
  // A connect that reports success but yields no socket is reported as a failure to connect.
  FailHttpAnswer(aAnswer, result == CURLE_OK ? CURLE_COULDNT_CONNECT : result, errorBuffer);
  Close();
  return false;
}

bool HttpDirect::StillOpen() const {
  // An idle connection has nothing to read: input there is the peer's close or a stray answer.
  int error = 0;
  // Input pending, or an error from the wait, both count as closed.
  return WaitForSocket(fSocket, false, 0, error) == 0;
}

HttpAnswer HttpDirect::Exchange(const HttpDirectTarget& aTarget,
                                const std::vector<std::pair<std::string, std::string>>& aHeaders,
                                const std::string& aUserAgent, const std::string& aContentType,
                                const std::string_view* aBody, long aConnectTimeoutMs,
                                long aTimeoutMs) {
  const Clock::time_point start = Clock::now();
  const bool sameEndpoint = fHost == aTarget.host && fPort == aTarget.port;
  // A kept connection to another host or port, or one found closed, is dropped before the request
  // is built.
  if (fSocket != kNoSocket && (!sameEndpoint || !StillOpen())) Close();
  fRequest.clear();
  // A server that answered in HTTP/1.0 on this connection is asked in HTTP/1.0 (as libcurl does).
  fRequest.append(aBody ? "POST " : "GET ").append(aTarget.path);
  fRequest.append(fHttp10 ? " HTTP/1.0\r\nHost: " : " HTTP/1.1\r\nHost: ");
  // The request ends in " HTTP/1.x\r\nHost: " here, and the eight characters "\r\nHost: " follow
  // the digit, so size - 9 indexes the minor version digit.
  const std::size_t versionDigit = fRequest.size() - 9;
  fRequest.append(aTarget.host);
  if (!aTarget.port.empty()) fRequest.append(":").append(aTarget.port);
  fRequest.append("\r\n");
  if (!aUserAgent.empty()) fRequest.append("User-Agent: ").append(aUserAgent).append("\r\n");
  fRequest.append("Accept: */*\r\n");
  for (const auto& [name, value] : aHeaders) {
    fRequest.append(name).append(": ").append(value).append("\r\n");
  }
  if (aBody) {
    if (!aContentType.empty()) {
      fRequest.append("Content-Type: ").append(aContentType).append("\r\n");
    }
    fRequest.append("Content-Length: ").append(std::to_string(aBody->size())).append("\r\n");
    if (aContentType.empty()) {
      fRequest.append("Content-Type: application/x-www-form-urlencoded\r\n");
    }
    // The body is appended to the headers and sent as one buffer; an empty body still carries
    // "Content-Length: 0".
    fRequest.append("\r\n").append(*aBody);
  } else {
    fRequest.append("\r\n");
  }

  // Retries are allowed only on the first attempt over a kept socket. After a retry Close clears
  // fSocket, so the request is sent at most twice.
  for (int attempt = 0;; ++attempt) {
    HttpAnswer answer;
    const bool reused = fSocket != kNoSocket;
    if (!reused) {
      // The connect gets whatever remains of the whole budget. The floor of 1 ms matters because a
      // CURLOPT_TIMEOUT_MS of 0 would mean no limit.
      const long left = aTimeoutMs - MillisecondsSince(start);
      if (!Open(aTarget, aConnectTimeoutMs, left > 0 ? left : 1, answer)) return answer;
      // The request was built while fHttp10 could still be true. If a kept HTTP/1.0 connection is
      // found closed, the retry rewrites '0' to '1'.
      fRequest[versionDigit] = '1';  // a new connection is asked in HTTP/1.1
    }
    const Outcome outcome = SendAndReceive(reused && attempt == 0, start, aTimeoutMs, answer);
    if (outcome == Outcome::kRetry) {
      Close();
      continue;
    }
    // After kDone the connection stays open unless the reader already closed it.
    if (outcome == Outcome::kFailed) Close();
    return answer;
  }
}

HttpDirect::Outcome HttpDirect::SendAndReceive(bool aReused, Clock::time_point aStart,
                                               long aTimeoutMs, HttpAnswer& aAnswer) {
  // The deadline counts from the start of Exchange, so connecting and any retry share aTimeoutMs.
  const Clock::time_point deadline = aStart + std::chrono::milliseconds(aTimeoutMs);
  HttpAnswerReader reader(aAnswer);
  const auto timedOut = [&] {
    std::string detail = "Operation timed out after " + std::to_string(MillisecondsSince(aStart)) +
                         " milliseconds with " + std::to_string(reader.BodyBytes());
    // This mirrors libcurl's wording, e.g. "Operation timed out after 30001 milliseconds with 512
    // out of 2048 bytes received"; ExpectedBytes is negative when the length is unknown.
    if (reader.ExpectedBytes() >= 0) detail += " out of " + std::to_string(reader.ExpectedBytes());
    FailHttpAnswer(aAnswer, CURLE_OPERATION_TIMEDOUT, detail + " bytes received");
    return Outcome::kFailed;
  };

  // The request.
  int error = 0;
  std::size_t sent = 0;
  while (sent < fRequest.size()) {
    const long n = SendSome(fSocket, reinterpret_cast<const unsigned char*>(fRequest.data()) + sent,
                            fRequest.size() - sent, error);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    // A send that would block waits for writability. A failed wait, a send of 0 bytes, or any
    // other error falls through to the retry or the failure below.
    if (n < 0 && (SocketWouldBlock(error) || SocketInterrupted(error))) {
      const int wait = MillisecondsUntil(deadline);
      if (wait == 0) return timedOut();
      if (WaitForSocket(fSocket, true, wait, error) >= 0) continue;
    }
    if (aReused) return Outcome::kRetry;
    FailHttpAnswer(aAnswer, CURLE_SEND_ERROR, "Send failure: " + SocketErrorText(error));
    return Outcome::kFailed;
  }

  // The answer, handed to the reader as it arrives.
  unsigned char buffer[16384];
  for (;;) {
    long received = 0;
    HttpAnswerReader::State state = HttpAnswerReader::State::kMore;
    switch (ReadMore(fSocket, buffer, sizeof buffer, received, deadline, error)) {
      case Read::kData:
        state = reader.Take(std::string_view(reinterpret_cast<const char*>(buffer),
                                             static_cast<std::size_t>(received)));
        break;
      case Read::kTimeout:
        return timedOut();
      case Read::kEnd:
        // A kept connection that the peer closes before sending any byte is taken as stale and
        // reopened; otherwise End decides whether the answer is complete.
        if (reader.NothingReceived() && aReused) return Outcome::kRetry;
        state = reader.End();
        break;
      case Read::kError:
        if (reader.NothingReceived() && aReused) return Outcome::kRetry;
        FailHttpAnswer(aAnswer, CURLE_RECV_ERROR, "Recv failure: " + SocketErrorText(error));
        return Outcome::kFailed;
    }
    if (state == HttpAnswerReader::State::kMore) continue;
    if (state == HttpAnswerReader::State::kFailed) return Outcome::kFailed;
    // The version is remembered for the next request on this same connection.
    fHttp10 = reader.Http10();
    if (!reader.KeepConnection()) Close();
    return Outcome::kDone;
  }
}

}  // namespace zqrp::platform
