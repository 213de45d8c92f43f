#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/HttpClient.h"

namespace zqrp::platform {

// The most of an answer's body that is kept. Printers and servers answer a few kilobytes: one
// that keeps sending must not fill the memory until the time-out.
inline constexpr std::size_t kMaxHttpBodyBytes = 16 * 1024 * 1024;
inline constexpr const char* kHttpBodyTooLarge = "The answer is larger than 16 MB";

// Fails aAnswer with libcurl's code aCode, libcurl's text for it and aDetail (the text again
// when aDetail is empty), as a transfer through libcurl fails.
void FailHttpAnswer(HttpAnswer& aAnswer, int aCode, const std::string& aDetail);

// Takes aLine (as received, line break and all) as the answer's status line: sets the status
// line without its surrounding blanks, the reason phrase after the code, and forgets the content
// type of an earlier (interim) answer.
void SetHttpStatusLine(HttpAnswer& aAnswer, std::string_view aLine);

// Whether two texts are equal, ASCII letters compared without regard to case.
bool SameAsciiNoCase(std::string_view aLeft, std::string_view aRight);

// Reads an HTTP/1.x answer from its bytes as they arrive, into an HttpAnswer: the status line,
// the content type and the body (given by Content-Length, chunked, or ending with the
// connection), after any interim 1xx answers. A malformed answer fails with libcurl's code and
// texts for it. Knows nothing of sockets: the caller hands over what it has read.
class HttpAnswerReader {
 public:
  enum class State { kMore, kDone, kFailed };

  explicit HttpAnswerReader(HttpAnswer& aAnswer) : fAnswer(aAnswer) {}

  // Takes the next bytes of the answer.
  State Take(std::string_view aBytes);
  // The connection has ended: completes a body that ends with it, or fails the answer.
  State End();

  // Whether no byte of the answer has arrived.
  bool NothingReceived() const { return fNothingReceived; }
  // After kDone: whether the connection may carry another request (the server did not close it
  // and sent nothing beyond the answer).
  bool KeepConnection() const { return fKeep; }
  // Whether the answer's status line was HTTP/1.0.
  bool Http10() const { return fHttp10; }
  // The body's bytes so far, and the length the answer gave (-1 when none), for messages.
  long long BodyBytes() const { return static_cast<long long>(fAnswer.body.size()); }
  long long ExpectedBytes() const { return fMode == Mode::kLength ? fLength : -1; }

 private:
  enum class Mode { kHead, kLength, kChunked, kUntilClose, kDone };

  State ReadHead();
  State TakeBody(std::string_view aBytes);
  State DecodeChunks();
  State Done();
  State Failed(int aCode, const std::string& aDetail);
  State TooLarge();
  State EndFailed();  // the answer has failed: nothing more is read

  HttpAnswer& fAnswer;
  Mode fMode = Mode::kHead;
  std::string fPending;  // bytes not yet taken: the head so far, or a chunk's line
  // How far fPending has been searched for the end of the head or of a chunk's line, so that an
  // answer arriving a few bytes at a time is not searched again from its start on every read.
  std::size_t fSearched = 0;
  bool fNothingReceived = true;
  bool fFailed = false;
  bool fHttp10 = false;
  bool fKeep = true;
  long long fLength = 0;  // kLength: the body's length
  // The chunked body: what the next line is, and the data left in the current chunk.
  enum class Chunk { kSize, kData, kDataEnd, kTrailers } fChunk = Chunk::kSize;
  std::size_t fChunkLeft = 0;
};

}  // namespace zqrp::platform
