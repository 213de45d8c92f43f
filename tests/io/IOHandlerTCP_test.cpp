/*
 * Exercises kIOHandler_TCP against LoopbackPrinter servers on the loopback address, checking
 * connect, write and read results and the lines each call leaves in the handler's log. Each test
 * opens a handler through the fixture, which owns that handler and a fresh per-test folder. Log()
 * destroys the handler so its log is complete, then reads the single .log file. The printer either
 * records everything, answers once and then records, or sends and closes. Read time-outs are kept
 * short and waiting calls are bounded by kHangBound, so a stuck call fails the test instead of
 * hanging it.
 */
#include "io/IOHandlerTCP.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Exception.h"
#include "io/LoopbackPrinter.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::net::ClosedLoopbackPort;
using test::net::LoopbackPeer;
using test::net::LoopbackPrinter;

// Only catches hangs: every call under test waits far less.
constexpr auto kHangBound = std::chrono::seconds(5);

// Uses steady_clock so that changes to the wall clock cannot distort the hang checks.
std::chrono::steady_clock::duration Elapsed(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::steady_clock::now() - aStart;
}

// Tests pass a short aReadTimeout, such as 100 ms, where a read is expected to run out rather than
// to receive data.
kConnection ConnectionTo(std::int32_t aPort, std::int32_t aReadTimeout = 2000) {
  kConnection connection;
  connection.fConnectionType = zqConnectionType::TCP;
  connection.fAddress = "127.0.0.1";
  connection.fPort = aPort;
  connection.SetConnectTimeout(2000);
  connection.SetReadTimeout(aReadTimeout);
  return connection;
}

