#pragma once

// An e-receipt server on a loopback port for tests: it reads each POST, splits its
// multipart/form-data body into parts and answers with the next status of its script (200 once
// the script is used up). In "drop" mode it closes each connection without an answer, as a
// server that is down would.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"

namespace zqrp::test {

struct FormPart {
  std::string name, fileName, contentType, data;
};

struct FormPost {
  std::string head;  // request line and headers
  std::vector<FormPart> parts;

  const FormPart* Part(const std::string& aName) const {
    for (const FormPart& part : parts) {
      if (part.name == aName) return &part;
    }
    return nullptr;
  }
};

// The value of aKey="..." in a header line, or "".
inline std::string QuotedValue(const std::string& aLine, const std::string& aKey) {
  const auto start = aLine.find(aKey + "=\"");
  if (start == std::string::npos) return {};
  const auto end = aLine.find('"', start + aKey.size() + 2);
  return aLine.substr(start + aKey.size() + 2, end - start - aKey.size() - 2);
}

// The parts of a multipart/form-data body with the given boundary.
inline std::vector<FormPart> SplitForm(const std::string& aBody, const std::string& aBoundary) {
  std::vector<FormPart> parts;
  const std::string delimiter = "--" + aBoundary;
  std::size_t at = aBody.find(delimiter);
  while (at != std::string::npos) {
    at += delimiter.size();
    if (aBody.compare(at, 2, "--") == 0) break;  // closing delimiter
    at += 2;                                     // CR LF
    const auto headersEnd = aBody.find("\r\n\r\n", at);
    if (headersEnd == std::string::npos) break;
    const auto next = aBody.find("\r\n" + delimiter, headersEnd + 4);
    if (next == std::string::npos) break;
    FormPart part;
    std::size_t line = at;
    while (line < headersEnd) {
      auto lineEnd = aBody.find("\r\n", line);
      if (lineEnd > headersEnd) lineEnd = headersEnd;
      const std::string header = aBody.substr(line, lineEnd - line);
      if (header.rfind("Content-Disposition:", 0) == 0) {
        part.name = QuotedValue(header, "name");
        part.fileName = QuotedValue(header, "filename");
      } else if (header.rfind("Content-Type: ", 0) == 0) {
        part.contentType = header.substr(14);
      }
      line = lineEnd + 2;
    }
    part.data = aBody.substr(headersEnd + 4, next - headersEnd - 4);
    parts.push_back(std::move(part));
    at = next + 2;
  }
  return parts;
}

class EReceiptServer {
 public:
  explicit EReceiptServer(std::deque<int> aScript = {}) : fScript(std::move(aScript)) {
    fListener = OpenLoopbackListener(fPort);
    fThread = std::thread([this] { Run(); });
  }
  ~EReceiptServer() {
    fStop = true;
    fThread.join();
    close(fListener);
  }
  EReceiptServer(const EReceiptServer&) = delete;
  EReceiptServer& operator=(const EReceiptServer&) = delete;

  int Port() const { return fPort; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(fPort) + "/ereceipt"; }
  // Closes connections without answering (true) or answers them (false).
  void SetDropping(bool aDropping) { fDropping = aDropping; }
  // Connections dropped or answered so far.
  int Attempts() const { return fAttempts; }

  std::vector<FormPost> Posts() const {
    std::lock_guard lock(fMutex);
    return fPosts;
  }
  // Posts answered with a 2xx status.
  std::vector<FormPost> Accepted() const {
    std::lock_guard lock(fMutex);
    return fAccepted;
  }
  // Waits until aCount posts have been accepted; false after aSeconds.
  bool WaitForAccepted(std::size_t aCount, int aSeconds = 30) const {
    for (int i = 0; i < aSeconds * 50; ++i) {
      if (Accepted().size() >= aCount) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool WaitForAttempts(int aCount, int aSeconds = 30) const {
    for (int i = 0; i < aSeconds * 50; ++i) {
      if (fAttempts >= aCount) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  void Run() {
    while (!fStop) {
      pollfd fd{fListener, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      const int client = accept(fListener, nullptr, nullptr);
      if (client < 0) continue;
      if (fDropping) {
        ++fAttempts;
        close(client);
        continue;
      }
      Serve(client);
      close(client);
    }
  }

  void Serve(int aClient) {
    std::string request;
    char buffer[16384];
    std::size_t expected = std::string::npos;
    std::size_t headEnd = std::string::npos;
    while (request.size() < expected) {
      pollfd in{aClient, POLLIN, 0};
      if (poll(&in, 1, 5000) <= 0) return;
      const ssize_t n = recv(aClient, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos) {
        headEnd = request.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          const auto header = request.find("Content-Length: ");
          const std::size_t length =
              header == std::string::npos ? 0 : std::stoul(request.substr(header + 16));
          expected = headEnd + 4 + length;
        }
      }
    }
    ++fAttempts;
    FormPost post;
    post.head = request.substr(0, headEnd);
    const auto type = post.head.find("boundary=");
    if (type != std::string::npos) {
      const std::string boundary =
          post.head.substr(type + 9, post.head.find("\r\n", type) - type - 9);
      post.parts = SplitForm(request.substr(headEnd + 4), boundary);
    }
    int status = 200;
    {
      std::lock_guard lock(fMutex);
      if (!fScript.empty()) {
        status = fScript.front();
        fScript.pop_front();
      }
      fPosts.push_back(post);
      if (status / 100 == 2) fAccepted.push_back(post);
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(status) +
                               (status / 100 == 2 ? " OK" : " Server Error") +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(aClient, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  int fListener = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<bool> fDropping{false};
  std::atomic<int> fAttempts{0};
  mutable std::mutex fMutex;
  std::deque<int> fScript;
  std::vector<FormPost> fPosts, fAccepted;
  std::thread fThread;
};

}  // namespace zqrp::test
