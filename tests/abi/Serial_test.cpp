// Printers on serial ports through the built library: a pseudo-terminal pair stands in for the
// line, the test is the printer at its master end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "Library.h"
#include "PseudoTerminal.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

using Clock = std::chrono::steady_clock;
using zqrp::test::RecordingPrinter;

// Only catches hangs: every call under test ends far sooner.
constexpr auto kHangBound = std::chrono::seconds(10);

using zqrp::test::PseudoTerminal;

std::string UniqueLogId(const char* aPrefix) {
  static int counter = 0;
  return std::string(aPrefix) + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

std::string SerialConnection(const std::string& aPort,
                             const std::string& aStopBits = "<StopBits>1</StopBits>") {
  return "<Connection><Type>SERIAL</Type><SerialPort>" + aPort +
         "</SerialPort><Speed>19200</Speed><DataBits>8</DataBits><Parity>NONE</Parity>" +
         aStopBits + "</Connection>";
}

Result Open(const std::string& aConnection, const std::string& aProtocol = "escpos") {
  return Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>" + UniqueLogId("S") + "</LogId>" +
                          aConnection + "<Parameters><Protocol>" + aProtocol +
                          "</Protocol></Parameters></r>");
}

int HandleOf(const Result& aOpened) {
  return std::stoi(Between(aOpened.output, "<Handle>", "</Handle>"));
}

std::string Request(int aHandle, const std::string& aBody) {
  return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters/>" + aBody + "</r>";
}

