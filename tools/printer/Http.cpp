/*
 * Reads HTTP/1.x requests from the growing bytes of one connection and writes answers back.
 * HttpRequestReader is a state machine. Add appends bytes, and each Next call dispatches on
 * fState: ReadHead reads the request line and headers and picks the body framing, kBody waits for
 * a Content-Length body, and ReadChunks decodes a chunked body. Any failure goes through Fail,
 * whose kBad state is final. After kRequest, the next Next call clears the request and starts on
 * the bytes left over, so pipelined requests are read in turn. StartsWithHttpRequest sniffs the
 * first bytes of a connection, and FormatHttpAnswer serializes an answer.
 */
#include "printer/Http.h"

#include <algorithm>
#include <cctype>

namespace zqrp::printer {

namespace {

// kMaxHead bounds the bytes of a head or of the trailers; kMaxChunkLine bounds a chunk-size line
// still waiting for its line end.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxChunkLine = 1024;

// std::ranges::equal also compares the lengths, so "Host" never equals "Hostname"; the unsigned
// char casts keep std::tolower defined for bytes above 0x7F.
bool EqualsIgnoringCase(std::string_view aLeft, std::string_view aRight) {
  return std::ranges::equal(aLeft, aRight, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Only spaces and tabs are trimmed, so a CR inside a value stays part of it.
std::string_view Trimmed(std::string_view aText) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!aText.empty() && blank(aText.front())) aText.remove_prefix(1);
  while (!aText.empty() && blank(aText.back())) aText.remove_suffix(1);
  return aText;
}

// Whether the comma-separated list aList holds aToken (any case).
bool ListHolds(std::string_view aList, std::string_view aToken) {
  // A missing comma gives npos, and substr(0, npos) takes the rest. For example, "Keep-Alive,
  // Upgrade" holds "upgrade". An empty list, or the empty piece after a trailing comma, matches
  // nothing.
  while (!aList.empty()) {
    const auto comma = aList.find(',');
    if (EqualsIgnoringCase(Trimmed(aList.substr(0, comma)), aToken)) return true;
    if (comma == std::string_view::npos) break;
    aList.remove_prefix(comma + 1);
  }
  return false;
}

// The request-line method and every header name must be one or more of these token characters, so
// "Host " with a space before the colon is refused.
bool IsToken(std::string_view aText) {
  return !aText.empty() && std::ranges::all_of(aText, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// METHOD SP TARGET SP HTTP/x.y
bool ParseRequestLine(std::string_view aLine, HttpRequest& aRequest) {
  // With no first space the second search also starts at npos and fails. A double space leaves the
  // target empty, and spaces after the version stay inside it, so both are refused. "GET /a?b
  // HTTP/1.1" gives "GET", "/a?b" and "HTTP/1.1".
  const auto first = aLine.find(' ');
  const auto second = aLine.find(' ', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view method = aLine.substr(0, first);
  const std::string_view target = aLine.substr(first + 1, second - first - 1);
  const std::string_view version = aLine.substr(second + 1);
  if (!IsToken(method) || target.empty() || !version.starts_with("HTTP/") ||
      std::ranges::any_of(target, [](char c) { return c <= ' ' || c == 0x7F; })) {
    return false;
  }
  aRequest.method = method;
  aRequest.target = target;
  aRequest.version = version;
  return true;
}

// The line of aBuffer from aPos, without its line end; nothing when it has not ended yet. Its
// end is looked for from aSearchFrom (aPos, or a point before which the line does not end).
std::optional<std::string_view> LineAt(std::string_view aBuffer, std::size_t aPos,
                                       std::size_t aSearchFrom, std::size_t& aNext) {
  // Searching from aSearchFrom skips bytes already known to hold no line end. Both CR LF and a
  // bare LF end a line, and aNext is left untouched when nothing is returned.
  const auto end = aBuffer.find('\n', aSearchFrom);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = aBuffer.substr(aPos, end - aPos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  aNext = end + 1;
  return line;
}

}  // namespace

std::optional<std::string_view> HttpRequest::Header(std::string_view aName) const {
  for (const auto& [name, value] : headers) {
    // Returns the first match only; later headers of the same name are not seen.
    if (EqualsIgnoringCase(name, aName)) return std::string_view(value);
  }
  return std::nullopt;
}

std::string_view HttpRequest::Path() const {
  return std::string_view(target).substr(0, target.find('?'));
}

// "close" wins even when "keep-alive" is also listed.
bool HttpRequest::KeepAlive() const {
  const std::string_view connection = Header("Connection").value_or("");
  if (ListHolds(connection, "close")) return false;
  return version != "HTTP/1.0" || ListHolds(connection, "keep-alive");
}

bool HttpRequest::ExpectsContinue() const {
  // The value is stored trimmed, so " 100-continue " matches, but a list holding more than that
  // token does not.
  return version == "HTTP/1.1" && EqualsIgnoringCase(Header("Expect").value_or(""), "100-continue");
}

HttpRequestReader::Status HttpRequestReader::Fail(int aStatus, std::string aReason) {
  // kBad is final: Next breaks out of its switch and returns kBad from then on.
  fState = State::kBad;
  fErrorStatus = aStatus;
  fErrorReason = std::move(aReason);
  return Status::kBad;
}

HttpRequestReader::Status HttpRequestReader::Next() {
  switch (fState) {
    case State::kDone:
      // Clearing the request keeps the headers and body of the previous request from piling up.
      fRequest = {};
      fState = State::kHead;
      [[fallthrough]];
    case State::kHead:
      return ReadHead();
    case State::kBody:
      // The body is taken only once all of it is buffered; bytes beyond it stay for the next
      // request.
      if (fBuffer.size() < fRemaining) return Status::kNeedMore;
      fRequest.body = fBuffer.substr(0, fRemaining);
      fBuffer.erase(0, fRemaining);
      fState = State::kDone;
      return Status::kRequest;
    case State::kChunkSize:
    case State::kChunkData:
    case State::kTrailers:
      return ReadChunks();
    case State::kBad:
      break;
  }
  return Status::kBad;
}

HttpRequestReader::Status HttpRequestReader::ReadHead() {
  // Until the head is complete, each call looks only at what arrived since the last one: the
  // lines before fLineStart are complete and none is blank, and no line ends before fSearched.
  if (fSearched == 0) {
    // Empty lines before a request are left over from the one before it.
    const auto start = fBuffer.find_first_not_of("\r\n");
    // Runs only at the start of a head; a buffer of nothing but CR and LF is emptied.
    fBuffer.erase(0, start == std::string::npos ? fBuffer.size() : start);
  }
  std::size_t pos = fLineStart;
  for (;;) {
    std::size_t next = 0;
    // Resuming at fLineStart and searching from fSearched means a head arriving in many pieces is
    // scanned once, not again on every call.
    const auto line = LineAt(fBuffer, pos, std::max(pos, fSearched), next);
    if (!line) {
      if (fBuffer.size() > kMaxHead) return Fail(431, "Request Header Fields Too Large");
      fLineStart = pos;
      fSearched = fBuffer.size();
      return Status::kNeedMore;
    }
    // What is not a request is refused at once, without waiting for the end of its head.
    if (pos == 0) {
      if (!ParseRequestLine(*line, fRequest)) return Fail(400, "Bad Request");
      if (fRequest.version != "HTTP/1.1" && fRequest.version != "HTTP/1.0") {
        return Fail(505, "HTTP Version Not Supported");
      }
    }
    pos = next;
    if (line->empty()) break;
  }
  fLineStart = 0;
  fSearched = 0;
  // This catches a head that arrived whole, with its blank line, in more than kMaxHead bytes.
  if (pos > kMaxHead) return Fail(431, "Request Header Fields Too Large");
  // The whole head has arrived: the header lines after the request line are read once.
  std::size_t at = 0;
  // The request line is skipped. Each line below is known to end before pos, so dereferencing it
  // is sound.
  LineAt(fBuffer, 0, 0, at);
  for (std::size_t next = 0;; at = next) {
    const auto line = LineAt(fBuffer, at, at, next);
    if (line->empty()) break;
    const auto colon = line->find(':');
    if (colon == std::string_view::npos || !IsToken(line->substr(0, colon))) {
      return Fail(400, "Bad Request");
    }
    fRequest.headers.emplace_back(line->substr(0, colon), Trimmed(line->substr(colon + 1)));
  }
  fBuffer.erase(0, pos);
  fRemaining = 0;
  if (const auto coding = fRequest.Header("Transfer-Encoding")) {
    // Transfer-Encoding takes precedence over Content-Length and must be exactly "chunked"; "gzip,
    // chunked" gets 501.
    if (!EqualsIgnoringCase(Trimmed(*coding), "chunked")) return Fail(501, "Not Implemented");
    fState = State::kChunkSize;
    return Status::kHead;
  }
  bool lengthSeen = false;
  for (const auto& [name, value] : fRequest.headers) {
    if (!EqualsIgnoringCase(name, "Content-Length")) continue;
    std::size_t length = 0;
    // At most 18 digits keeps the value below 10^18, so the accumulation does not overflow a
    // 64-bit size_t.
    if (value.empty() || value.size() > 18 ||
        !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
      return Fail(400, "Bad Request");
    }
    for (const char c : value) length = length * 10 + static_cast<std::size_t>(c - '0');
    // Repeated Content-Length headers must agree in value: "5" and "05" pass, "5" and "6" give
    // 400. Without any such header the body is empty.
    if (lengthSeen && length != fRemaining) return Fail(400, "Bad Request");
    lengthSeen = true;
    fRemaining = length;
  }
  if (fRemaining > fMaxBody) return Fail(413, "Payload Too Large");
  fState = State::kBody;
  return Status::kHead;
}

HttpRequestReader::Status HttpRequestReader::ReadChunks() {
  // What is read is taken from the buffer once, on the way out, not chunk by chunk.
  std::size_t at = 0;
  const auto out = [&](Status aStatus) {
    // Fail does not erase; after it the buffer is never read again.
    fBuffer.erase(0, at);
    return aStatus;
  };
  for (;;) {
    std::size_t next = 0;
    if (fState == State::kChunkSize) {
      const auto line = LineAt(fBuffer, at, at, next);
      if (!line) {
        // Bytes that do not end a chunk-size line within kMaxChunkLine are refused.
        return fBuffer.size() - at > kMaxChunkLine ? Fail(400, "Bad Request")
                                                   : out(Status::kNeedMore);
      }
      // The size in hexadecimal, perhaps followed by extensions after ";".
      const std::string_view digits = Trimmed(line->substr(0, line->find(';')));
      // Eight hex digits cap a chunk at 0xFFFFFFFF. For example, "1a;ext=x" gives digits "1a", a
      // size of 26.
      if (digits.empty() || digits.size() > 8 || !std::ranges::all_of(digits, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
          })) {
        return Fail(400, "Bad Request");
      }
      std::size_t size = 0;
      for (const char c : digits) {
        size = size * 16 + static_cast<std::size_t>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(c) - 'a' + 10);
      }
      // The limit is checked on the announced size, before any of the chunk's data has arrived.
      if (fRequest.body.size() + size > fMaxBody) return Fail(413, "Payload Too Large");
      at = next;
      fRemaining = size;
      fState = size == 0 ? State::kTrailers : State::kChunkData;
    } else if (fState == State::kChunkData) {
      // The data, then its line end.
      const std::size_t data = at + fRemaining;
      // The data and at least one byte of its line end must be buffered.
      if (fBuffer.size() <= data) return out(Status::kNeedMore);
      std::size_t end = data + 1;
      if (fBuffer[data] == '\r') {
        if (fBuffer.size() <= data + 1) return out(Status::kNeedMore);
        end = data + 2;
      }
      if (fBuffer[end - 1] != '\n') return Fail(400, "Bad Request");
      // Data is appended only once its line end is seen. On kNeedMore, `at` still points at the
      // chunk's start, so the chunk is read again in full on the next call.
      fRequest.body.append(fBuffer, at, fRemaining);
      at = end;
      fState = State::kChunkSize;
    } else {
      // A trailer line: a long one arriving in pieces is searched only where it grew.
      const auto line = LineAt(fBuffer, at, std::max(at, fSearched), next);
      if (!line) {
        if (fBuffer.size() - at > kMaxHead) return Fail(431, "Request Header Fields Too Large");
        // Stored relative to `at`, because out() erases the buffer up to `at` before the next
        // call. Trailer lines are read but not kept.
        fSearched = fBuffer.size() - at;
        return out(Status::kNeedMore);
      }
      fSearched = 0;
      at = next;
      if (line->empty()) {
        fState = State::kDone;
        return out(Status::kRequest);
      }
    }
  }
}

std::optional<bool> StartsWithHttpRequest(std::string_view aBytes) {
  static constexpr std::string_view kMethods[] = {"GET ",    "POST ",    "PUT ",  "HEAD ",
                                                  "DELETE ", "OPTIONS ", "PATCH "};
  bool method = false;
  bool undecided = false;
  for (const std::string_view candidate : kMethods) {
    method = method || aBytes.starts_with(candidate);
    // A proper prefix of a method, such as "PO", stays undecided; empty input is undecided too.
    undecided = undecided || (aBytes.size() < candidate.size() && candidate.starts_with(aBytes));
  }
  if (!method) return undecided ? std::nullopt : std::optional<bool>(false);
  std::size_t next = 0;
  const auto line = LineAt(aBytes, 0, 0, next);
  if (!line) {
    // Until a line end arrives, only printable ASCII and CR stay undecided, up to kMaxHead bytes;
    // an ESC byte of a print job, for example, gives false at once.
    const bool printable =
        std::ranges::all_of(aBytes, [](char c) { return (c >= ' ' && c < 0x7F) || c == '\r'; });
    if (!printable || aBytes.size() > kMaxHead) return false;
    return std::nullopt;
  }
  HttpRequest request;
  // Past "HTTP/", the version is not checked here.
  return ParseRequestLine(*line, request);
}

std::string FormatHttpAnswer(const HttpAnswer& aAnswer, std::string_view aVersion, bool aClose) {
  // The status line always says HTTP/1.1. aVersion only decides whether keep-alive must be stated,
  // since it is the default for HTTP/1.1.
  std::string text = "HTTP/1.1 " + std::to_string(aAnswer.status) + " " + aAnswer.reason + "\r\n";
  if (!aAnswer.contentType.empty()) text += "Content-Type: " + aAnswer.contentType + "\r\n";
  text += "Content-Length: " + std::to_string(aAnswer.body.size()) + "\r\n";
  for (const auto& [name, value] : aAnswer.headers) text += name + ": " + value + "\r\n";
  if (aClose) {
    text += "Connection: close\r\n";
  } else if (aVersion == "HTTP/1.0") {
    text += "Connection: keep-alive\r\n";
  }
  return text + "\r\n" + aAnswer.body;
}

}  // namespace zqrp::printer
