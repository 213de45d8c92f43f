#pragma once

// An e-receipt server on a loopback port for tests: it splits the multipart/form-data body of
// each POST into parts and answers with the next status of its script (200 once the script is
// used up). In "drop" mode it closes each connection without an answer, as a server that is down
// would.
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"

namespace zqrp::test {

struct FormPart {
  std::string name, fileName, contentType, data;
};

struct FormPost {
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
  explicit EReceiptServer(std::deque<int> aScript = {})
      : fScript(std::move(aScript)),
        fServer([this](const HttpRequest& aRequest) { return Answer(aRequest); }) {}
  EReceiptServer(const EReceiptServer&) = delete;
  EReceiptServer& operator=(const EReceiptServer&) = delete;

  int Port() const { return fServer.Port(); }
  std::string Url() const { return fServer.Url("/ereceipt"); }
  // Closes connections without answering (true) or answers them (false).
  void SetDropping(bool aDropping) { fDropping = aDropping; }
  // Requests dropped or answered so far.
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
  HttpResponse Answer(const HttpRequest& aRequest) {
    ++fAttempts;
    HttpResponse response;
    if (fDropping) {
      response.drop = true;
      return response;
    }
    FormPost post;
    const std::string type = aRequest.Header("content-type");
    const auto boundary = type.find("boundary=");
    if (boundary != std::string::npos)
      post.parts = SplitForm(aRequest.body, type.substr(boundary + 9));
    std::lock_guard lock(fMutex);
    if (!fScript.empty()) {
      response.status = fScript.front();
      fScript.pop_front();
    }
    response.reason = response.status / 100 == 2 ? "OK" : "Server Error";
    response.contentType = "text/plain";
    fPosts.push_back(post);
    if (response.status / 100 == 2) fAccepted.push_back(post);
    return response;
  }

  std::atomic<bool> fDropping{false};
  std::atomic<int> fAttempts{0};
  mutable std::mutex fMutex;
  std::deque<int> fScript;
  std::vector<FormPost> fPosts, fAccepted;
  HttpTestServer fServer;  // last: it calls Answer from its own threads once started
};

}  // namespace zqrp::test
