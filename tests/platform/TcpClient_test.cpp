#include "platform/TcpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "base/Exception.h"
#include "io/LoopbackPrinter.h"

namespace zqrp::platform {
namespace {

using test::net::ClosedLoopbackPort;
using test::net::LoopbackPeer;
using test::net::LoopbackPrinter;
using Status = TcpClient::ReadStatus;

// Only catches hangs: every call under test waits far less.
constexpr auto kHangBound = std::chrono::seconds(5);

std::chrono::steady_clock::duration Elapsed(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::steady_clock::now() - aStart;
}

// Reads aCount bytes, each within a generous time-out.
std::string ReadText(TcpClient& aClient, std::size_t aCount) {
  std::string text;
  while (text.size() < aCount) {
    const auto result = aClient.ReadByte(5000);
    if (result.status != Status::kByte) break;
    text += static_cast<char>(result.byte);
  }
  return text;
}

TEST(TcpClient, ConnectsOverIPv4AndIPv6) {
  struct Case {
    const char* listenOn;
    const char* host;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.1", "localhost"},  // tries every address of the name
      {"::1", "::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::unique_ptr<LoopbackPrinter> printer;
    try {
      printer = std::make_unique<LoopbackPrinter>(LoopbackPrinter::Record(), c.listenOn);
    } catch (const std::runtime_error& e) {
      std::cout << "skipped " << c.listenOn << ": " << e.what() << "\n";
      continue;  // no IPv6 on this host
    }
    TcpClient client(c.host, printer->Port(), 2000);
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.Connected());
    client.Write("ping");
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(printer->Received(), "ping");
  }
}

TEST(TcpClient, WritesALargePayloadCompletely) {
  LoopbackPrinter printer(LoopbackPrinter::Record());
  std::vector<unsigned char> payload(1 << 20);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<unsigned char>(i * 31 + i / 256);
  }
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  client.Write(payload);
  client.Disconnect();
  const std::string received = printer.Received();
  ASSERT_EQ(received.size(), payload.size());
  EXPECT_TRUE(
      std::equal(payload.begin(), payload.end(), received.begin(),
                 [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
}

TEST(TcpClient, ReadsByteByByteFromItsBuffer) {
  LoopbackPrinter printer(LoopbackPrinter::Answer("hello"));
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  EXPECT_EQ(ReadText(client, 5), "hello");
  EXPECT_FALSE(client.InputBufferNotEmpty());
  EXPECT_EQ(client.ReadByte(0).status, Status::kTimeout);
}

TEST(TcpClient, ReadTimesOutWhenNothingArrives) {
  LoopbackPrinter printer(LoopbackPrinter::Record());
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.ReadByte(100).status, Status::kTimeout);
  EXPECT_LT(Elapsed(start), kHangBound);
  EXPECT_TRUE(client.Connected());
}

TEST(TcpClient, NoticesThePeerClosingOnRead) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose("bye"));
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  EXPECT_EQ(ReadText(client, 3), "bye");
  EXPECT_EQ(client.ReadByte(5000).status, Status::kClosed);
  EXPECT_EQ(client.ReadByte(5000).status, Status::kClosed);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, ConnectedNoticesThePeerClosingWithoutARead) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose(""));
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  printer.Received();  // the printer has closed
  const auto start = std::chrono::steady_clock::now();
  while (client.Connected() && Elapsed(start) < kHangBound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, KeepsBufferedInputAfterThePeerClosed) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose("xy"));
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  EXPECT_EQ(ReadText(client, 1), "x");
  printer.Received();
  EXPECT_TRUE(client.Connected()) << "\"y\" is still to be read";
  EXPECT_EQ(ReadText(client, 1), "y");
  EXPECT_EQ(client.ReadByte(5000).status, Status::kClosed);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, ClearInputDropsWhatArrived) {
  LoopbackPrinter printer([](LoopbackPeer& aPeer) {
    aPeer.Send("abc");
    if (aPeer.RecordAtLeast(1)) aPeer.Send("next");
    aPeer.RecordUntilClosed();
  });
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  EXPECT_EQ(ReadText(client, 1), "a");
  client.ClearInput();
  EXPECT_FALSE(client.InputBufferNotEmpty());
  EXPECT_EQ(client.ReadByte(0).status, Status::kTimeout);
  client.Write("1");
  EXPECT_EQ(ReadText(client, 4), "next");
}

TEST(TcpClient, RefusedConnectionRaisesAtOnce) {
  ClosedLoopbackPort port;
  TcpClient client("127.0.0.1", port.Port(), 10000);
  const auto start = std::chrono::steady_clock::now();
  const std::string error = test::ErrorOf([&] { client.Connect(); });
  EXPECT_LT(Elapsed(start), kHangBound);
  EXPECT_NE(error.find("Cannot connect to 127.0.0.1:" + std::to_string(port.Port())),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, ConnectAnswersFalseWhenTheHandshakeTimesOut) {
  LoopbackPrinter printer(nullptr);  // never accepts
  if (!printer.FillBacklog()) GTEST_SKIP() << "the system completes every handshake";
  TcpClient client("127.0.0.1", printer.Port(), 200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect());
  EXPECT_LT(Elapsed(start), kHangBound);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, RaisesWithoutAConnection) {
  TcpClient client("127.0.0.1", 9100, 1000);
  EXPECT_EQ(test::ErrorOf([&] { client.Write("x"); }), "Not connected to 127.0.0.1:9100");
  EXPECT_EQ(test::ErrorOf([&] { client.ReadByte(0); }), "Not connected to 127.0.0.1:9100");
  EXPECT_EQ(test::ErrorOf([&] { TcpClient("", 9100, 1000).Connect(); }),
            "Cannot connect: no host given");
  client.Disconnect();  // nothing to do
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, WritingToAClosedPeerRaisesWithoutSignal) {
  LoopbackPrinter printer(LoopbackPrinter::SendAndClose(""));
  TcpClient client("127.0.0.1", printer.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  printer.Received();
  std::string error = "(no error)";
  const auto start = std::chrono::steady_clock::now();
  while (error == "(no error)" && Elapsed(start) < kHangBound) {
    error = test::ErrorOf([&] { client.Write("data"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(error.find("Write to 127.0.0.1:"), std::string::npos) << error;
}

TEST(TcpClient, ReconnectsAfterDisconnect) {
  LoopbackPrinter first(LoopbackPrinter::Record());
  LoopbackPrinter second(LoopbackPrinter::Answer("2"));
  TcpClient client("127.0.0.1", first.Port(), 2000);
  ASSERT_TRUE(client.Connect());
  client.Write("1");
  client.SetPort(second.Port());
  ASSERT_TRUE(client.Connect());  // closes the first connection
  EXPECT_EQ(first.Received(), "1");
  EXPECT_EQ(ReadText(client, 1), "2");
}

}  // namespace
}  // namespace zqrp::platform
