#include "platform/HttpDirect.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>

namespace zqrp::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The most an answer's status line and headers may take.
constexpr std::size_t kMaxHeadBytes = 100 * 1024;

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool SameNoCase(std::string_view aLeft, std::string_view aRight) {
  if (aLeft.size() != aRight.size()) return false;
  for (std::size_t i = 0; i < aLeft.size(); ++i) {
    if (Lower(aLeft[i]) != Lower(aRight[i])) return false;
  }
  return true;
}

// Whether aList (a header value of comma-separated tokens) names aToken.
bool HasToken(std::string_view aList, std::string_view aToken) {
  while (!aList.empty()) {
    const auto comma = aList.find(',');
    std::string_view item = aList.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (SameNoCase(item, aToken)) return true;
    if (comma == std::string_view::npos) break;
    aList.remove_prefix(comma + 1);
  }
  return false;
}

std::string_view Trim(std::string_view aText) {
  while (!aText.empty() && (aText.front() == ' ' || aText.front() == '\t')) aText.remove_prefix(1);
  while (!aText.empty() && (aText.back() == ' ' || aText.back() == '\t' || aText.back() == '\r')) {
    aText.remove_suffix(1);
  }
  return aText;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void Fail(HttpAnswer& aAnswer, CURLcode aCode, const std::string& aDetail) {
  aAnswer.ok = false;
  aAnswer.failReason = static_cast<int>(aCode);
  aAnswer.error = curl_easy_strerror(aCode);
  aAnswer.errorDetail = aDetail.empty() ? aAnswer.error : aDetail;
}

long MillisecondsLeft(Clock::time_point aDeadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(aDeadline - Clock::now());
  return left.count() > 0 ? static_cast<long>(left.count()) : 0;
}

long MillisecondsSince(Clock::time_point aStart) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - aStart).count());
}

enum class Read { kData, kEnd, kError, kTimeout };

// Waits until the socket has input or the deadline passes, and appends what arrived to aInput.
Read ReadMore(SocketHandle aSocket, std::string& aInput, Clock::time_point aDeadline, int& aError) {
  for (;;) {
    const long wait = MillisecondsLeft(aDeadline);
    if (wait <= 0) return Read::kTimeout;
    const int ready = WaitForSocket(aSocket, false, static_cast<int>(wait), aError);
    if (ready < 0) return Read::kError;
    if (ready == 0) continue;  // the deadline is checked again
    unsigned char buffer[16384];
    const long received = ReceiveSome(aSocket, buffer, sizeof buffer, aError);
    if (received > 0) {
      aInput.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(received));
      return Read::kData;
    }
    if (received == 0) return Read::kEnd;
    if (!SocketWouldBlock(aError) && !SocketInterrupted(aError)) return Read::kError;
  }
}

// Where the head that starts aInput ends: the blank line after the status line and headers
// (lines may end in CR LF or LF alone). aBodyStart is set past the blank line.
bool FindHeadEnd(std::string_view aInput, std::size_t& aBodyStart) {
  for (auto at = aInput.find('\n'); at != std::string_view::npos; at = aInput.find('\n', at + 1)) {
    if (at + 1 < aInput.size() && aInput[at + 1] == '\n') {
      aBodyStart = at + 2;
      return true;
    }
    if (at + 2 < aInput.size() && aInput[at + 1] == '\r' && aInput[at + 2] == '\n') {
      aBodyStart = at + 3;
      return true;
    }
  }
  return false;
}

// The answer's head as read from its lines.
struct Head {
  long status = 0;
  bool http10 = false;
  bool chunked = false;
  bool close = false;
  bool keepAlive = false;
  long long contentLength = -1;  // -1: not given
};

