/*
 * Tests the HTTP layer that tells HTTP from print data: HttpRequestReader is fed bytes with Add
 * and polled with Next, which reports a finished head, a finished request, a need for more bytes,
 * or an error with a status and reason. StartsWithHttpRequest decides from the first bytes whether
 * a connection carries HTTP, FormatHttpAnswer turns an HttpAnswer into response bytes, and the
 * ePOS helpers choose the answer for a request. The reader moves on to the next request on the
 * same connection after reporting one, so several requests can follow in one byte stream.
 */
#include "printer/Http.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "printer/EPosService.h"

namespace zqrp::printer {
namespace {

using Status = HttpRequestReader::Status;

// Feeds aBytes to a reader in pieces of aStep bytes and collects what it reads: "head" for
// each head, the request's method, target and body for each request, "bad N" for a bad one.
std::vector<std::string> Read(const std::string& aBytes, std::size_t aStep) {
  HttpRequestReader reader;
  std::vector<std::string> events;
  std::size_t pos = 0;
  for (;;) {
    // Next is called until it asks for more, so every head and request already buffered is
    // reported before another piece is added; a head always comes before its request.
    const Status status = reader.Next();
    if (status == Status::kNeedMore) {
      if (pos >= aBytes.size()) break;
      // substr clamps the last piece at the end of the input, so a step larger than what is left,
      // or the whole size, is fine.
      reader.Add(std::string_view(aBytes).substr(pos, aStep));
      pos += aStep;
    } else if (status == Status::kHead) {
      events.push_back("head");
    } else if (status == Status::kRequest) {
      const HttpRequest& request = reader.Request();
      events.push_back(request.method + " " + request.target + " [" + request.body + "]");
    } else {
      // An error ends the read at once, because the reader is not fed again after a bad request.
      events.push_back("bad " + std::to_string(reader.ErrorStatus()) + " " + reader.ErrorReason());
      return events;
    }
  }
  // Input that runs out in the middle of a head or a body leaves the reader busy, which shows as
  // partial.
  if (!reader.Idle()) events.push_back("partial");
  return events;
}

TEST(HttpRequestReader, RequestsInAnyPieces) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
  };
  // Header names match in any case, chunk extensions after ; and trailer lines are skipped, and
  // bare LF works in heads and chunk lines. Errors found in the head come before any head event,
  // while a bad chunk size comes only after the head was announced. The 70000-byte header line
  // never ends, so the head size limit, not a complete head, yields 431.
  const Case cases[] = {
      {"content length",
       "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz",
       {"head", "POST /a [xyz]"}},
      {"no body", "GET /b?c=1 HTTP/1.1\r\nHost: x\r\n\r\n", {"head", "GET /b?c=1 []"}},
      {"two on one connection",
       "POST /a HTTP/1.1\r\nContent-Length: 1\r\n\r\n1POST /b HTTP/1.1\r\ncontent-length: "
       "2\r\n\r\n22",
       {"head", "POST /a [1]", "head", "POST /b [22]"}},
      {"chunked",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n1;x=y\r\nd\r\n0\r\n"
       "Trailer: t\r\n\r\n",
       {"head", "POST /a [abcd]"}},
      {"chunked, then another request",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n2\nbc\n0\r\n\r\nGET /b "
       "HTTP/1.1\r\n\r\n",
       {"head", "POST /a [abc]", "head", "GET /b []"}},
      {"bare line feeds", "POST /a HTTP/1.0\nContent-Length: 2\n\nok", {"head", "POST /a [ok]"}},
      {"empty lines before a request", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", {"head", "GET / []"}},
      {"a body still coming",
       "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
       {"head", "partial"}},
      {"a head still coming", "POST /a HTTP/1.1\r\nContent-Le", {"partial"}},
      {"not a request line", "HELLO\r\n\r\n", {"bad 400 Bad Request"}},
      {"another version", "GET / HTTP/2.0\r\n\r\n", {"bad 505 HTTP Version Not Supported"}},
      {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", {"bad 400 Bad Request"}},
      {"bad length", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", {"bad 400 Bad Request"}},
      {"lengths that differ",
       "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
       {"bad 400 Bad Request"}},
      {"body too large",
       "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
       {"bad 413 Payload Too Large"}},
      {"other coding",
       "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
       {"bad 501 Not Implemented"}},
      {"bad chunk size",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       {"head", "bad 400 Bad Request"}},
      {"head too large",
       "GET / HTTP/1.1\r\nX: " + std::string(70000, 'x'),
       {"bad 431 Request Header Fields Too Large"}},
  };
  for (const Case& c : cases) {
    // Byte by byte for the small ones.
    const std::size_t first = c.bytes.size() < 1000 ? 1 : 4096;
    for (const std::size_t step : {first, std::size_t{7} * first, c.bytes.size()}) {
      EXPECT_EQ(Read(c.bytes, step), c.events) << c.name << ", pieces of " << step;
    }
  }
}

// A long head, many small chunks and a long trailer, a byte at a time: each piece is searched
// only where the line grew, and what is read leaves the buffer once a piece.
TEST(HttpRequestReader, LongRequestAByteAtATime) {
  // The 2000 header lines alternate between LF and CR LF endings, making a head far larger than
  // usual yet complete.
  std::string bytes = "POST /a HTTP/1.1\r\n";
  for (int i = 0; i < 2000; ++i) bytes += i % 2 ? "X: " + std::to_string(i) + "\r\n" : "Y: y\n";
  bytes += "Transfer-Encoding: chunked\r\n\r\n";
  std::string body;
  for (int i = 0; i < 500; ++i) {
    body += static_cast<char>('a' + i % 26);
    // Each chunk carries one byte, the body's newest letter, so 500 chunks rebuild the 500-letter
    // body.
    bytes += "1\r\n" + body.substr(body.size() - 1) + "\r\n";
  }
  // The 5000-byte trailer line is read and dropped, and the GET /b after it shows the reader
  // resumes cleanly.
  bytes += "0\r\nX-Trailer: " + std::string(5000, 't') + "\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
  const std::vector<std::string> events = {"head", "POST /a [" + body + "]", "head", "GET /b []"};
  EXPECT_EQ(Read(bytes, 1), events);
  // The same bytes in one piece must give the same events as byte by byte.
  EXPECT_EQ(Read(bytes, bytes.size()), events);
}

TEST(HttpRequest, HeadersAndConnection) {
  struct Case {
    const char* head;
    bool keepAlive;
    bool expectsContinue;
  };
  // HTTP/1.1 keeps the connection by default and HTTP/1.0 closes it unless Connection says
  // keep-alive; a close token anywhere in the list wins regardless of case, and Expect:
  // 100-continue counts only on HTTP/1.1.
  const Case cases[] = {
      {"POST / HTTP/1.1\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nConnection: close\r\n\r\n", false, false},
      {"POST / HTTP/1.1\r\nconnection: Keep-Alive, Close\r\n\r\n", false, false},
      {"POST / HTTP/1.0\r\n\r\n", false, false},
      {"POST / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", true, true},
      {"POST / HTTP/1.0\r\nExpect: 100-continue\r\n\r\n", false, false},
  };
  for (const Case& c : cases) {
    HttpRequestReader reader;
    reader.Add(c.head);
    ASSERT_EQ(reader.Next(), Status::kHead) << c.head;
    EXPECT_EQ(reader.Request().KeepAlive(), c.keepAlive) << c.head;
    EXPECT_EQ(reader.Request().ExpectsContinue(), c.expectsContinue) << c.head;
  }
  HttpRequestReader reader;
  // Header lookup ignores case and returns the first of two same-named headers, trimmed of outer
  // spaces but keeping the inner one; Path drops the query string.
  reader.Add("POST /p?q=1 HTTP/1.1\r\nX-One:  a b \r\nx-one: c\r\n\r\n");
  ASSERT_EQ(reader.Next(), Status::kHead);
  EXPECT_EQ(reader.Request().Header("X-ONE"), "a b");
  EXPECT_EQ(reader.Request().Header("X-Two"), std::nullopt);
  EXPECT_EQ(reader.Request().Path(), "/p");
}

TEST(StartsWithHttpRequest, TellsHttpFromPrintData) {
  struct Case {
    std::string bytes;
    std::optional<bool> http;
  };
  // nullopt means the bytes so far cannot decide, including no bytes at all; a request line ended
  // by CR LF or LF decides true. A method not followed by a space and slash, a word that is not a
  // method, or a control byte inside the line decides false before the line ends.
  const Case cases[] = {
      {"", std::nullopt},
      {"PO", std::nullopt},
      {"POST /cgi-bin/epos/service.cgi HT", std::nullopt},
      {"POST /cgi-bin/epos/service.cgi HTTP/1.1\r\n", true},
      {"GET / HTTP/1.0\n", true},
      {"\x1B@", false},
      {"RIGA 1\r\n", false},
      {"POSTE 1\r\n", false},
      {"POST totale\r\n", false},
      {"POST /a \x1B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(StartsWithHttpRequest(c.bytes), c.http) << c.bytes;
}

TEST(FormatHttpAnswer, StatusHeadersAndBody) {
  HttpAnswer answer;
  answer.contentType = "text/plain";
  answer.body = "ok";
  // An answer with no status set is 200 OK, the status line reads HTTP/1.1 for both client
  // versions, and Content-Length is computed from the body.
  EXPECT_EQ(FormatHttpAnswer(answer, "HTTP/1.1", false),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
  // For an HTTP/1.0 client the connection stays open only if announced, so a kept-alive answer
  // adds Connection: keep-alive.
  EXPECT_EQ(FormatHttpAnswer(answer, "HTTP/1.0", false),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
            "Connection: keep-alive\r\n\r\nok");
  answer = {};
  answer.status = 405;
  answer.reason = "Method Not Allowed";
  answer.headers.emplace_back("Allow", "POST");
  // Extra headers follow Content-Length, an empty body still gets Content-Length: 0 with no
  // Content-Type, and the close flag adds Connection: close at the end.
  EXPECT_EQ(FormatHttpAnswer(answer, "HTTP/1.1", true),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nAllow: POST\r\n"
            "Connection: close\r\n\r\n");
}

TEST(EPosService, AnswersByPathAndMethod) {
  const std::string envelope =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
      "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><response "
      "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\" ";
  // The status attribute is the same fixed text in every answer, so only success and code vary
  // between cases.
  const std::string tail = " status=\"251658262\" battery=\"0\"/></s:Body></s:Envelope>";
  struct Case {
    const char* method;
    const char* target;
    const char* failCode;
    bool job;
    int status;
    std::string contentType;
    std::string body;
  };
  // A query string does not change routing; a failure code turns success to false and is
  // XML-escaped in the code attribute, a GET on the service path gets 405, and any other path gets
  // 404 as plain text.
  const Case cases[] = {
      {"POST", "/cgi-bin/epos/service.cgi", "", true, 200, "text/xml; charset=utf-8",
       envelope + "success=\"true\" code=\"\"" + tail},
      {"POST", "/cgi-bin/epos/service.cgi?devid=local_printer&timeout=10000", "", true, 200,
       "text/xml; charset=utf-8", envelope + "success=\"true\" code=\"\"" + tail},
      {"POST", "/cgi-bin/epos/service.cgi", "EPTR_COVER_OPEN", true, 200, "text/xml; charset=utf-8",
       envelope + "success=\"false\" code=\"EPTR_COVER_OPEN\"" + tail},
      {"POST", "/cgi-bin/epos/service.cgi", "A<&\"", true, 200, "text/xml; charset=utf-8",
       envelope + "success=\"false\" code=\"A&lt;&amp;&quot;\"" + tail},
      {"GET", "/cgi-bin/epos/service.cgi", "", false, 405, "text/plain; charset=utf-8",
       "Method Not Allowed\n"},
      {"POST", "/other", "", false, 404, "text/plain; charset=utf-8", "Not Found\n"},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.target = c.target;
    request.version = "HTTP/1.1";
    // IsEPosJob is true only for POST on the service path, the same cases that get the XML
    // envelope.
    EXPECT_EQ(IsEPosJob(request), c.job) << c.target;
    const HttpAnswer answer = EPosAnswer(request, c.failCode);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.contentType, c.contentType) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
  }
}

}  // namespace
}  // namespace zqrp::printer