// A fresh log folder per test; Log() ends the handler so its log is complete, then reads it.
class IOHandlerTCPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Joins the process id and the test name, so concurrent test processes and separate tests do
    // not share a log folder.
    fDir =
        fs::temp_directory_path() / ("zqrp_tcp_" + std::to_string(::getpid()) + "_" + info->name());
    // Removes leftovers from an earlier run that had the same process id, so Log() finds only this
    // test's file.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override {
    // Destroys the handler before its folder is removed, so the handler has finished logging
    // first; the error_code overload keeps a failed removal from throwing in TearDown.
    fHandler.reset();
    std::error_code ec;
    fs::remove_all(fDir, ec);
  }

  kIOHandler_TCP& Open(const kConnection& aConnection) {
    // Assigning to fHandler destroys any earlier handler; the new one logs into fDir with "tcp" as
    // its log name.
    fHandler = std::make_unique<kIOHandler_TCP>(aConnection, fDir.string(), "tcp");
    return *fHandler;
  }
  kIOHandler_TCP& Connected(const LoopbackPrinter& aPrinter, std::int32_t aReadTimeout = 2000) {
    kIOHandler_TCP& handler = Open(ConnectionTo(aPrinter.Port(), aReadTimeout));
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot sit in a function that
    // returns a reference; a failed connect is recorded and the test goes on.
    EXPECT_TRUE(handler.Connect());
    return handler;
  }

  std::string Log() {
    // Any handler reference the test still holds dangles after this reset.
    fHandler.reset();
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(fDir)) {
      if (entry.path().extension() == ".log") logs.push_back(entry.path());
    }
    // Exactly one .log file is expected, which is why tests that call Log() in a loop clear fDir
    // between rounds.
    if (logs.size() != 1) {
      ADD_FAILURE() << logs.size() << " log files in " << fDir;
      return std::string();
    }
    // Reads in binary mode so the \r\n line ends are compared exactly as written.
    std::ifstream in(logs.front(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path fDir;
  std::unique_ptr<kIOHandler_TCP> fHandler;
};

bool Contains(const std::string& aText, const std::string& aPart) {
  return aText.find(aPart) != std::string::npos;
}

std::vector<unsigned char> Bytes(const std::string& aText) {
  return {aText.begin(), aText.end()};
}

TEST_F(IOHandlerTCPTest, UsesTheLowSixteenBitsOfThePort) {
  // 65545 is 65536 + 9, so keeping the low sixteen bits gives port 9.
  EXPECT_EQ(Open(ConnectionTo(65545)).Port(), 9);
  EXPECT_EQ(fHandler->Host(), "127.0.0.1");
  EXPECT_EQ(fHandler->ClassName(), "kIOHandler_TCP");

  LoopbackPrinter printer(LoopbackPrinter::Record());
  // Adding 65536 leaves the low sixteen bits unchanged, so the handler must still reach the
  // printer's real port.
  kIOHandler_TCP& handler = Open(ConnectionTo(printer.Port() + 65536));
  EXPECT_EQ(handler.Port(), printer.Port());
  ASSERT_TRUE(handler.Connect());
  handler.Write("x");
  EXPECT_TRUE(handler.Disconnect());
  // Received() joins the printer thread, which ends once Disconnect closes the connection, so the
  // whole "x" has been recorded by then.
  EXPECT_EQ(printer.Received(), "x");
}

TEST_F(IOHandlerTCPTest, ConnectLogsTheHandlerAndWhereItConnects) {
  LoopbackPrinter printer(LoopbackPrinter::Record());
  kIOHandler_TCP& handler = Open(ConnectionTo(printer.Port()));
  handler.SetVersion("1.46");
  EXPECT_FALSE(handler.GetConnected());
  ASSERT_TRUE(handler.Connect());
  EXPECT_TRUE(handler.GetConnected());
  // A second Connect while connected answers true, and so does Disconnect when nothing is
  // connected; neither is logged as an error.
  EXPECT_TRUE(handler.Connect()) << "already connected";
  EXPECT_TRUE(handler.Disconnect());
  EXPECT_FALSE(handler.GetConnected());
  EXPECT_TRUE(handler.Disconnect()) << "not connected";
  const std::string log = Log();
  // Each expected line follows the " - " separator and ends in \r\n; the port line is built from
  // the port the system gave the printer.
  const std::vector<std::string> lines = {
      " - kIOHandler_TCP\r\n",      " - 1.46\r\n",
      " - ConnectTimeout=2000\r\n", " - ReadTimeout=2000\r\n",
      " - Host=127.0.0.1\r\n",      " - Port=" + std::to_string(printer.Port()) + "\r\n"};
  for (const std::string& line : lines) {
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  }
  EXPECT_FALSE(Contains(log, "ERROR")) << log;
}

TEST_F(IOHandlerTCPTest, ConnectToAClosedPortAnswersFalse) {
  // The port is bound but not listening, so the connect is refused at once.
  ClosedLoopbackPort port;
  kIOHandler_TCP& handler = Open(ConnectionTo(port.Port()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(handler.Connect());
  EXPECT_LT(Elapsed(start), kHangBound);
  EXPECT_FALSE(handler.GetConnected());
  // A refused connect is only logged; the handler's error state stays unset.
  EXPECT_FALSE(handler.ErrorFound());
  const std::string log = Log();
  EXPECT_TRUE(Contains(
      log, " - ERROR - Connect Error:Cannot connect to 127.0.0.1:" + std::to_string(port.Port())))
      << log;
}

TEST_F(IOHandlerTCPTest, ConnectTimeoutIsLogged) {
  // A null script means the printer listens but never accepts.
  LoopbackPrinter printer(nullptr);  // never accepts
  // FillBacklog fills the listen queue so the next handshake stays pending; where the system
  // completes it anyway, no time-out can be provoked and the test is skipped.
  if (!printer.FillBacklog()) GTEST_SKIP() << "the system completes every handshake";
  kConnection connection = ConnectionTo(printer.Port());
  // 200 ms lets the connect run out well within kHangBound.
  connection.SetConnectTimeout(200);
  kIOHandler_TCP& handler = Open(connection);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(handler.Connect());
  EXPECT_LT(Elapsed(start), kHangBound);
  EXPECT_FALSE(handler.ErrorFound());
  const std::string log = Log();
  EXPECT_TRUE(Contains(
      log, " - ERROR - Connect Timeout:127.0.0.1:" + std::to_string(printer.Port()) + "\r\n"))
      << log;
}

TEST_F(IOHandlerTCPTest, WriteSendsEightBitOrCodePageBytes) {
  struct Case {
    std::int32_t codePage;
    std::string text;
    std::string bytes;
  };
  // Each case pairs UTF-8 input with the bytes expected on the wire; code page 0 sends one byte
  // per character and '?' for a character beyond eight bits, while 858 and 1252 map through those
  // code pages.
  const std::vector<Case> cases = {
      {0, "A\xC3\xA8", "A\xE8"},
      {0, "\xE2\x82\xAC\xC3\xBF", "?\xFF"},  // the euro sign is not an 8-bit character
      {858, "A\xC3\xA8", "A\x8A"},
      {1252, "\xE2\x82\xAC", "\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    // A new printer per case; Open destroys the previous case's handler.
    LoopbackPrinter printer(LoopbackPrinter::Record());
    kIOHandler_TCP& handler = Open(ConnectionTo(printer.Port()));
    handler.SetCodePage(c.codePage);
    ASSERT_TRUE(handler.Connect());
    EXPECT_TRUE(handler.Write(c.text));
    // Disconnecting ends the printer's recording, so Received() can return.
    handler.Disconnect();
    EXPECT_EQ(printer.Received(), c.bytes);
  }
}

TEST_F(IOHandlerTCPTest, WriteBytesSendsThemAsTheyAre) {
  LoopbackPrinter printer(LoopbackPrinter::Record());
  kIOHandler_TCP& handler = Connected(printer);
  // The explicit length keeps both bytes; WriteBytes sends them without the conversion Write
  // applies.
  EXPECT_TRUE(handler.WriteBytes(std::string("\x1B\xE8", 2)));
  EXPECT_TRUE(handler.WriteBytes(std::vector<unsigned char>{0x00, 0xFF}));
  handler.Disconnect();
  EXPECT_EQ(printer.Received(), std::string("\x1B\xE8\x00\xFF", 4));
  // The log shows the raw bytes read as eight-bit characters, so the byte 0xE8 is logged as the
  // two bytes C3 A8.
  EXPECT_TRUE(Contains(Log(), " - Write:\x1B\xC3\xA8\r\n"));
}

TEST_F(IOHandlerTCPTest, WriteWithoutAConnectionRaises) {
  ClosedLoopbackPort port;
  kIOHandler_TCP& handler = Open(ConnectionTo(port.Port()));
  // ErrorOf answers "(no error)" when the call raises nothing, so any other text means the write
  // raised.
  EXPECT_NE(test::ErrorOf([&] { handler.Write("x"); }), "(no error)");
  EXPECT_NE(test::ErrorOf([&] { handler.WriteBytes(std::string("x")); }), "(no error)");
}

TEST_F(IOHandlerTCPTest, LogShowsHexWhenAskedFor) {
  struct Case {
    bool hexLog;
    const char* write;
    const char* waiting;
    const char* read;
  };
  // With hex logging, written and read data get a space-separated hex dump, while the terminators
  // are listed with commas.
  const std::vector<Case> cases = {
      {false, " - Write:A\r\n", " - Waiting for:#,$\r\n", " - Read:x#\r\n"},
      {true, " - Write:A [41]\r\n", " - Waiting for:#,$ [23,24]\r\n", " - Read:x# [78 23]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hexLog);
    LoopbackPrinter printer(LoopbackPrinter::Answer("x#"));
    kIOHandler_TCP& handler = Connected(printer);
    handler.SetHexLog(c.hexLog);
    handler.Write("A");
    // The printer answered "x#", so the read stops at '#', one of the terminators, and includes it
    // in the result.
    EXPECT_EQ(handler.ReadUpTo(Bytes("#$")), "x#");
    const std::string log = Log();
    for (const char* line : {c.write, c.waiting, c.read}) {
      EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
    }
    // Clears the folder because Log() expects a single log file in each round.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
}

TEST_F(IOHandlerTCPTest, ReadUpToLeavesWhatFollowsTheTerminator) {
  LoopbackPrinter printer(LoopbackPrinter::Answer("OK\r\n"));
  kIOHandler_TCP& handler = Connected(printer);
  // The read stops at the first terminator that arrives, '\r', whatever the order of the list, and
  // leaves '\n' buffered.
  EXPECT_EQ(handler.ReadUpTo({'\n', '\r'}), "OK\r");
  EXPECT_TRUE(handler.InputBufferContainsData());
  EXPECT_EQ(handler.ReadChars(1), "\n");
  EXPECT_FALSE(handler.InputBufferContainsData());
}

TEST_F(IOHandlerTCPTest, ReadBytesUpToAndReadBytes) {
  LoopbackPrinter printer(LoopbackPrinter::Answer("\x02\xE8\x03rest"));
  kIOHandler_TCP& handler = Connected(printer, 100);
  EXPECT_EQ(handler.ReadBytesUpTo({0x03}), Bytes("\x02\xE8\x03"));
  EXPECT_EQ(handler.ReadBytes(3), Bytes("res"));
  // Only 't' is left; after the 100 ms read time-out, ReadBytes returns one byte instead of three.
  EXPECT_EQ(handler.ReadBytes(3), Bytes("t")) << "fewer once the time-out runs out";
  EXPECT_TRUE(handler.ReadBytes(0).empty());
}

TEST_F(IOHandlerTCPTest, ReadsBytesAsEightBitCharacters) {
  LoopbackPrinter printer(LoopbackPrinter::Answer("\xE8\x80|"));
  kIOHandler_TCP& handler = Connected(printer);
  // Each received byte is taken as an eight-bit character and returned as UTF-8, so 0xE8 and 0x80
  // each become two bytes.
  EXPECT_EQ(handler.ReadUpTo({'|'}), "\xC3\xA8\xC2\x80|");
}

TEST_F(IOHandlerTCPTest, ClearBuffersDropsBufferedInput) {
  LoopbackPrinter printer(LoopbackPrinter::Answer("OK\r\nrest"));
  kIOHandler_TCP& handler = Connected(printer, 100);
  EXPECT_EQ(handler.ReadUpTo({'\r'}), "OK\r");
  EXPECT_TRUE(handler.InputBufferContainsData());
  // Drops the buffered "\nrest", so the next ReadChars waits out its 100 ms and answers empty.
  handler.ClearBuffers();
  EXPECT_FALSE(handler.InputBufferContainsData());
  EXPECT_EQ(handler.ReadChars(1), "");
}

TEST_F(IOHandlerTCPTest, ReadAllEndsWhenThePrinterCloses) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose("bye\xE8"));
  kIOHandler_TCP& handler = Connected(printer);
  // ReadAll collects data until the printer closes; reaching the end of the stream disconnects the
  // handler without logging an error.
  EXPECT_EQ(handler.ReadAll(), "bye\xC3\xA8");
  EXPECT_FALSE(handler.GetConnected());
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, " - Read:bye\xC3\xA8\r\n")) << log;
  EXPECT_FALSE(Contains(log, "ERROR")) << log;
}

TEST_F(IOHandlerTCPTest, ReadAllBytesEndsWhenThePrinterCloses) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose(std::string("\x00\xFF", 2)));
  kIOHandler_TCP& handler = Connected(printer);
  EXPECT_EQ(handler.ReadAllBytes(), (std::vector<unsigned char>{0x00, 0xFF}));
}