// Reads the status line into aAnswer and the headers into aHead; false with aAnswer failed when
// the head is not one of HTTP/1.x.
bool ParseHead(std::string_view aHead, Head& aParsed, HttpAnswer& aAnswer) {
  auto lineEnd = aHead.find('\n');
  std::string_view line = aHead.substr(0, lineEnd);
  // "HTTP/1.0" or "HTTP/1.1", a blank and a code of three digits. Another version with a code
  // ("HTTP/2 200") is refused by name, as libcurl does when it does not speak it.
  std::size_t codeAt = 0;
  if (line.size() >= 9 && line.substr(0, 7) == "HTTP/1." && IsDigit(line[7]) && line[8] == ' ') {
    codeAt = 9;
  } else if (line.size() >= 7 && line.substr(0, 5) == "HTTP/" && IsDigit(line[5]) &&
             line[6] == ' ') {
    codeAt = 7;
  }
  if (codeAt == 0 || line.size() < codeAt + 3 || !IsDigit(line[codeAt]) ||
      !IsDigit(line[codeAt + 1]) || !IsDigit(line[codeAt + 2])) {
    Fail(aAnswer, CURLE_UNSUPPORTED_PROTOCOL, "Unsupported HTTP version in response");
    return false;
  }
  if (codeAt == 7 || (line[7] != '0' && line[7] != '1')) {
    const std::string version =
        codeAt == 7 ? std::string(1, line[5]) + ".0" : "1." + std::string(1, line[7]);
    Fail(aAnswer, CURLE_UNSUPPORTED_PROTOCOL,
         "Unsupported HTTP version (" + version + ") in response");
    return false;
  }
  if (line.size() > codeAt + 3 && IsDigit(line[codeAt + 3])) {
    Fail(aAnswer, CURLE_UNSUPPORTED_PROTOCOL, "Unsupported response code in HTTP response");
    return false;
  }
  aParsed.status =
      (line[codeAt] - '0') * 100 + (line[codeAt + 1] - '0') * 10 + (line[codeAt + 2] - '0');
  aParsed.http10 = codeAt == 9 && line[7] == '0';
  aAnswer.status = aParsed.status;
  std::string_view status = line;
  while (!status.empty() && (status.back() == '\r' || status.back() == ' '))
    status.remove_suffix(1);
  while (!status.empty() && status.front() == ' ') status.remove_prefix(1);
  aAnswer.statusLine.assign(status);
  const auto first = aAnswer.statusLine.find(' ');
  const auto second = aAnswer.statusLine.find(' ', first + 1);
  aAnswer.statusText =
      second == std::string::npos ? std::string() : aAnswer.statusLine.substr(second + 1);
  aAnswer.contentType.clear();
  while (lineEnd != std::string_view::npos) {
    const auto start = lineEnd + 1;
    lineEnd = aHead.find('\n', start);
    line = aHead.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameNoCase(name, "content-type")) {
      aAnswer.contentType.assign(value);
    } else if (SameNoCase(name, "content-length")) {
      long long length = 0;
      bool valid = !value.empty() && value.size() <= 18;
      for (const char c : value) {
        valid = valid && IsDigit(c);
        length = length * 10 + (c - '0');
      }
      if (!valid) {
        Fail(aAnswer, CURLE_WEIRD_SERVER_REPLY, "Invalid Content-Length: value");
        return false;
      }
      aParsed.contentLength = length;
    } else if (SameNoCase(name, "transfer-encoding")) {
      aParsed.chunked = aParsed.chunked || HasToken(value, "chunked");
    } else if (SameNoCase(name, "connection")) {
      aParsed.close = aParsed.close || HasToken(value, "close");
      aParsed.keepAlive = aParsed.keepAlive || HasToken(value, "keep-alive");
    }
  }
  return true;
}

// Decodes a chunked body as it arrives, appending the chunks' data to the body (a chunk's data
// as far as it has come, as libcurl hands it on).
class ChunkDecoder {
 public:
  // Decodes what aInput holds from aAt on, moving aAt past it. Answers 1 at the end of the body
  // (past the trailers), 0 when more input is needed, -1 on a malformed chunk, -2 when the body
  // grows past kMaxHttpBodyBytes.
  int Decode(std::string_view aInput, std::size_t& aAt, std::string& aBody) {
    for (;;) {
      if (fState == State::kData) {
        const std::size_t take = std::min(fLeft, aInput.size() - aAt);
        if (take > kMaxHttpBodyBytes - aBody.size()) return -2;
        aBody.append(aInput.substr(aAt, take));
        aAt += take;
        fLeft -= take;
        if (fLeft > 0) return 0;
        fState = State::kDataEnd;
      }
      const auto lineEnd = aInput.find('\n', aAt);
      if (lineEnd == std::string_view::npos) return 0;
      const std::string_view line = aInput.substr(aAt, lineEnd - aAt);
      aAt = lineEnd + 1;
      switch (fState) {
        case State::kDataEnd:
          if (!line.empty() && line != "\r") return -1;
          fState = State::kSize;
          break;
        case State::kTrailers:
          if (line.empty() || line == "\r") return 1;
          break;
        default:
          if (!ReadSize(line)) return -1;
          fState = fLeft == 0 ? State::kTrailers : State::kData;
          break;
      }
    }
  }

