#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zqrp::printer {

// HTTP/1.x as the virtual printer's web service speaks it: requests read from the bytes of a
// connection, answers written.

struct HttpRequest {
  std::string method;
  std::string target;                                        // as sent: the path and the query
  std::string version;                                       // "HTTP/1.1" or "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;                                          // chunks joined

  // The value of the first header aName (any case), or nothing.
  std::optional<std::string_view> Header(std::string_view aName) const;
  // The target without its query.
  std::string_view Path() const;
  // Whether the connection stays open after the answer: by default in HTTP/1.1 unless the
  // client says "Connection: close", in HTTP/1.0 only when it says "Connection: keep-alive".
  bool KeepAlive() const;
  // Whether the client waits for "100 Continue" before it sends the body.
  bool ExpectsContinue() const;
};

// Reads the requests of one connection, one after the other, from the bytes added as they come.
class HttpRequestReader {
 public:
  // The largest body taken by default; a larger one is refused with 413.
  static constexpr std::size_t kDefaultMaxBody = 64 * 1024 * 1024;

  explicit HttpRequestReader(std::size_t aMaxBody = kDefaultMaxBody) : fMaxBody(aMaxBody) {}

  enum class Status {
    kNeedMore,  // the next request is not complete yet
    kHead,      // the request line and headers of the next request are in Request()
    kRequest,   // the whole request is in Request()
    kBad,       // not an HTTP/1.x request, or one beyond the limits: see ErrorStatus()
  };

  void Add(std::string_view aBytes) { fBuffer.append(aBytes); }
  // Reads on: kHead once a request's head is complete, then kRequest once its body is. The
  // request is taken from the bytes; those of the next one stay.
  Status Next();
  const HttpRequest& Request() const { return fRequest; }
  // Whether no byte of a further request has arrived.
  bool Idle() const {
    return (fState == State::kHead || fState == State::kDone) && fBuffer.empty();
  }
  // After kBad: the status to answer with (400, 413, 431 or 501) and its reason.
  int ErrorStatus() const { return fErrorStatus; }
  const std::string& ErrorReason() const { return fErrorReason; }

 private:
  enum class State { kHead, kBody, kChunkSize, kChunkData, kTrailers, kDone, kBad };
  Status Fail(int aStatus, std::string aReason);
  Status ReadHead();
  Status ReadChunks();

  std::string fBuffer;
  State fState = State::kHead;
  HttpRequest fRequest;
  std::size_t fMaxBody;
  std::size_t fRemaining = 0;  // bytes of the body or of the chunk still to come
  // While a head or a trailer line arrives: where the line being read starts, and how far the
  // buffer has been searched for its end.
  std::size_t fLineStart = 0;
  std::size_t fSearched = 0;
  int fErrorStatus = 0;
  std::string fErrorReason;
};

// Whether aBytes, the first bytes of a connection, start with an HTTP/1.x request line (a
// known method, a target, the version, CR LF); nothing while too few have come to tell.
std::optional<bool> StartsWithHttpRequest(std::string_view aBytes);

struct HttpAnswer {
  int status = 200;
  std::string reason = "OK";
  std::string contentType;  // none when empty
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
};

// The bytes of aAnswer: the status line, Content-Type, Content-Length, the further headers,
// "Connection: close" when aClose, else "Connection: keep-alive" for an HTTP/1.0 client
// (aVersion), then the body.
std::string FormatHttpAnswer(const HttpAnswer& aAnswer, std::string_view aVersion, bool aClose);

}  // namespace zqrp::printer
