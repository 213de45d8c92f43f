/*
 * Parses an HTTP/1.x answer from bytes the caller hands over, moving through modes: the head, then
 * a body by length, chunked, or until close, then done. In head and chunked modes, Take appends to
 * fPending. ReadHead finds the head with FindHeadEnd, reads it with ParseHead, picks the body mode
 * and passes leftover bytes to TakeBody or DecodeChunks. fSearched records how far fPending has
 * been scanned, so bytes arriving a few at a time are not rescanned. Failures go through
 * FailHttpAnswer with libcurl's codes and texts, and End decides what the connection closing means
 * in each mode.
 */
#include "platform/HttpAnswerReader.h"

#include <curl/curl.h>

#include <algorithm>

namespace zqrp::platform {

namespace {

// The most an answer's status line and headers, or one line of a chunked body, may take.
constexpr std::size_t kMaxHeadBytes = 100 * 1024;

// Folds only ASCII letters; every other byte, UTF-8 included, is left alone, so comparisons do not
// depend on the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether aList (a header value of comma-separated tokens) names aToken.
bool HasToken(std::string_view aList, std::string_view aToken) {
  while (!aList.empty()) {
    const auto comma = aList.find(',');
    std::string_view item = aList.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    // Each comma-separated item is compared after its blanks are trimmed: "Keep-Alive, Upgrade"
    // names "keep-alive" through its first item.
    if (SameAsciiNoCase(item, aToken)) return true;
    if (comma == std::string_view::npos) break;
    aList.remove_prefix(comma + 1);
  }
  return false;
}

std::string_view Trim(std::string_view aText) {
  while (!aText.empty() && (aText.front() == ' ' || aText.front() == '\t')) aText.remove_prefix(1);
  // A trailing CR is also stripped, because lines split at LF keep the CR of a CR LF ending.
  while (!aText.empty() && (aText.back() == ' ' || aText.back() == '\t' || aText.back() == '\r')) {
    aText.remove_suffix(1);
  }
  return aText;
}

// Where the head that starts aInput ends: the blank line after the status line and headers
// (lines may end in CR LF or LF alone). aBodyStart is set past the blank line. The search starts
// at aFrom, a point before which no blank line ends.
bool FindHeadEnd(std::string_view aInput, std::size_t aFrom, std::size_t& aBodyStart) {
  for (auto at = aInput.find('\n', aFrom); at != std::string_view::npos;
       at = aInput.find('\n', at + 1)) {
    // Two LFs in a row end the head. For "HTTP/1.1 200 OK\r\n\r\nabc", the LF at 16 is followed by
    // CR LF at 17 and 18, so the body starts at 19.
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
  // Set only for an HTTP/1.0 status line. Together with keepAlive and close, it decides whether
  // the connection may be reused.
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
  // The code starts at 9 for "HTTP/1.x " and at 7 for a single-digit version such as "HTTP/2 ".
  // Anything else leaves codeAt at 0 and is refused.
  if (line.size() >= 9 && line.substr(0, 7) == "HTTP/1." && IsDigit(line[7]) && line[8] == ' ') {
    codeAt = 9;
  } else if (line.size() >= 7 && line.substr(0, 5) == "HTTP/" && IsDigit(line[5]) &&
             line[6] == ' ') {
    codeAt = 7;
  }
  if (codeAt == 0 || line.size() < codeAt + 3 || !IsDigit(line[codeAt]) ||
      !IsDigit(line[codeAt + 1]) || !IsDigit(line[codeAt + 2])) {
    FailHttpAnswer(aAnswer, CURLE_UNSUPPORTED_PROTOCOL, "Unsupported HTTP version in response");
    return false;
  }
  // Only 1.0 and 1.1 are read. "HTTP/1.2 200" reports version 1.2, and "HTTP/2 200" reports 2.0.
  if (codeAt == 7 || (line[7] != '0' && line[7] != '1')) {
    const std::string version =
        codeAt == 7 ? std::string(1, line[5]) + ".0" : "1." + std::string(1, line[7]);
    FailHttpAnswer(aAnswer, CURLE_UNSUPPORTED_PROTOCOL,
                   "Unsupported HTTP version (" + version + ") in response");
    return false;
  }
  // A fourth digit, as in "HTTP/1.1 2000", is refused rather than read as 200.
  if (line.size() > codeAt + 3 && IsDigit(line[codeAt + 3])) {
    FailHttpAnswer(aAnswer, CURLE_UNSUPPORTED_PROTOCOL,
                   "Unsupported response code in HTTP response");
    return false;
  }
  // The three digits give the status: "404" gives 4*100 + 0*10 + 4.
  aParsed.status =
      (line[codeAt] - '0') * 100 + (line[codeAt + 1] - '0') * 10 + (line[codeAt + 2] - '0');
  aParsed.http10 = codeAt == 9 && line[7] == '0';
  aAnswer.status = aParsed.status;
  SetHttpStatusLine(aAnswer, line);
  // Each line after the status line is checked for a header. Lines without a colon, the blank one
  // ending the head among them, are skipped, and values lose their blanks and CR.
  while (lineEnd != std::string_view::npos) {
    const auto start = lineEnd + 1;
    lineEnd = aHead.find('\n', start);
    line = aHead.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameAsciiNoCase(name, "content-type")) {
      aAnswer.contentType.assign(value);
    } else if (SameAsciiNoCase(name, "content-length")) {
      long long length = 0;
      // At most 18 digits keep length*10 + digit inside long long. An empty value, a sign or an
      // inner blank fails the answer.
      bool valid = !value.empty() && value.size() <= 18;
      for (const char c : value) {
        if (!valid || !IsDigit(c)) {
          valid = false;
          break;
        }
        length = length * 10 + (c - '0');
      }
      if (!valid) {
        FailHttpAnswer(aAnswer, CURLE_WEIRD_SERVER_REPLY, "Invalid Content-Length: value");
        return false;
      }
      // When Content-Length is repeated, the last valid value wins.
      aParsed.contentLength = length;
    } else if (SameAsciiNoCase(name, "transfer-encoding")) {
      // Any Transfer-Encoding header that names chunked turns chunking on, across repeated
      // headers.
      aParsed.chunked = aParsed.chunked || HasToken(value, "chunked");
    } else if (SameAsciiNoCase(name, "connection")) {
      aParsed.close = aParsed.close || HasToken(value, "close");
      // Close and keep-alive are gathered from every Connection header; ReadHead lets close win.
      aParsed.keepAlive = aParsed.keepAlive || HasToken(value, "keep-alive");
    }
  }
  return true;
}

// The size that starts a chunk's line (hexadecimal, maybe followed by extensions) into aSize.
bool ReadChunkSize(std::string_view aLine, std::size_t& aSize) {
  aSize = 0;
  std::size_t digits = 0;
  for (; digits < aLine.size(); ++digits) {
    const char c = Lower(aLine[digits]);
    const int value = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
    if (value < 0) break;
    // At most 15 hex digits are read, which keeps the size below 2^60; a 16th digit fails the
    // line.
    if (digits == 15) return false;
    aSize = aSize * 16 + static_cast<std::size_t>(value);
  }
  const std::string_view rest = Trim(aLine.substr(digits));
  // "1A;ext\r" gives 26, because extensions and the CR are allowed after the digits. A line with
  // no digits, such as "\r", fails.
  return digits > 0 && (rest.empty() || rest.front() == ';');
}

constexpr const char* kBadChunk = "Illegal or missing hexadecimal sequence in chunked-encoding";

}  // namespace

void FailHttpAnswer(HttpAnswer& aAnswer, int aCode, const std::string& aDetail) {
  aAnswer.ok = false;
  aAnswer.failReason = aCode;
  aAnswer.error = curl_easy_strerror(static_cast<CURLcode>(aCode));
  // The detail falls back to libcurl's text, so it is never empty.
  aAnswer.errorDetail = aDetail.empty() ? aAnswer.error : aDetail;
}

void SetHttpStatusLine(HttpAnswer& aAnswer, std::string_view aLine) {
  while (!aLine.empty() && (aLine.back() == '\r' || aLine.back() == '\n' || aLine.back() == ' ')) {
    aLine.remove_suffix(1);
  }
  while (!aLine.empty() && aLine.front() == ' ') aLine.remove_prefix(1);
  aAnswer.statusLine.assign(aLine);
  const auto first = aAnswer.statusLine.find(' ');
  const auto second = first == std::string::npos ? first : aAnswer.statusLine.find(' ', first + 1);
  // "HTTP/1.1 404 Not Found\r\n" gives the reason "Not Found". "HTTP/1.1 204" has no second blank,
  // so the reason is empty.
  aAnswer.statusText =
      second == std::string::npos ? std::string() : aAnswer.statusLine.substr(second + 1);
  // ParseHead sets the content type after this call, so an interim answer's type never survives
  // into the final one.
  aAnswer.contentType.clear();
}

bool SameAsciiNoCase(std::string_view aLeft, std::string_view aRight) {
  if (aLeft.size() != aRight.size()) return false;
  for (std::size_t i = 0; i < aLeft.size(); ++i) {
    if (Lower(aLeft[i]) != Lower(aRight[i])) return false;
  }
  return true;
}

// Dropping fKeep makes the caller close the connection. Later calls to Take and End keep answering
// kFailed, because fFailed stays set.
HttpAnswerReader::State HttpAnswerReader::EndFailed() {
  fMode = Mode::kDone;
  fFailed = true;
  fKeep = false;
  fPending.clear();
  return State::kFailed;
}

HttpAnswerReader::State HttpAnswerReader::Failed(int aCode, const std::string& aDetail) {
  FailHttpAnswer(fAnswer, aCode, aDetail);
  return EndFailed();
}

HttpAnswerReader::State HttpAnswerReader::TooLarge() {
  fAnswer.body.clear();
  // shrink_to_fit releases the memory of the body already gathered, not just its length.
  // CURLE_WRITE_ERROR matches what a libcurl transfer reports at the same limit.
  fAnswer.body.shrink_to_fit();
  fAnswer.ok = false;
  fAnswer.error = kHttpBodyTooLarge;
  fAnswer.errorDetail = kHttpBodyTooLarge;
  fAnswer.failReason = CURLE_WRITE_ERROR;
  return EndFailed();
}

HttpAnswerReader::State HttpAnswerReader::Done() {
  fMode = Mode::kDone;
  // A complete answer is ok only for 2xx; a 3xx, 4xx or 5xx completes with ok false.
  fAnswer.ok = fAnswer.status >= 200 && fAnswer.status < 300;
  return State::kDone;
}

HttpAnswerReader::State HttpAnswerReader::Take(std::string_view aBytes) {
  if (aBytes.empty())
    return fMode == Mode::kDone ? (fFailed ? State::kFailed : State::kDone) : State::kMore;
  fNothingReceived = false;
  switch (fMode) {
    case Mode::kHead:
      fPending.append(aBytes);
      return ReadHead();
    case Mode::kChunked:
      fPending.append(aBytes);
      return DecodeChunks();
    case Mode::kLength:
    case Mode::kUntilClose:
      return TakeBody(aBytes);
    case Mode::kDone:
      break;
  }
  // Bytes after the answer were not asked for.
  fKeep = false;
  // A failed answer stays failed; a done one stays done, with its connection no longer reusable.
  return fFailed ? State::kFailed : State::kDone;
}

HttpAnswerReader::State HttpAnswerReader::End() {
  // A connection that has ended can never be reused, whatever the mode.
  fKeep = false;
  switch (fMode) {
    case Mode::kHead:
      return Failed(CURLE_GOT_NOTHING, "Empty reply from server");
    case Mode::kLength:
      // With Content-Length 100 and 60 bytes received, the detail reads "transfer closed with 40
      // bytes remaining to read".
      return Failed(CURLE_PARTIAL_FILE, "transfer closed with " +
                                            std::to_string(fLength - BodyBytes()) +
                                            " bytes remaining to read");
    case Mode::kChunked:
      return Failed(CURLE_PARTIAL_FILE, "transfer closed with outstanding read data remaining");
    case Mode::kUntilClose:
      // A body without a length or chunking is complete only here, when the connection ends.
      return Done();
    case Mode::kDone:
      break;
  }
  return fFailed ? State::kFailed : State::kDone;
}

HttpAnswerReader::State HttpAnswerReader::ReadHead() {
  for (;;) {
    // Fewer than five bytes are awaited. After that, anything not starting with "HTTP/" is refused
    // as HTTP/0.9.
    if (fPending.size() >= 5 && fPending.compare(0, 5, "HTTP/") != 0) {
      return Failed(CURLE_UNSUPPORTED_PROTOCOL, "Received HTTP/0.9 when not allowed");
    }
    std::size_t bodyStart = 0;
    if (!FindHeadEnd(fPending, fSearched, bodyStart)) {
      // A head longer than kMaxHeadBytes with no blank line yet fails instead of growing without
      // bound.
      if (fPending.size() > kMaxHeadBytes) {
        return Failed(CURLE_WEIRD_SERVER_REPLY, "The answer's head is too large");
      }
      // A blank line may still end in the last two bytes, once more arrives.
      fSearched = fPending.size() > 2 ? fPending.size() - 2 : 0;
      // fSearched steps back two bytes so that an LF, or a CR LF, split across reads is still
      // found.
      return State::kMore;
    }
    // The head is about to be erased from fPending, so the next search starts from its new front.
    fSearched = 0;
    Head head;
    if (!ParseHead(std::string_view(fPending).substr(0, bodyStart), head, fAnswer)) {
      return EndFailed();
    }
    fPending.erase(0, bodyStart);
    // The interim head is already erased, so the loop parses whatever follows as the next head.
    if (head.status >= 100 && head.status <= 199) continue;  // an interim answer
    fHttp10 = head.http10;
    // HTTP/1.1 keeps the connection unless it is told to close; HTTP/1.0 keeps it only with
    // keep-alive. "HTTP/1.0 200" alone gives false.
    fKeep = !head.close && (!head.http10 || head.keepAlive);
    // 204 and 304 carry no body. Bytes after their head are dropped and make the connection
    // unusable.
    if (head.status == 204 || head.status == 304) {
      if (!fPending.empty()) fKeep = false;
      fPending.clear();
      return Done();
    }
    // Chunked encoding is checked before Content-Length, so it wins when both are given.
    if (head.chunked) {
      fMode = Mode::kChunked;
      return DecodeChunks();
    }
    if (head.contentLength >= 0) {
      // A stated length above the limit fails before any body byte is kept.
      if (static_cast<unsigned long long>(head.contentLength) > kMaxHttpBodyBytes)
        return TooLarge();
      fMode = Mode::kLength;
      fLength = head.contentLength;
      // A zero length with bytes still pending goes on to TakeBody. There it takes nothing, marks
      // the extra bytes and completes.
      if (fLength == 0 && fPending.empty()) return Done();
    } else {
      fMode = Mode::kUntilClose;
    }
    std::string rest;
    // Swapping empties fPending. Length and until-close modes never append to it, so no old bytes
    // remain.
    rest.swap(fPending);
    return rest.empty() ? State::kMore : TakeBody(rest);
  }
}

HttpAnswerReader::State HttpAnswerReader::TakeBody(std::string_view aBytes) {
  if (fMode == Mode::kUntilClose) {
    // Written as a subtraction, because the body never exceeds kMaxHttpBodyBytes and so the check
    // cannot overflow.
    if (aBytes.size() > kMaxHttpBodyBytes - fAnswer.body.size()) return TooLarge();
    fAnswer.body.append(aBytes);
    return State::kMore;
  }
  // The body never exceeds fLength here, so left is never negative.
  const auto left = static_cast<std::size_t>(fLength - BodyBytes());
  const std::size_t take = std::min(left, aBytes.size());
  fAnswer.body.append(aBytes.substr(0, take));
  if (take < aBytes.size()) fKeep = false;  // bytes after the answer
  // The answer completes once exactly fLength bytes have been taken.
  return take == left ? Done() : State::kMore;
}

HttpAnswerReader::State HttpAnswerReader::DecodeChunks() {
  // at marks how much of fPending this call has used. It is erased once, at the end, instead of
  // after each line.
  std::size_t at = 0;
  for (;;) {
    if (fChunk == Chunk::kData) {
      const std::size_t take = std::min(fChunkLeft, fPending.size() - at);
      if (take > kMaxHttpBodyBytes - fAnswer.body.size()) return TooLarge();
      fAnswer.body.append(fPending, at, take);
      at += take;
      fChunkLeft -= take;
      // The chunk needs more data than has arrived: everything pending was taken, and the erase
      // below empties fPending.
      if (fChunkLeft > 0) break;
      fChunk = Chunk::kDataEnd;
    }
    // A line left incomplete by the last read starts fPending; its searched part is skipped.
    const auto lineEnd = fPending.find('\n', at == 0 ? fSearched : at);
    if (lineEnd == std::string::npos) {
      // A chunk line without an LF after kMaxHeadBytes fails rather than growing fPending.
      if (fPending.size() - at > kMaxHeadBytes) return Failed(CURLE_RECV_ERROR, kBadChunk);
      fSearched = fPending.size() - at;
      break;
    }
    fSearched = 0;
    const std::string_view line = std::string_view(fPending).substr(at, lineEnd - at);
    at = lineEnd + 1;
    switch (fChunk) {
      case Chunk::kDataEnd:
        // Chunk data must be followed by an empty line, LF or CR LF.
        if (!line.empty() && line != "\r") return Failed(CURLE_RECV_ERROR, kBadChunk);
        fChunk = Chunk::kSize;
        break;
      case Chunk::kTrailers:
        // Trailer lines are read and ignored until the blank line that ends the body.
        if (line.empty() || line == "\r") {
          if (at != fPending.size()) fKeep = false;  // bytes after the answer
          fPending.clear();
          return Done();
        }
        break;
      case Chunk::kSize:
      case Chunk::kData:
        if (!ReadChunkSize(line, fChunkLeft)) return Failed(CURLE_RECV_ERROR, kBadChunk);
        // A size of 0 marks the last chunk: what follows are trailers, then the blank line.
        fChunk = fChunkLeft == 0 ? Chunk::kTrailers : Chunk::kData;
        break;
    }
  }
  // Only the part used is dropped; an unfinished line stays for the next Take.
  fPending.erase(0, at);
  return State::kMore;
}

}  // namespace zqrp::platform
