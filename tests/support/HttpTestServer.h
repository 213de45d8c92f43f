#pragma once

// An HTTP/1.1 server on a loopback port for tests: a handler chosen by the test answers each
// request; connections are kept open between requests (keep-alive) unless the answer closes
// them, and every request is recorded with the connection it came on. It can check HTTP
// authentication (basic, digest with MD5 and qop "auth", bearer).
#ifdef _WIN32
#include <winsock2.h>
// in this order
#include <windows.h>
// after windows.h
#include <wincrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"

namespace zqrp::test {

struct HttpRequest {
  std::string method, target, version;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  int connection = 0;  // 1 for the first connection, 2 for the second...

  std::string Header(const std::string& aName) const {
    const auto it = headers.find(aName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::string contentType = "text/xml; charset=utf-8";
  std::string body;
  std::vector<std::string> headers;  // extra header lines
  bool close = false;                // close the connection after the answer
  bool silent = false;               // send nothing and keep the connection until it is closed
  bool drop = false;                 // close the connection at once, without an answer
  // Answer the head, then a chunked body that never ends (chunks of 4096 blanks, streamPause
  // apart) until the client closes the connection or the server stops.
  bool stream = false;
  std::chrono::milliseconds streamPause{0};
  // When not empty: these bytes are the whole answer, sent as they are (the connection is then
  // closed when close is set).
  std::string raw;
};

inline std::string Md5Hex(const std::string& aText) {
  unsigned char digest[16] = {};
#ifdef _WIN32
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  DWORD length = sizeof digest;
  if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    if (CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
      CryptHashData(hash, reinterpret_cast<const BYTE*>(aText.data()),
                    static_cast<DWORD>(aText.size()), 0);
      CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
      CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
  }
#else
  unsigned int length = 0;
  EVP_Digest(aText.data(), aText.size(), digest, &length, EVP_md5(), nullptr);
#endif
  static const char* const kHex = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

// The value of aKey in an authentication header's list (key="value" or key=value).
inline std::string AuthField(const std::string& aHeader, const std::string& aKey) {
  std::size_t at = 0;
  while ((at = aHeader.find(aKey + "=", at)) != std::string::npos) {
    if (at == 0 || aHeader[at - 1] == ' ' || aHeader[at - 1] == ',') break;
    at += aKey.size();
  }
  if (at == std::string::npos) return {};
  at += aKey.size() + 1;
  if (at < aHeader.size() && aHeader[at] == '"') {
    const auto end = aHeader.find('"', at + 1);
    return aHeader.substr(at + 1, end - at - 1);
  }
  const auto end = aHeader.find(',', at);
  return aHeader.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

inline std::string Base64Text(const std::string& aText) {
  static const char* const kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < aText.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, aText.size() - i);
    unsigned value = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      value = value << 8 | (k < n ? static_cast<unsigned char>(aText[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[(value >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

class HttpTestServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit HttpTestServer(Handler aHandler = {}) : fHandler(std::move(aHandler)) {
    fListener = OpenLoopbackListener(fPort);
    fThread = std::thread([this] { Run(); });
  }
  ~HttpTestServer() {
    fStop = true;
    fThread.join();
    CloseTestSocket(fListener);
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return fPort; }
  std::string Url(const std::string& aPath = "") const {
    return "http://127.0.0.1:" + std::to_string(fPort) + aPath;
  }
  void SetHandler(Handler aHandler) {
    std::lock_guard lock(fMutex);
    fHandler = std::move(aHandler);
  }
  std::vector<HttpRequest> Requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
  }
  int Connections() const { return fConnections; }

  // Answers 401 with a challenge unless the request carries valid credentials of the scheme.
  static bool Authorised(const HttpRequest& aRequest, const std::string& aScheme,
                         const std::string& aUser, const std::string& aPassword) {
    const std::string header = aRequest.Header("authorization");
    if (aScheme == "Basic") return header == "Basic " + Base64Text(aUser + ":" + aPassword);
    if (aScheme == "Bearer") return header == "Bearer " + aPassword;
    if (header.rfind("Digest ", 0) != 0) return false;
    const std::string ha1 =
        Md5Hex(AuthField(header, "username") + ":" + AuthField(header, "realm") + ":" + aPassword);
    const std::string ha2 = Md5Hex(aRequest.method + ":" + AuthField(header, "uri"));
    const std::string expected =
        Md5Hex(ha1 + ":" + AuthField(header, "nonce") + ":" + AuthField(header, "nc") + ":" +
               AuthField(header, "cnonce") + ":" + AuthField(header, "qop") + ":" + ha2);
    return AuthField(header, "username") == aUser && AuthField(header, "realm") == kRealm &&
           AuthField(header, "nonce") == kNonce && AuthField(header, "uri") == aRequest.target &&
           AuthField(header, "response") == expected;
  }
  static HttpResponse Challenge(const std::string& aScheme) {
    HttpResponse response;
    response.status = 401;
    response.reason = "Unauthorized";
    response.contentType = "text/plain";
    response.body = "denied";
    if (aScheme == "Digest") {
      response.headers.push_back(std::string("WWW-Authenticate: Digest realm=\"") + kRealm +
                                 "\", qop=\"auth\", nonce=\"" + kNonce + "\", algorithm=MD5");
    } else {
      response.headers.push_back("WWW-Authenticate: " + aScheme + " realm=\"" + kRealm + "\"");
    }
    return response;
  }

  static constexpr const char* kRealm = "printer";
  static constexpr const char* kNonce = "5f3a9c0d1e2b";

 private:
  void Run() {
    std::vector<std::thread> clients;
    while (!fStop) {
      TestPollFd fd{fListener, POLLIN, 0};
      if (PollTestSockets(&fd, 1, 20) <= 0) continue;
      const TestSocket client = accept(fListener, nullptr, nullptr);
      if (client == kNoTestSocket) continue;
      const int number = ++fConnections;
      clients.emplace_back([this, client, number] {
        Serve(client, number);
        CloseTestSocket(client);
      });
    }
    for (std::thread& client : clients) client.join();
  }

  // Reads from aClient until aData holds aCount bytes; false when the peer closed or the server
  // stops.
  bool Fill(TestSocket aClient, std::string& aData, std::size_t aCount) {
    char buffer[16384];
    while (aData.size() < aCount) {
      TestPollFd in{aClient, POLLIN, 0};
      const int ready = PollTestSockets(&in, 1, 50);
      if (fStop) return false;
      if (ready <= 0) continue;
      const auto n = recv(aClient, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      aData.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Sends the head of aResponse and then chunks of its endless body, until the client closes
  // the connection or the server stops.
  void Stream(TestSocket aClient, const HttpResponse& aResponse) {
    const std::string chunk = "1000\r\n" + std::string(4096, ' ') + "\r\n";
    std::string pending = "HTTP/1.1 " + std::to_string(aResponse.status) + " " + aResponse.reason +
                          "\r\nContent-Type: " + aResponse.contentType +
                          "\r\nTransfer-Encoding: chunked\r\n\r\n";
    while (!fStop) {
      TestPollFd out{aClient, POLLOUT, 0};
      if (PollTestSockets(&out, 1, 50) <= 0) continue;
      if (out.revents & (POLLERR | POLLHUP)) return;
      const auto sent = send(aClient, pending.data(), pending.size(), kNoSignal | kDontWait);
      if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return;
      }
      pending.erase(0, static_cast<std::size_t>(sent));
      if (pending.empty()) {
        pending = chunk;
        std::this_thread::sleep_for(aResponse.streamPause);
      }
    }
  }

  void Serve(TestSocket aClient, int aNumber) {
    std::string data;
    for (;;) {
      std::size_t headEnd;
      while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(aClient, data, data.size() + 1)) return;
      }
      HttpRequest request;
      request.connection = aNumber;
      const std::string head = data.substr(0, headEnd);
      std::size_t lineEnd = head.find("\r\n");
      const std::string requestLine = head.substr(0, lineEnd);
      const auto space1 = requestLine.find(' ');
      const auto space2 = requestLine.find(' ', space1 + 1);
      request.method = requestLine.substr(0, space1);
      request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
      request.version = requestLine.substr(space2 + 1);
      while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        request.headers[name] = value;
      }
      const std::string length = request.Header("content-length");
      const std::size_t bodyLength = length.empty() ? 0 : std::stoul(length);
      if (!Fill(aClient, data, headEnd + 4 + bodyLength)) return;
      request.body = data.substr(headEnd + 4, bodyLength);
      data.erase(0, headEnd + 4 + bodyLength);

      Handler handler;
      {
        std::lock_guard lock(fMutex);
        fRequests.push_back(request);
        handler = fHandler;
      }
      const HttpResponse response = handler ? handler(request) : HttpResponse{};
      if (response.drop) return;
      if (response.silent) {
        std::string rest;
        Fill(aClient, rest, std::string::npos);  // until the client gives up
        return;
      }
      if (response.stream) {
        Stream(aClient, response);
        return;
      }
      if (!response.raw.empty()) {
        send(aClient, response.raw.data(), response.raw.size(), kNoSignal);
        if (response.close) return;
        continue;
      }
      std::string answer = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason +
                           "\r\nContent-Type: " + response.contentType +
                           "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n";
      for (const std::string& header : response.headers) answer += header + "\r\n";
      if (response.close) answer += "Connection: close\r\n";
      answer += "\r\n" + response.body;
      send(aClient, answer.data(), answer.size(), kNoSignal);
      if (response.close) return;
    }
  }

  Handler fHandler;
  TestSocket fListener = kNoTestSocket;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fConnections{0};
  mutable std::mutex fMutex;
  std::vector<HttpRequest> fRequests;
  std::thread fThread;
};

}  // namespace zqrp::test