 private:
  enum class State { kSize, kData, kDataEnd, kTrailers };

  // The hexadecimal size that starts a chunk's line, and maybe its extensions.
  bool ReadSize(std::string_view aLine) {
    fLeft = 0;
    std::size_t digits = 0;
    for (; digits < aLine.size(); ++digits) {
      const char c = Lower(aLine[digits]);
      const int value = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
      if (value < 0) break;
      if (digits == 15) return false;
      fLeft = fLeft * 16 + static_cast<std::size_t>(value);
    }
    const std::string_view rest = Trim(aLine.substr(digits));
    return digits > 0 && (rest.empty() || rest.front() == ';');
  }

  State fState = State::kSize;
  std::size_t fLeft = 0;
};

}  // namespace

bool ParseDirectTarget(std::string_view aURL, HttpDirectTarget& aTarget) {
  const auto scheme = aURL.find("://");
  if (scheme != std::string_view::npos) {
    if (!SameNoCase(aURL.substr(0, scheme), "http")) return false;
    aURL.remove_prefix(scheme + 3);
  } else {
    // Without a scheme libcurl takes the protocol from some host names.
    for (const std::string_view prefix : {"ftp.", "dict.", "ldap.", "imap.", "smtp.", "pop3."}) {
      if (aURL.substr(0, prefix.size()) == prefix) return false;
    }
  }
  const auto slash = aURL.find('/');
  const std::string_view authority = aURL.substr(0, slash);
  const std::string_view path =
      slash == std::string_view::npos ? std::string_view("/") : aURL.substr(slash);
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return false;
  for (const char c : host) {
    if (!((c >= 'a' && c <= 'z') || IsDigit(c) || c == '.' || c == '-')) return false;
  }
  std::string_view port;
  if (colon != std::string_view::npos) {
    port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.front() == '0' || port == "80") return false;
    long number = 0;
    for (const char c : port) {
      if (!IsDigit(c)) return false;
      number = number * 10 + (c - '0');
    }
    if (number > 65535) return false;
  }
  static constexpr std::string_view kPathCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?%";
  if (path.find_first_not_of(kPathCharacters) != std::string_view::npos) return false;
  if (path.find("/.") != std::string_view::npos) return false;
  aTarget.host.assign(host);
  aTarget.port.assign(port);
  aTarget.path.assign(path);
  return true;
}

bool HttpProxyConfigured() {
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool DirectHeaderAllowed(std::string_view aName) {
  for (const std::string_view own :
       {"host", "accept", "user-agent", "content-type", "content-length", "transfer-encoding",
        "connection", "expect", "authorization", "cookie", "te"}) {
    if (SameNoCase(aName, own)) return false;
  }
  return true;
}

void HttpDirect::CurlCleanup::operator()(void* aHandle) const {
  curl_easy_cleanup(aHandle);
}

HttpDirect::HttpDirect() = default;

HttpDirect::~HttpDirect() = default;

void HttpDirect::Close() {
  fCurl.reset();  // closes the socket
  fSocket = kNoSocket;
  fEndpoint.clear();
  fInput.clear();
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
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, aConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, aTimeoutMs);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode result = curl_easy_perform(c);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (result == CURLE_OK && curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD) {
    fSocket = static_cast<SocketHandle>(socket);
    fEndpoint = aTarget.host + ":" + aTarget.port;  // as Exchange compares it
    return true;
  }
  Fail(aAnswer, result == CURLE_OK ? CURLE_COULDNT_CONNECT : result, errorBuffer);
  Close();
  return false;
}

bool HttpDirect::StillOpen() const {
  // An idle connection has nothing to read: input there is the peer's close or a stray answer.
  int error = 0;
  return WaitForSocket(fSocket, false, 0, error) == 0;
}

