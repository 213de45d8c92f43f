#pragma once
// A keep-alive HTTP/1.1 client of a server on loopback, for the tests of the tool's web pages
// (POSIX sockets).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace zqrp::test {

// aText with every byte %-escaped, for a form field.
inline std::string FormEscaped(const std::string& aText) {
  std::string form;
  for (const unsigned char c : aText) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    form += escaped;
  }
  return form;
}

struct HttpReply {
  int status = 0;
  std::string body;
};

// One keep-alive HTTP/1.1 connection to the designer.
class LoopbackHttpClient {
 public:
  explicit LoopbackHttpClient(int aPort) : fPort(aPort) {
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(aPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fSocket);
      fSocket = -1;
    }
  }
  ~LoopbackHttpClient() {
    if (fSocket >= 0) close(fSocket);
  }
  LoopbackHttpClient(const LoopbackHttpClient&) = delete;
  LoopbackHttpClient& operator=(const LoopbackHttpClient&) = delete;

  // Sends a request (a body is sent only as far as the server reads it) and reads its answer;
  // status 0 when the connection failed.
  HttpReply Exchange(const std::string& aMethod, const std::string& aTarget,
                     const std::string& aBody = {}, const std::string& aHost = {}) {
    const std::string host = aHost.empty() ? "127.0.0.1:" + std::to_string(fPort) : aHost;
    std::string request = aMethod + " " + aTarget + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (aMethod == "POST") {
      request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(aBody.size()) + "\r\n";
    }
    request += "\r\n" + aBody;
    for (std::size_t sent = 0; fSocket >= 0 && sent < request.size();) {
      const ssize_t n = send(fSocket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the server closed after answering
      sent += static_cast<std::size_t>(n);
    }
    HttpReply answer;
    std::string bytes;
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    while (fSocket >= 0) {
      if (headEnd == std::string::npos && (headEnd = bytes.find("\r\n\r\n")) != std::string::npos) {
        std::sscanf(bytes.c_str(), "HTTP/1.1 %d", &answer.status);
        const auto at = bytes.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd) length = std::stoul(bytes.substr(at + 16));
      }
      if (headEnd != std::string::npos && bytes.size() >= headEnd + 4 + length) {
        answer.body = bytes.substr(headEnd + 4, length);
        return answer;
      }
      pollfd entry{fSocket, POLLIN, 0};
      char buffer[65536];
      ssize_t n = 0;
      if (poll(&entry, 1, 60000) <= 0 || (n = recv(fSocket, buffer, sizeof buffer, 0)) <= 0) {
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return HttpReply{};
  }

 private:
  int fPort;
  int fSocket = -1;
};

}  // namespace zqrp::test