std::string ReadLog(const Result& aResult) {
  std::ifstream in(Between(aResult.output, "<LogFileName>", "</LogFileName>"), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TextLine(const std::string& aText) {
  return "<Text><Value>" + aText + "</Value><Alignment>left</Alignment></Text>";
}

// A non-fiscal receipt of the given lines, dated so that every printing of it is the same.
std::string NFReceipt(const std::string& aLines) {
  return "<NFReceipt><DateTime>2024-05-06T10:20:30</DateTime><Header><Lines>" + TextLine("TESTA") +
         "</Lines></Header><Lines>" + aLines +
         "<Barcode><Value>1234567</Value><Type>ean8</Type></Barcode></Lines><Footer><Lines>" +
         TextLine("CODA") + "</Lines></Footer></NFReceipt>";
}

// The bytes a printer on TCP gets for the receipt: a serial printer must get the same.
std::string PrintedOverTcp(const std::string& aProtocol, const std::string& aReceipt) {
  RecordingPrinter printer;
  const Result opened = Open("<Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>" +
                                 std::to_string(printer.Port()) + "</Port></Connection>",
                             aProtocol);
  EXPECT_EQ(opened.status, 0) << opened.error;
  const int handle = HandleOf(opened);
  const Result printed = Call("PRINTNFR", Request(handle, aReceipt));
  EXPECT_EQ(printed.status, 0) << printed.error;
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
  // The connection of OPEN is the first job, the receipt the second.
  return printer.WaitForJob(2);
}

TEST(SerialThroughLibrary, OpenSetsTheLineAndLogsIt) {
  PseudoTerminal line;
  const Result opened = Open(SerialConnection(line.Path()));
  ASSERT_EQ(opened.status, 0) << opened.error;
  const termios set = line.Settings();
  EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B19200));
  EXPECT_EQ(set.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(set.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(set.c_oflag & OPOST, 0u);
  EXPECT_EQ(set.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(Call("CLOSE", Request(HandleOf(opened), "")).status, 0);

  const std::string log = ReadLog(opened);
  std::size_t at = 0;
  for (const std::string& expected :
       {std::string(" - kIOHandler_Serial\r\n"), std::string(" - Serial Driver Version: 1.0\r\n"),
        " - SerialPort=" + line.Path() + "\r\n", std::string(" - Speed=19200\r\n"),
        std::string(" - Parity=none\r\n"), std::string(" - DataBits=8\r\n"),
        std::string(" - StopBits=1\r\n")}) {
    const std::size_t found = log.find(expected, at);
    EXPECT_NE(found, std::string::npos) << expected << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(log.find(" - ERROR - "), std::string::npos) << log;
}

TEST(SerialThroughLibrary, AReceiptArrivesAsAPrinterOnTcpGetsIt) {
  struct Case {
    const char* protocol;
    std::string lines;
  };
  // ESC/POS bytes (line feeds, commands, the bar code) and the text protocol's text in code
  // page 858 ("\xE2\x82\xAC" is the euro sign, 0xD5 there).
  for (const Case& c : {Case{"escpos", TextLine("UNO 1,00") + TextLine("DUE \xE2\x82\xAC 2,00")},
                        Case{"text", TextLine("UNO") + TextLine("DUE \xE2\x82\xAC 2,00")}}) {
    SCOPED_TRACE(c.protocol);
    const std::string receipt = NFReceipt(c.lines);
    const std::string expected = PrintedOverTcp(c.protocol, receipt);
    ASSERT_NE(expected.find("CODA"), std::string::npos) << expected;

    PseudoTerminal line;
    const Result opened = Open(SerialConnection(line.Path()), c.protocol);
    ASSERT_EQ(opened.status, 0) << opened.error;
    const int handle = HandleOf(opened);
    const Result printed = Call("PRINTNFR", Request(handle, receipt));
    EXPECT_EQ(printed.status, 0) << printed.error;
    EXPECT_EQ(line.Receive(expected.size()), expected);
    EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
    EXPECT_EQ(line.Pending(), "");
    if (std::string_view(c.protocol) == "escpos") {
      EXPECT_EQ(expected.rfind("\x1b\x40", 0), 0u) << "initialise first";
      EXPECT_NE(expected.find('\x0a'), std::string::npos);
    } else {
      EXPECT_NE(expected.find("DUE \xD5 2,00"), std::string::npos) << expected;
    }
  }
}

TEST(SerialThroughLibrary, StopBitsOtherThanOneOrTwoFailTheOpen) {
  PseudoTerminal line;
  for (const std::string stopBits : {"<StopBits>0</StopBits>", ""}) {
    const Result opened = Open(SerialConnection(line.Path(), stopBits));
    EXPECT_EQ(opened.status, -1) << stopBits;
    EXPECT_EQ(opened.error, "Stop Bits 0 invalid") << stopBits;
  }
  // Nothing holds the port: a correct request opens it.
  const Result opened = Open(SerialConnection(line.Path()));
  ASSERT_EQ(opened.status, 0) << opened.error;
  EXPECT_EQ(Call("CLOSE", Request(HandleOf(opened), "")).status, 0);
}

TEST(SerialThroughLibrary, APortThatDoesNotExistIsNotValid) {
  struct Case {
    const char* port;
    const char* message;
  };
  for (const Case& c : {Case{"COM200", "COM200 is not a valid COM port."},
                        Case{"/dev/zqrp_no_such_port",
                             "/dev/zqrp_no_such_port is not a valid "
                             "COM port."}}) {
    const Result opened = Open(SerialConnection(c.port));
    EXPECT_EQ(opened.status, -1);
    EXPECT_EQ(opened.error, c.message);
  }
}

TEST(SerialThroughLibrary, ASecondOpenOnThePortFails) {
  PseudoTerminal line;
  const std::string busy = "Cannot open " + line.Path() + " (error #" + std::to_string(EBUSY) +
                           ": " + std::system_category().message(EBUSY) + ").";
  const Result first = Open(SerialConnection(line.Path()));
  ASSERT_EQ(first.status, 0) << first.error;
  const int handle = HandleOf(first);

  // Another device on the same port.
  const Result second = Open(SerialConnection(line.Path()));
  EXPECT_EQ(second.status, -1);
  EXPECT_EQ(second.error, busy);
  // The same device opened again: the port is opened again without being closed first.
  const Result again =
      Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><Handle>" + std::to_string(handle) +
                       "</Handle>" + SerialConnection(line.Path()) +
                       "<Parameters><Protocol>escpos</Protocol></Parameters></r>");
  EXPECT_EQ(again.status, -1);
  EXPECT_EQ(again.error, busy);

  // The first device still prints.
  const Result printed = Call("PRINTNFR", Request(handle, NFReceipt(TextLine("ANCORA"))));
  EXPECT_EQ(printed.status, 0) << printed.error;
  EXPECT_NE(line.ReceiveUntil("CODA").find("ANCORA"), std::string::npos);
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
}

TEST(SerialThroughLibrary, APrinterThatGoesAwayMidReceiptFailsIt) {
  PseudoTerminal line;
  const Result opened = Open(SerialConnection(line.Path()));
  ASSERT_EQ(opened.status, 0) << opened.error;
  const int handle = HandleOf(opened);
  // Far more than the line buffers: the library is still writing when the printer goes.
  std::string lines;
  for (int i = 0; i < 1500; ++i) lines += TextLine("RIGA " + std::to_string(i) + " PRODOTTO 1,00");
  std::thread printer([&line] {
    line.Receive(1000);
    line.CloseMaster();
  });
  const auto start = Clock::now();
  const Result printed = Call("PRINTNFR", Request(handle, NFReceipt(lines)));
  printer.join();
  EXPECT_LT(Clock::now() - start, kHangBound);
  EXPECT_EQ(printed.status, -1);
  EXPECT_EQ(printed.error, "Write to com port failed.");
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
  const std::string log = ReadLog(opened);
  EXPECT_NE(log.find(" - ERROR - Write Error:Write to com port failed. " +
                     std::system_category().message(EIO) + "\r\n"),
            std::string::npos)
      << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

TEST(SerialThroughLibrary, AComConnectionAnswersSuccessAndSendsNothing) {
  const Result opened = Open("<Connection><Type>COM</Type></Connection>");
  ASSERT_EQ(opened.status, 0) << opened.error;
  const int handle = HandleOf(opened);
  const Result printed = Call("PRINTNFR", Request(handle, NFReceipt(TextLine("UNO"))));
  EXPECT_EQ(printed.status, 0) << printed.error;
  const Result drawer = Call("OPENDR", Request(handle, "<Drawer><Number>1</Number></Drawer>"));
  EXPECT_EQ(drawer.status, 0) << drawer.error;
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
  const std::string log = ReadLog(opened);
  EXPECT_NE(log.find(" - kIOHandler_Com\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Write"), std::string::npos) << log;
  EXPECT_EQ(log.find(" - ERROR - "), std::string::npos) << log;
}

}  // namespace
}  // namespace zqrp_abi