HttpAnswer HttpDirect::Exchange(const HttpDirectTarget& aTarget,
                                const std::vector<std::pair<std::string, std::string>>& aHeaders,
                                const std::string& aUserAgent, const std::string& aContentType,
                                const std::string_view* aBody, long aConnectTimeoutMs,
                                long aTimeoutMs) {
  const Clock::time_point start = Clock::now();
  const std::string endpoint = aTarget.host + ":" + aTarget.port;
  const bool sameEndpoint = endpoint == fEndpoint;
  if (fSocket != kNoSocket && (!sameEndpoint || !StillOpen())) Close();
  fRequest.clear();
  // A server that answered in HTTP/1.0 on this connection is asked in HTTP/1.0 (as libcurl does).
  fRequest.append(aBody ? "POST " : "GET ").append(aTarget.path);
  fRequest.append(fHttp10 ? " HTTP/1.0\r\nHost: " : " HTTP/1.1\r\nHost: ");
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
    if (!aContentType.empty())
      fRequest.append("Content-Type: ").append(aContentType).append("\r\n");
    fRequest.append("Content-Length: ").append(std::to_string(aBody->size())).append("\r\n");
    if (aContentType.empty()) {
      fRequest.append("Content-Type: application/x-www-form-urlencoded\r\n");
    }
    fRequest.append("\r\n").append(*aBody);
  } else {
    fRequest.append("\r\n");
  }

  for (int attempt = 0;; ++attempt) {
    HttpAnswer answer;
    const bool reused = fSocket != kNoSocket;
    if (!reused) {
      const long left = aTimeoutMs - MillisecondsSince(start);
      if (!Open(aTarget, aConnectTimeoutMs, left > 0 ? left : 1, answer)) return answer;
      fRequest[versionDigit] = '1';  // a new connection is asked in HTTP/1.1
    }
    const Outcome outcome = SendAndReceive(reused && attempt == 0, start, aTimeoutMs, answer);
    if (outcome == Outcome::kRetry) {
      Close();
      continue;
    }
    if (outcome == Outcome::kFailed) Close();
    return answer;
  }
}