// A printer that takes everything and answers "ab", then nothing more: every read ends with
// its time-out.
TEST_F(IOHandlerTCPTest, ReadsEndWithTheTimeoutWhenThePrinterIsSilent) {
  struct Case {
    const char* name;
    std::function<std::string(kIOHandler_TCP&)> read;
    std::string answer;
    const char* logged;
  };
  // On time-out, every read except ReadAllBytes answers the partial "ab"; ReadAllBytes answers
  // nothing, though it still logs what arrived.
  const std::vector<Case> cases = {
      {"ReadUpTo", [](kIOHandler_TCP& h) { return h.ReadUpTo({'\r'}); }, "ab",
       " - ERROR - Read Timeout:ab\r\n"},
      {"ReadBytesUpTo",
       [](kIOHandler_TCP& h) {
         const auto bytes = h.ReadBytesUpTo({'\r'});
         return std::string(bytes.begin(), bytes.end());
       },
       "ab", " - ERROR - Read Timeout:ab\r\n"},
      {"ReadChars", [](kIOHandler_TCP& h) { return h.ReadChars(3); }, "ab",
       " - ERROR - Read Timeout:ab\r\n"},
      {"ReadAll", [](kIOHandler_TCP& h) { return h.ReadAll(); }, "ab",
       " - ERROR - Read Timeout:ab\r\n"},
      {"ReadAllBytes",
       [](kIOHandler_TCP& h) {
         const auto bytes = h.ReadAllBytes();
         return std::string(bytes.begin(), bytes.end());
       },
       "", " - ERROR - Read Timeout:ab\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPrinter printer(LoopbackPrinter::Answer("ab"));
    kIOHandler_TCP& handler = Connected(printer, 100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.read(handler), c.answer);
    EXPECT_LT(Elapsed(start), kHangBound);
    // A read time-out leaves the connection open.
    EXPECT_TRUE(handler.GetConnected());
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, c.logged)) << log;
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
}

