#pragma once

// An HTTP server on a loopback port for tests: it answers each request with the status and body
// it was given and keeps the last request it received.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "LoopbackListener.h"

namespace zqrp::test {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer(int aStatus, std::string aReason, std::string aBody)
      : fStatus(aStatus), fReason(std::move(aReason)), fBody(std::move(aBody)) {
    fListener = OpenLoopbackListener(fPort);
    fThread = std::thread([this] { Run(); });
  }
  ~LoopbackHttpServer() {
    fStop = true;
    fThread.join();
    CloseTestSocket(fListener);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string Url(const std::string& aPath = "/") const {
    return "http://127.0.0.1:" + std::to_string(fPort) + aPath;
  }
  std::string LastRequest() const {
    std::lock_guard lock(fMutex);
    return fRequest;
  }

 private:
  void Run() {
    while (!fStop) {
      pollfd fd{fListener, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      const int client = accept(fListener, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      std::size_t expected = std::string::npos;
      while (request.size() < expected) {
        pollfd in{client, POLLIN, 0};
        if (poll(&in, 1, 2000) <= 0) break;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        const auto end = request.find("\r\n\r\n");
        if (end != std::string::npos && expected == std::string::npos) {
          const auto header = request.find("Content-Length: ");
          const std::size_t length =
              header == std::string::npos ? 0 : std::stoul(request.substr(header + 16));
          expected = end + 4 + length;
        }
      }
      {
        std::lock_guard lock(fMutex);
        fRequest = request;
      }
      const std::string answer = "HTTP/1.1 " + std::to_string(fStatus) + " " + fReason +
                                 "\r\nContent-Length: " + std::to_string(fBody.size()) +
                                 "\r\nConnection: close\r\n\r\n" + fBody;
      send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  int fStatus;
  std::string fReason, fBody;
  TestSocket fListener = kNoTestSocket;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  mutable std::mutex fMutex;
  std::string fRequest;
  std::thread fThread;
};

}  // namespace zqrp::test