HttpDirect::Outcome HttpDirect::SendAndReceive(bool aReused, Clock::time_point aStart,
                                               long aTimeoutMs, HttpAnswer& aAnswer) {
  const Clock::time_point deadline = aStart + std::chrono::milliseconds(aTimeoutMs);
  long long bodyBytes = 0;
  long long expected = -1;
  const auto timedOut = [&] {
    std::string detail = "Operation timed out after " + std::to_string(MillisecondsSince(aStart)) +
                         " milliseconds with " + std::to_string(bodyBytes);
    if (expected >= 0) detail += " out of " + std::to_string(expected);
    Fail(aAnswer, CURLE_OPERATION_TIMEDOUT, detail + " bytes received");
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
    if (n < 0 && (SocketWouldBlock(error) || SocketInterrupted(error))) {
      const long wait = MillisecondsLeft(deadline);
      if (wait <= 0) return timedOut();
      if (WaitForSocket(fSocket, true, static_cast<int>(wait), error) >= 0) continue;
    }
    if (aReused) return Outcome::kRetry;
    Fail(aAnswer, CURLE_SEND_ERROR, "Send failure: " + SocketErrorText(error));
    return Outcome::kFailed;
  }

  // The head, after any interim (1xx) ones.
  fInput.clear();
  Head head;
  std::size_t bodyStart = 0;
  for (;;) {
    if (fInput.size() >= 5 && fInput.compare(0, 5, "HTTP/") != 0) {
      Fail(aAnswer, CURLE_UNSUPPORTED_PROTOCOL, "Received HTTP/0.9 when not allowed");
      return Outcome::kFailed;
    }
    if (FindHeadEnd(fInput, bodyStart)) {
      head = Head{};
      if (!ParseHead(std::string_view(fInput).substr(0, bodyStart), head, aAnswer)) {
        return Outcome::kFailed;
      }
      if (head.status >= 100 && head.status <= 199) {
        fInput.erase(0, bodyStart);
        continue;
      }
      break;
    }
    if (fInput.size() > kMaxHeadBytes) {
      Fail(aAnswer, CURLE_WEIRD_SERVER_REPLY, "The answer's head is too large");
      return Outcome::kFailed;
    }
    switch (ReadMore(fSocket, fInput, deadline, error)) {
      case Read::kData:
        continue;
      case Read::kTimeout:
        return timedOut();
      case Read::kEnd:
        if (fInput.empty() && aReused) return Outcome::kRetry;
        Fail(aAnswer, CURLE_GOT_NOTHING, "Empty reply from server");
        return Outcome::kFailed;
      case Read::kError:
        if (fInput.empty() && aReused) return Outcome::kRetry;
        Fail(aAnswer, CURLE_RECV_ERROR, "Recv failure: " + SocketErrorText(error));
        return Outcome::kFailed;
    }
  }
  fHttp10 = head.http10;
  const bool closeAfter = head.close || (head.http10 && !head.keepAlive);

  // The body: chunked, of a given length, or up to the close of the connection.
  const auto tooLarge = [&] {
    aAnswer.body.clear();
    aAnswer.body.shrink_to_fit();
    aAnswer.error = kHttpBodyTooLarge;
    aAnswer.errorDetail = kHttpBodyTooLarge;
    aAnswer.failReason = CURLE_WRITE_ERROR;
    return Outcome::kFailed;
  };
  const bool noBody = head.status == 204 || head.status == 304;
  std::size_t end = bodyStart;
  if (!noBody && head.chunked) {
    std::size_t at = bodyStart;
    ChunkDecoder chunks;
    for (;;) {
      const int decoded = chunks.Decode(fInput, at, aAnswer.body);
      bodyBytes = static_cast<long long>(aAnswer.body.size());
      if (decoded == -2) return tooLarge();
      if (decoded < 0) {
        Fail(aAnswer, CURLE_RECV_ERROR,
             "Illegal or missing hexadecimal sequence in chunked-encoding");
        return Outcome::kFailed;
      }
      if (decoded == 1) break;
      switch (ReadMore(fSocket, fInput, deadline, error)) {
        case Read::kData:
          continue;
        case Read::kTimeout:
          return timedOut();
        case Read::kEnd:
          Fail(aAnswer, CURLE_PARTIAL_FILE, "transfer closed with outstanding read data remaining");
          return Outcome::kFailed;
        case Read::kError:
          Fail(aAnswer, CURLE_RECV_ERROR, "Recv failure: " + SocketErrorText(error));
          return Outcome::kFailed;
      }
    }
    end = at;
  } else if (!noBody) {
    expected = head.contentLength;
    if (expected >= 0 && static_cast<unsigned long long>(expected) > kMaxHttpBodyBytes) {
      return tooLarge();
    }
    for (;;) {
      const std::size_t have = fInput.size() - bodyStart;
      bodyBytes = static_cast<long long>(have);
      if (expected >= 0 && have >= static_cast<std::size_t>(expected)) break;
      if (expected < 0 && have > kMaxHttpBodyBytes) return tooLarge();
      const Read read = ReadMore(fSocket, fInput, deadline, error);
      if (read == Read::kData) continue;
      const std::size_t got = fInput.size() - bodyStart;
      aAnswer.body.assign(fInput, bodyStart, got);
      if (read == Read::kTimeout) return timedOut();
      if (read == Read::kEnd && expected < 0) {
        // The connection's close ends a body of no given length.
        fInput.clear();
        Close();
        aAnswer.ok = aAnswer.status >= 200 && aAnswer.status < 300;
        return Outcome::kDone;
      }
      if (read == Read::kEnd) {
        Fail(aAnswer, CURLE_PARTIAL_FILE,
             "transfer closed with " + std::to_string(expected - static_cast<long long>(got)) +
                 " bytes remaining to read");
      } else {
        Fail(aAnswer, CURLE_RECV_ERROR, "Recv failure: " + SocketErrorText(error));
      }
      return Outcome::kFailed;
    }
    end = bodyStart + static_cast<std::size_t>(expected);
    aAnswer.body.assign(fInput, bodyStart, static_cast<std::size_t>(expected));
  }
  aAnswer.ok = aAnswer.status >= 200 && aAnswer.status < 300;
  // Anything after the answer was not asked for: the connection is not used again.
  if (closeAfter || end != fInput.size()) Close();
  fInput.clear();
  return Outcome::kDone;
}

}  // namespace zqrp::platform
