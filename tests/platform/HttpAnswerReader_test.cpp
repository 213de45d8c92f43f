#include "platform/HttpAnswerReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqrp::platform {
namespace {

// What a reader made of aBytes handed over in pieces of aPiece bytes (0: all at once), the
// connection ending after them when aEnd.
std::string Read(const std::string& aBytes, std::size_t aPiece, bool aEnd) {
  HttpAnswer answer;
  HttpAnswerReader reader(answer);
  auto state = HttpAnswerReader::State::kMore;
  const std::size_t piece = aPiece == 0 ? aBytes.size() : aPiece;
  for (std::size_t at = 0; at < aBytes.size() && state == HttpAnswerReader::State::kMore;
       at += piece) {
    state = reader.Take(std::string_view(aBytes).substr(at, piece));
  }
  if (aEnd && state == HttpAnswerReader::State::kMore) state = reader.End();
  const char* names[] = {"more", "done", "failed"};
  return std::string(names[static_cast<int>(state)]) + " ok=" + std::to_string(answer.ok) +
         " status=" + std::to_string(answer.status) + " line=[" + answer.statusLine + "] type=[" +
         answer.contentType + "] body=[" + answer.body +
         "] code=" + std::to_string(answer.failReason) + " detail=[" + answer.errorDetail +
         "] keep=" + std::to_string(reader.KeepConnection());
}

// Every answer reads the same whether it arrives at once or a byte at a time.
TEST(HttpAnswerReader, AnswersReadInPieces) {
  struct Case {
    std::string bytes;
    bool end;
    std::string read;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\n<ok/>", false,
       "done ok=1 status=200 line=[HTTP/1.1 200 OK] type=[text/xml] body=[<ok/>] code=0 "
       "detail=[] keep=1"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n4;x=y\r\nabcd\r\n3\r\nefg\r\n"
       "0\r\nX-Trailer: 1\r\n\r\n",
       false,
       "done ok=1 status=200 line=[HTTP/1.1 200 OK] type=[] body=[abcdefg] code=0 detail=[] "
       "keep=1"},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\nContent-Length: 2\nConnection: "
       "close\n\nno",
       false,
       "done ok=0 status=404 line=[HTTP/1.1 404 Not Found] type=[] body=[no] code=0 detail=[] "
       "keep=0"},
      {"HTTP/1.0 200 OK\r\n\r\nto the end", true,
       "done ok=1 status=200 line=[HTTP/1.0 200 OK] type=[] body=[to the end] code=0 detail=[] "
       "keep=0"},
      {"HTTP/1.0 204 No Content\r\nConnection: keep-alive\r\n\r\n", false,
       "done ok=1 status=204 line=[HTTP/1.0 204 No Content] type=[] body=[] code=0 detail=[] "
       "keep=1"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true,
       "failed ok=0 status=200 line=[HTTP/1.1 200 OK] type=[] body=[abc] code=18 "
       "detail=[transfer closed with 7 bytes remaining to read] keep=0"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true,
       "failed ok=0 status=200 line=[HTTP/1.1 200 OK] type=[] body=[ab] code=18 "
       "detail=[transfer closed with outstanding read data remaining] keep=0"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
       "failed ok=0 status=200 line=[HTTP/1.1 200 OK] type=[] body=[ab] code=56 "
       "detail=[Illegal or missing hexadecimal sequence in chunked-encoding] keep=0"},
      {"HTTP/1.1 200 OK\r\nContent-Length: "
       "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\r\n\r\n",
       false,
       "failed ok=0 status=200 line=[HTTP/1.1 200 OK] type=[] body=[] code=8 detail=[Invalid "
       "Content-Length: value] keep=0"},
      {"", true,
       "failed ok=0 status=0 line=[] type=[] body=[] code=52 detail=[Empty reply from server] "
       "keep=0"},
      {"hello", false,
       "failed ok=0 status=0 line=[] type=[] body=[] code=1 detail=[Received HTTP/0.9 when not "
       "allowed] keep=0"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", false,
       "failed ok=0 status=200 line=[HTTP/1.1 200 OK] type=[] body=[] code=23 detail=[The answer "
       "is larger than 16 MB] keep=0"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {0, 1, 2, 3, 7}) {
      EXPECT_EQ(Read(c.bytes, piece, c.end), c.read) << c.bytes << " in pieces of " << piece;
    }
  }
}

// A long head and long chunk lines arriving a byte at a time: each read goes on from where the
// search for the line's end stopped.
TEST(HttpAnswerReader, LongAnswerReadAByteAtATime) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 3000; ++i) head += i % 2 ? "X-Line: " + std::to_string(i) + "\r\n" : "X:\n";
  const std::string extension(5000, 'e');
  const std::string bytes = head + "Transfer-Encoding: chunked\r\n\r\n3;" + extension +
                            "\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: " + extension + "\r\n\r\n";
  EXPECT_EQ(Read(bytes, 1, false),
            "done ok=1 status=200 line=[HTTP/1.1 200 OK] type=[] body=[abcde] code=0 detail=[] "
            "keep=1");
}

// Bytes after the answer, in the same piece, leave the connection unfit for another request.
// (Arriving later, they are found by the client's check before it sends the next one.)
TEST(HttpAnswerReader, BytesAfterTheAnswer) {
  EXPECT_EQ(
      Read("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP", 0, false),
      "done ok=1 status=200 line=[HTTP/1.1 200 OK] type=[] body=[ok] code=0 detail=[] keep=0");
  EXPECT_EQ(Read("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nX", 0, false),
            "done ok=1 status=200 line=[HTTP/1.1 200 OK] type=[] body=[] code=0 detail=[] keep=0");
}

// A printer that keeps sending without a line break, a body without end or a head without end
// is cut off: the memory an answer takes is bounded.
TEST(HttpAnswerReader, EndlessAnswersAreBounded) {
  const std::string chunkLine =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(200 * 1024, '1');
  EXPECT_EQ(Read(chunkLine, 4096, false),
            "failed ok=0 status=200 line=[HTTP/1.1 200 OK] type=[] body=[] code=56 "
            "detail=[Illegal or missing hexadecimal sequence in chunked-encoding] keep=0");
  const std::string head = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(200 * 1024, 'x');
  EXPECT_EQ(Read(head, 4096, false),
            "failed ok=0 status=0 line=[] type=[] body=[] code=8 detail=[The answer's head is "
            "too large] keep=0");
  HttpAnswer answer;
  HttpAnswerReader reader(answer);
  ASSERT_EQ(reader.Take("HTTP/1.1 200 OK\r\n\r\n"), HttpAnswerReader::State::kMore);
  const std::string block(1024 * 1024, 'b');
  auto state = HttpAnswerReader::State::kMore;
  for (int i = 0; i < 17 && state == HttpAnswerReader::State::kMore; ++i) {
    state = reader.Take(block);
  }
  EXPECT_EQ(state, HttpAnswerReader::State::kFailed);
  EXPECT_EQ(answer.error, kHttpBodyTooLarge);
  EXPECT_TRUE(answer.body.empty());
}

}  // namespace
}  // namespace zqrp::platform