TEST_F(IOHandlerTCPTest, ReadsUseTheTemporaryReadTimeout) {
  LoopbackPrinter printer(LoopbackPrinter::Record());
  // A 60000 ms read time-out would exceed kHangBound, so returning in time shows that the
  // temporary 100 ms value was used.
  kIOHandler_TCP& handler = Connected(printer, 60000);
  handler.SetTemporaryReadTimeout(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(handler.ReadChars(1), "");
  EXPECT_LT(Elapsed(start), kHangBound);
  handler.ResetTemporaryReadTimeout();
  // Reset restores the saved 60000 ms rather than some default.
  EXPECT_EQ(handler.ReadTimeout(), 60000);
}

TEST_F(IOHandlerTCPTest, ReadsAfterThePrinterClosedAreErrors) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose("par"));
  kIOHandler_TCP& handler = Connected(printer);
  // The printer sent "par" and closed, so ReadUpTo answers what came before the close.
  EXPECT_EQ(handler.ReadUpTo({'\n'}), "par");
  EXPECT_EQ(handler.ReadChars(2), "");
  // After the close, ReadBytesUpTo raises, while ReadChars and ReadAllBytes answer empty and log
  // the failure.
  EXPECT_NE(test::ErrorOf([&] { handler.ReadBytesUpTo({'\n'}); }), "(no error)");
  EXPECT_TRUE(handler.ReadAllBytes().empty());
  // None of these failures sets the handler's error state; they only reach the log.
  EXPECT_FALSE(handler.ErrorFound());
  const std::string log = Log();
  for (const char* line : {" - ERROR - ReadUpTo Unexpected error:Connection closed by 127.0.0.1:",
                           " - ERROR - ReadChars Unexpected error:Connection closed by"}) {
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  }
}

TEST_F(IOHandlerTCPTest, FailuresWithoutAConnectionAreLogged) {
  ClosedLoopbackPort port;
  kIOHandler_TCP& handler = Open(ConnectionTo(port.Port()));
  // Without a connection, ReadAll logs "Not connected" and answers empty instead of raising.
  EXPECT_EQ(handler.ReadAll(), "");
  EXPECT_TRUE(handler.ReadAllBytes().empty());
  EXPECT_EQ(handler.DecodeError(5), "");
  handler.SetParameter("Any", "value");
  const std::string log = Log();
  for (const char* line : {" - ERROR - ReadAll Unexpected error:Not connected to 127.0.0.1:",
                           " - ERROR - lTimeoutExpired:"}) {
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  }
}

}  // namespace
}  // namespace zqrp
