#include "io/IOHandlerSerial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PseudoTerminal.h"
#include "TestSupport.h"
#include "device/DeviceHandler.h"
#include "io/IOHandlerCom.h"
#include "platform/ComPort.h"
#include "platform/Settings.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using platform::TComPort;
using platform::TComPortException;
using Clock = std::chrono::steady_clock;

// Only catches hangs: every wait under test is far shorter.
constexpr auto kHangBound = std::chrono::seconds(10);

using zqrp::test::PseudoTerminal;

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

// Reads through the port until aCount bytes or the hang bound.
std::string ReadFromPort(TComPort& aPort, std::size_t aCount) {
  std::string bytes;
  const auto deadline = Clock::now() + kHangBound;
  unsigned char buffer[512];
  while (bytes.size() < aCount && Clock::now() < deadline) {
    std::int32_t error = 0;
    const std::int32_t got =
        aPort.Read({buffer, std::min(sizeof buffer, aCount - bytes.size())}, 200, error);
    EXPECT_GE(got, 0) << TComPort::ErrorText(error);
    if (got < 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
  return bytes;
}

// Waits (up to the hang bound) until aCondition holds.
bool Eventually(const std::function<bool()>& aCondition) {
  const auto deadline = Clock::now() + kHangBound;
  while (!aCondition()) {
    if (Clock::now() > deadline) return false;
    ::usleep(2000);
  }
  return true;
}

std::string BusyMessage(const std::string& aName) {
  return "Cannot open " + aName + " (error #" + std::to_string(EBUSY) + ": " +
         TComPort::ErrorText(EBUSY) + ").";
}

// TComPort

TEST(ComPortTest, ComNumbersNameTheStandardSerialDevices) {
  struct Case {
    std::uint32_t number;
    const char* path;
  };
  for (const Case& c :
       {Case{1, "/dev/ttyS0"}, Case{3, "/dev/ttyS2"}, Case{12, "/dev/ttyS11"}, Case{0, ""}}) {
    EXPECT_EQ(TComPort::DevicePathOf(c.number), c.path) << c.number;
    TComPort port(c.number);
    EXPECT_EQ(port.DevicePath(), c.path);
    EXPECT_EQ(port.Name(), "COM" + std::to_string(c.number));
  }
}

TEST(ComPortTest, DefaultsAndGivenSettings) {
  const TComPort defaults(3);
  EXPECT_EQ(defaults.BaudRate(), 9600u);
  EXPECT_EQ(defaults.DataBits(), 8);
  EXPECT_EQ(defaults.StopBits(), platform::sbOne);
  EXPECT_EQ(defaults.Parity(), platform::ptNone);
  EXPECT_FALSE(defaults.IsOpen());
  EXPECT_EQ(defaults.CurrentComTimeout(), TComPort::kNoComTimeout);
  EXPECT_EQ(defaults.WriteTimeout(), 10000);
  EXPECT_EQ(TComPort::GetDriverVersion(), "1.0");

  const TComPort given("/dev/ttyUSB0", 19200, 7, platform::sbTwo, platform::ptEven);
  EXPECT_EQ(given.ComNumber(), 0u);
  EXPECT_EQ(given.DevicePath(), "/dev/ttyUSB0");
  EXPECT_EQ(given.Name(), "/dev/ttyUSB0");
  EXPECT_EQ(given.BaudRate(), 19200u);
  EXPECT_EQ(given.DataBits(), 7);
  EXPECT_EQ(given.StopBits(), platform::sbTwo);
  EXPECT_EQ(given.Parity(), platform::ptEven);
}

TEST(ComPortTest, PortsThatDoNotExistAreNotValid) {
  struct Case {
    std::function<std::unique_ptr<TComPort>()> make;
    const char* message;
  };
  const std::vector<Case> cases = {
      {[] { return std::make_unique<TComPort>(200u); }, "COM200 is not a valid COM port."},
      {[] { return std::make_unique<TComPort>(0u); }, "COM0 is not a valid COM port."},
      {[] { return std::make_unique<TComPort>(std::string("/dev/zqrp_no_such_port")); },
       "/dev/zqrp_no_such_port is not a valid COM port."},
      {[] { return std::make_unique<TComPort>(std::string("/dev/null/port")); },
       "/dev/null/port is not a valid COM port."},
  };
  for (const Case& c : cases) {
    const auto port = c.make();
    EXPECT_EQ(test::ErrorOf([&] { port->Open(); }), c.message);
    EXPECT_FALSE(port->IsOpen());
  }
}

TEST(ComPortTest, AFileThatIsNotATerminalIsRefused) {
  test::TemporaryFolder folder("zqrp_comfile_");
  fs::create_directories(folder.Path());
  const fs::path file = folder.Path() / "port";
  test::WriteFile(file, "");
  TComPort port(file.string());
  EXPECT_EQ(test::ErrorOf([&] { port.Open(); }),
            "GetCommState failed! " + TComPort::ErrorText(ENOTTY) + ".");
  EXPECT_FALSE(port.IsOpen());
}

TEST(ComPortTest, AClosedPortRefusesItsOperations) {
  TComPort port(3);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  std::int32_t error = 0;
  unsigned char byte = 0;
  const std::vector<Case> cases = {
      {"Read",
       [&] {
         port.Read({&byte, 1}, 100, error);
       },
       "Cannot read because COM port is not open."},
      {"WriteText", [&] { port.WriteText("x"); }, "Cannot write because COM port is not open."},
      {"SetDTR", [&] { port.SetDTR(true); }, "SetRTS failed because COM port not open."},
      {"SetRTS", [&] { port.SetRTS(false); }, "SetRTS failed because COM port not open."},
      {"SetLineParameters",
       [&] { port.SetLineParameters(9600, 8, platform::sbOne, platform::ptNone); },
       "GetCommState failed! The port is not open."},
      {"ClearBuffers", [&] { port.ClearBuffers(); }, "(no error)"},
      {"Close", [&] { port.Close(); }, "(no error)"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::ErrorOf(c.call), c.message) << c.name;
  EXPECT_EQ(port.GetBytesPending(), 0);
}

TEST(ComPortTest, EveryByteValuePassesUnchangedBothWays) {
  PseudoTerminal line;
  TComPort port(line.Path(), 19200);
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  // Line feed, carriage return, XON, XOFF, 0xFF and every other value, as they are.
  const std::string controls("\x0A\x0D\x11\x13\xFF\x0D\x0A", 7);
  const std::string bytes = controls + AllByteValues() + controls;

  EXPECT_TRUE(port.WriteText(bytes));
  EXPECT_EQ(line.Receive(bytes.size()), bytes);

  line.Send(bytes);
  EXPECT_EQ(ReadFromPort(port, bytes.size()), bytes);
  EXPECT_EQ(line.Pending(), "") << "the port echoes nothing";
}

TEST(ComPortTest, TheLineIsRawWithTheGivenSpeedAndStopBits) {
  PseudoTerminal line;
  TComPort port(line.Path(), 19200, 8, platform::sbTwo, platform::ptNone);
  port.Open();
  termios set = line.Settings();
  EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B19200));
  EXPECT_EQ(cfgetispeed(&set), static_cast<speed_t>(B19200));
  EXPECT_NE(set.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(set.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(set.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(set.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(set.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0u);
  EXPECT_EQ(set.c_oflag & OPOST, 0u);
  EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(set.c_cc[VMIN], 0);
  EXPECT_EQ(set.c_cc[VTIME], 0);

  struct Case {
    std::uint32_t baud;
    speed_t code;
    platform::TStopBits stopBits;
    bool twoStopBits;
  };
  for (const Case& c :
       {Case{1200, B1200, platform::sbOne, false}, Case{9600, B9600, platform::sbTwo, true},
        Case{38400, B38400, platform::sbOne, false}, Case{115200, B115200, platform::sbOne, false},
        Case{460800, B460800, platform::sbTwo, true}}) {
    port.SetLineParameters(c.baud, 8, c.stopBits, platform::ptEven);
    set = line.Settings();
    EXPECT_EQ(cfgetospeed(&set), c.code) << c.baud;
    EXPECT_EQ((set.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.baud;
    EXPECT_EQ(port.BaudRate(), c.baud);
    EXPECT_EQ(port.StopBits(), c.stopBits);
    EXPECT_EQ(port.Parity(), platform::ptEven);
  }
  // Any speed the kernel takes, not only the standard ones.
  port.SetLineParameters(12345, 7, platform::sbOne, platform::ptOdd);
  EXPECT_EQ(port.BaudRate(), 12345u);
  EXPECT_EQ(port.DataBits(), 7);
}

TEST(ComPortTest, SettingsThePortCannotHaveAreRefused) {
  struct Case {
    std::uint32_t baud;
    std::uint8_t dataBits;
    platform::TStopBits stopBits;
    const char* message;
  };
  const std::vector<Case> cases = {
      {0, 8, platform::sbOne, "SetCommState failed! Speed 0 is not valid."},
      {9600, 0, platform::sbOne, "SetCommState failed! 0 data bits are not valid."},
      {9600, 4, platform::sbOne, "SetCommState failed! 4 data bits are not valid."},
      {9600, 9, platform::sbOne, "SetCommState failed! 9 data bits are not valid."},
      {9600, 8, platform::sbOneHalf, "SetCommState failed! 1.5 stop bits need 5 data bits."},
  };
  PseudoTerminal line;
  for (const Case& c : cases) {
    TComPort port(line.Path(), c.baud, c.dataBits, c.stopBits, platform::ptNone);
    EXPECT_EQ(test::ErrorOf([&] { port.Open(); }), c.message);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(line.Exclusive()) << "a refused port is left as it was";
  }
  // A refused change leaves the port open with its settings.
  TComPort port(line.Path(), 9600);
  port.Open();
  EXPECT_EQ(test::ErrorOf([&] { port.SetLineParameters(0, 8, platform::sbOne, platform::ptNone); }),
            "SetCommState failed! Speed 0 is not valid.");
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.BaudRate(), 9600u);
  port.SetLineParameters(2400, 5, platform::sbOneHalf, platform::ptNone);
  EXPECT_EQ(port.StopBits(), platform::sbOneHalf);
}

TEST(ComPortTest, APortIsHeldByOneOwnerAtATime) {
  PseudoTerminal line;
  TComPort first(line.Path());
  TComPort second(line.Path());
  EXPECT_FALSE(line.Exclusive());
  first.Open();
  EXPECT_TRUE(line.Exclusive());
  EXPECT_EQ(test::ErrorOf([&] { second.Open(); }), BusyMessage(line.Path()));
  EXPECT_FALSE(second.IsOpen());
  // Opening an open port again is refused the same way; the port stays open and usable.
  EXPECT_EQ(test::ErrorOf([&] { first.Open(); }), BusyMessage(line.Path()));
  EXPECT_TRUE(first.IsOpen());
  EXPECT_TRUE(first.WriteText("ok"));
  EXPECT_EQ(line.Receive(2), "ok");

  first.Close();
  EXPECT_FALSE(first.IsOpen());
  second.Open();
  EXPECT_TRUE(second.IsOpen());
  EXPECT_TRUE(second.WriteText("2"));
  EXPECT_EQ(line.Receive(1), "2");
  second.Close();
  EXPECT_FALSE(line.Exclusive());
}

TEST(ComPortTest, ReadsKeepTheirPerCallTimeout) {
  PseudoTerminal line;
  TComPort port(line.Path());
  port.Open();
  unsigned char buffer[5] = {};
  std::int32_t error = -1;
  // No per-call time-out yet: only what has arrived.
  EXPECT_EQ(port.Read(buffer, 0, error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(port.CurrentComTimeout(), TComPort::kNoComTimeout);

  EXPECT_EQ(port.Read(buffer, 150, error), 0);
  EXPECT_EQ(port.CurrentComTimeout(), 150u);
  EXPECT_EQ(port.Read(buffer, 0, error), 0);
  EXPECT_EQ(port.CurrentComTimeout(), 150u) << "0 keeps the time-out";

  // Three of five bytes: the read answers those three when no more come.
  line.Send("abc");
  const auto start = Clock::now();
  std::int32_t got = 0;
  std::string bytes;
  while (bytes.size() < 3 && Clock::now() - start < kHangBound) {
    got = port.Read(std::span<unsigned char>(buffer, 5 - bytes.size()), 200, error);
    ASSERT_GE(got, 0);
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
  EXPECT_EQ(bytes, "abc");

  port.Close();
  EXPECT_EQ(port.CurrentComTimeout(), TComPort::kNoComTimeout);
}

TEST(ComPortTest, PendingBytesAndClearingThem) {
  PseudoTerminal line;
  TComPort port(line.Path());
  port.Open();
  EXPECT_EQ(port.GetBytesPending(), 0);
  line.Send("1234");
  EXPECT_TRUE(Eventually([&] { return port.GetBytesPending() == 4; }));
  port.ClearBuffers();
  EXPECT_EQ(port.GetBytesPending(), 0);
  unsigned char buffer[4];
  std::int32_t error = 0;
  EXPECT_EQ(port.Read(buffer, 50, error), 0);
  // A pseudo-terminal has no modem lines: setting them is ignored.
  EXPECT_EQ(test::ErrorOf([&] {
              port.SetDTR(true);
              port.SetRTS(true);
            }),
            "(no error)");
}

TEST(ComPortTest, AHangUpFailsReadsAndWrites) {
  PseudoTerminal line;
  TComPort port(line.Path());
  port.Open();
  line.CloseMaster();
  unsigned char buffer[4];
  std::int32_t error = 0;
  EXPECT_EQ(port.Read(buffer, 100, error), -1);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(test::ErrorOf([&] { port.WriteText("lost"); }), "Write to com port failed.");
  EXPECT_EQ(port.LastError(), TComPort::ErrorText(EIO));
  EXPECT_TRUE(port.IsOpen());
}

TEST(ComPortTest, AWriteThePortDoesNotTakeTimesOut) {
  PseudoTerminal line;
  TComPort port(line.Path());
  port.Open();
  port.SetWriteTimeout(200);
  // Nobody reads the other end: the line's buffer fills and the rest waits.
  const std::string bytes(256 * 1024, 'x');
  const auto start = Clock::now();
  EXPECT_FALSE(port.WriteText(bytes));
  EXPECT_LT(Clock::now() - start, kHangBound);
  EXPECT_EQ(port.LastError().rfind("The port took no byte for 200 ms (", 0), 0u)
      << port.LastError();
  EXPECT_NE(port.LastError().find(" of 262144 bytes written)."), std::string::npos)
      << port.LastError();
}

TEST(ComPortTest, TheBytesOfAFinishedWriteOutliveTheClose) {
  PseudoTerminal line;
  TComPort port(line.Path());
  port.Open();
  const std::string bytes = AllByteValues();
  ASSERT_TRUE(port.WriteText(bytes)) << port.LastError();
  // Closed before the other end has read them: they are not dropped.
  port.Close();
  EXPECT_EQ(line.Receive(bytes.size()), bytes);
}

// kIOHandler_Serial

kConnection SerialConnection(const std::string& aPort, std::int32_t aReadTimeout = 1000) {
  kConnection connection;
  connection.fConnectionType = zqConnectionType::Serial;
  connection.fSerialPort = aPort;
  connection.fSpeed = 19200;
  connection.fDataBits = 8;
  connection.fParity = zqParity::None;
  connection.fStopBits = 1;
  connection.SetReadTimeout(aReadTimeout);
  connection.SetConnectTimeout(1500);
  return connection;
}

// A fresh log folder per test; Log() ends the handler so its log is complete, then reads it.
class IOHandlerSerialTest : public ::testing::Test {
 protected:
  IOHandlerSerialTest() : fFolder("zqrp_serial_") {}

  kIOHandler_Serial& Create(const kConnection& aConnection) {
    fHandler = std::make_unique<kIOHandler_Serial>(aConnection, fFolder.Path().string(), "serial");
    return *fHandler;
  }
  kIOHandler_Serial& Connected(const PseudoTerminal& aLine, std::int32_t aReadTimeout = 1000) {
    kIOHandler_Serial& handler = Create(SerialConnection(aLine.Path(), aReadTimeout));
    EXPECT_TRUE(handler.Connect());
    return handler;
  }
  std::string Log() {
    fHandler.reset();
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(fFolder.Path())) logs.push_back(entry.path());
    if (logs.size() != 1) {
      ADD_FAILURE() << logs.size() << " log files in " << fFolder.Path();
      return {};
    }
    return test::ReadFile(logs.front());
  }

  test::TemporaryFolder fFolder;
  std::unique_ptr<kIOHandler_Serial> fHandler;
};

bool Contains(const std::string& aText, const std::string& aPart) {
  return aText.find(aPart) != std::string::npos;
}

TEST_F(IOHandlerSerialTest, ThePortComesFromTheConnection) {
  struct Case {
    std::string serialPort;
    std::uint32_t number;
    std::string device;
  };
  for (const Case& c :
       {Case{"COM3", 3, "/dev/ttyS2"}, Case{"COM12", 12, "/dev/ttyS11"},
        Case{"com1", 1, "/dev/ttyS0"}, Case{"COM1234", 123, "/dev/ttyS122"},
        Case{"/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
        Case{"/dev/serial/by-id/usb-Printer-if00", 0, "/dev/serial/by-id/usb-Printer-if00"}}) {
    kIOHandler_Serial handler(SerialConnection(c.serialPort), "", "");
    EXPECT_EQ(handler.ComPort().ComNumber(), c.number) << c.serialPort;
    EXPECT_EQ(handler.ComPort().DevicePath(), c.device) << c.serialPort;
    EXPECT_FALSE(handler.GetConnected());
    EXPECT_EQ(handler.ClassName(), "kIOHandler_Serial");
  }
}

TEST_F(IOHandlerSerialTest, LineSettingsComeFromTheConnection) {
  struct Case {
    zqParity parity;
    std::int32_t stopBits;
    platform::TParity portParity;
    platform::TStopBits portStopBits;
  };
  for (const Case& c : {Case{zqParity::None, 1, platform::ptNone, platform::sbOne},
                        Case{zqParity::Even, 2, platform::ptEven, platform::sbTwo},
                        Case{zqParity::Odd, 1, platform::ptOdd, platform::sbOne}}) {
    kConnection connection = SerialConnection("COM2");
    connection.fSpeed = 4800;
    connection.fDataBits = 7;
    connection.fParity = c.parity;
    connection.fStopBits = c.stopBits;
    kIOHandler_Serial handler(connection, "", "");
    EXPECT_EQ(handler.ComPort().BaudRate(), 4800u);
    EXPECT_EQ(handler.ComPort().DataBits(), 7);
    EXPECT_EQ(handler.ComPort().Parity(), c.portParity);
    EXPECT_EQ(handler.ComPort().StopBits(), c.portStopBits);
  }
}

TEST_F(IOHandlerSerialTest, BadPortNamesAndStopBitsFailTheConstruction) {
  struct Case {
    std::string serialPort;
    std::int32_t stopBits;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"COM1", 0, "Stop Bits 0 invalid"},
      {"COM1", 3, "Stop Bits 3 invalid"},
      {"COM1", -1, "Stop Bits -1 invalid"},
      {"COMX", 1, "'X' is not a valid integer value"},
      {"COM", 1, "'' is not a valid integer value"},
      {"", 1, "'' is not a valid integer value"},
      {"ttyUSB0", 1, "'USB' is not a valid integer value"},
      {"COMX", 0, "'X' is not a valid integer value"},  // the port name is read first
  };
  for (const Case& c : cases) {
    kConnection connection = SerialConnection(c.serialPort);
    connection.fStopBits = c.stopBits;
    EXPECT_EQ(test::ErrorOf([&] { kIOHandler_Serial handler(connection, "", ""); }), c.message)
        << c.serialPort << " " << c.stopBits;
  }
}

TEST_F(IOHandlerSerialTest, ConnectLogsThePortAndItsSettings) {
  PseudoTerminal line;
  kIOHandler_Serial& handler = Create(SerialConnection(line.Path()));
  handler.SetVersion("Version 1.46");
  EXPECT_TRUE(handler.Connect());
  EXPECT_TRUE(handler.GetConnected());
  EXPECT_TRUE(handler.Disconnect());
  EXPECT_FALSE(handler.GetConnected());
  const std::string log = Log();
  const std::vector<std::string> lines = {
      " - *************************************************************\r\n",
      " - kIOHandler_Serial\r\n",
      " - Version 1.46\r\n",
      " - ConnectTimeout=1500\r\n",
      " - ReadTimeout=1000\r\n",
      " - Serial Driver Version: 1.0\r\n",
      " - SerialPort=" + line.Path() + "\r\n",
      " - Speed=19200\r\n",
      " - Parity=none\r\n",
      " - DataBits=8\r\n",
      " - StopBits=1\r\n"};
  std::size_t at = 0;
  for (const std::string& expected : lines) {
    const std::size_t found = log.find(expected, at);
    EXPECT_NE(found, std::string::npos) << expected << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_FALSE(Contains(log, "ERROR")) << log;
  EXPECT_FALSE(Contains(log, "Device=")) << "a path is its own device";
}

TEST_F(IOHandlerSerialTest, AMissingComPortFailsTheConnect) {
  kConnection connection = SerialConnection("COM200");
  connection.fParity = zqParity::Even;
  connection.fStopBits = 2;
  kIOHandler_Serial& handler = Create(connection);
  EXPECT_EQ(test::ErrorOf([&] { handler.Connect(); }), "COM200 is not a valid COM port.");
  EXPECT_FALSE(handler.GetConnected());
  const std::string log = Log();
  for (const char* expected : {" - SerialPort=COM200\r\n", " - Device=/dev/ttyS199\r\n",
                               " - Parity=even\r\n", " - StopBits=2\r\n"}) {
    EXPECT_TRUE(Contains(log, expected)) << expected << "\n" << log;
  }
}

TEST_F(IOHandlerSerialTest, ASecondHandlerOnThePortFails) {
  PseudoTerminal line;
  kIOHandler_Serial& first = Connected(line);
  kIOHandler_Serial second(SerialConnection(line.Path()), "", "");
  EXPECT_EQ(test::ErrorOf([&] { second.Connect(); }), BusyMessage(line.Path()));
  EXPECT_FALSE(second.GetConnected());
  EXPECT_TRUE(first.Disconnect());
  EXPECT_TRUE(second.Connect());
}

TEST_F(IOHandlerSerialTest, WriteSendsTheTextInTheCodePage) {
  struct Case {
    std::int32_t codePage;
    std::string bytes;
  };
  // The ANSI code page of the tests is 1252 unless the environment says otherwise.
  for (const Case& c :
       {Case{0, "\x80 \xE8\r\n"}, Case{858, "\xD5 \x8A\r\n"}, Case{1253, "\x80 ?\r\n"}}) {
    if (c.codePage == 0 && platform::Settings::Current().ansiCodePage != 1252) continue;
    PseudoTerminal line;
    kIOHandler_Serial& handler = Connected(line);
    handler.SetCodePage(c.codePage);
    EXPECT_TRUE(handler.Write("\xE2\x82\xAC \xC3\xA8\r\n"));
    EXPECT_EQ(line.Receive(c.bytes.size()), c.bytes) << c.codePage;
    EXPECT_EQ(line.Pending(), "");
  }
}

TEST_F(IOHandlerSerialTest, WritesAreLogged) {
  PseudoTerminal line;
  kIOHandler_Serial& handler = Connected(line);
  handler.SetHexLog(true);
  EXPECT_TRUE(handler.Write("A"));
  EXPECT_TRUE(handler.WriteBytes(std::string("\x1B\x40\xFF", 3)));
  EXPECT_EQ(line.Receive(4), std::string("A\x1B\x40\xFF", 4));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, " - Write:A [41]\r\n")) << log;
  EXPECT_TRUE(Contains(log, " - Write:\x1B@\xC3\xBF [1b 40 ff]\r\n")) << log;
}

TEST_F(IOHandlerSerialTest, ReadCharsAnswersWhatCameWithinTheReadTimeout) {
  struct Case {
    const char* name;
    std::string sent;
    std::int32_t count;
    std::string answer;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"all", "hello", 5, "hello", " - Read:hello\r\n"},
      {"three of five", "abc", 5, "abc", " - ERROR - Read Timeout:abc\r\n"},
      {"nothing", "", 2, "", " - ERROR - Read Timeout:\r\n"},
      {"eight-bit", "\xFF\x0D", 2, "\xC3\xBF\r", " - Read:\xC3\xBF\r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal line;
    kIOHandler_Serial& handler = Connected(line, 300);
    line.Send(c.sent);
    const auto start = Clock::now();
    EXPECT_EQ(handler.ReadChars(c.count), c.answer);
    EXPECT_LT(Clock::now() - start, kHangBound);
    EXPECT_FALSE(handler.ErrorFound()) << "a read time-out is only logged";
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, c.logged)) << log;
    fs::remove_all(fFolder.Path());
  }
}

TEST_F(IOHandlerSerialTest, ReadUpToStopsAtATerminator) {
  PseudoTerminal line;
  kIOHandler_Serial& handler = Connected(line, 300);
  handler.SetHexLog(true);
  line.Send("OK\r\nREST");
  EXPECT_EQ(handler.ReadUpTo({'\n', '\r'}), "OK\r");
  EXPECT_EQ(handler.ReadChars(1), "\n");
  EXPECT_EQ(handler.ReadUpTo({'\n'}), "REST");
  const std::string log = Log();
  for (const char* expected : {" - Waiting for:\n,\r [0a,0d]\r\n", " - Read:OK\r [4f 4b 0d]\r\n",
                               " - ERROR - Read Timeout:REST [52 45 53 54]\r\n"}) {
    EXPECT_TRUE(Contains(log, expected)) << expected << "\n" << log;
  }
}

TEST_F(IOHandlerSerialTest, InputAndClearingIt) {
  PseudoTerminal line;
  kIOHandler_Serial& handler = Connected(line, 200);
  EXPECT_FALSE(handler.InputBufferContainsData());
  line.Send("xyz");
  EXPECT_TRUE(Eventually([&] { return handler.InputBufferContainsData(); }));
  EXPECT_TRUE(Eventually([&] { return handler.ComPort().GetBytesPending() == 3; }));
  handler.ClearBuffers();
  EXPECT_FALSE(handler.InputBufferContainsData());
  EXPECT_EQ(handler.ReadChars(1), "");
}

TEST_F(IOHandlerSerialTest, AHangUpIsLoggedOnReadsAndRaisedOnWrites) {
  PseudoTerminal line;
  kIOHandler_Serial& handler = Connected(line, 250);
  line.CloseMaster();
  EXPECT_EQ(handler.ReadChars(1), "");
  EXPECT_EQ(handler.ReadUpTo({'\n'}), "");
  EXPECT_EQ(test::ErrorOf([&] { handler.Write("x"); }), "Write to com port failed.");
  EXPECT_FALSE(handler.ErrorFound());
  const std::string log = Log();
  const std::string readError =
      " - ERROR - Read Error:" + std::to_string(EIO) + " (" + TComPort::ErrorText(EIO) + ")\r\n";
  for (const std::string& expected :
       {readError, std::string(" - ERROR - Read Timeout:\r\n"),
        " - ERROR - Write Error:Write to com port failed. " + TComPort::ErrorText(EIO) + "\r\n"}) {
    EXPECT_TRUE(Contains(log, expected)) << expected << "\n" << log;
  }
}

TEST_F(IOHandlerSerialTest, AWriteThatTimesOutAnswersFalse) {
  PseudoTerminal line;
  kIOHandler_Serial& handler = Connected(line);
  handler.ComPort().SetWriteTimeout(200);
  EXPECT_FALSE(handler.WriteBytes(std::string(256 * 1024, 'x')));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, " - ERROR - Write Timeout:The port took no byte for 200 ms (")) << log;
}

TEST_F(IOHandlerSerialTest, UnsupportedAndInertOperations) {
  kIOHandler_Serial& handler = Create(SerialConnection("COM200"));
  EXPECT_EQ(test::ErrorOf([&] { handler.ReadAll(); }), "ReadAll Unsupported");
  EXPECT_EQ(handler.DecodeError(5), "");
  handler.SetParameter("Any", "value");
  EXPECT_EQ(test::ErrorOf([&] { handler.Write("x"); }),
            "Cannot write because COM port is not open.");
  EXPECT_EQ(test::ErrorOf([&] { handler.ReadChars(1); }),
            "Cannot read because COM port is not open.");
  EXPECT_FALSE(handler.InputBufferContainsData());
  EXPECT_TRUE(handler.Disconnect());
}

// kIOHandler_Com

TEST(IOHandlerComTest, ConnectsAndSendsNothing) {
  test::TemporaryFolder folder("zqrp_com_");
  kConnection connection;
  connection.fConnectionType = zqConnectionType::Com;
  auto handler = std::make_unique<kIOHandler_Com>(connection, folder.Path().string(), "com");
  EXPECT_EQ(handler->ClassName(), "kIOHandler_Com");
  EXPECT_TRUE(handler->Connect());
  EXPECT_TRUE(handler->GetConnected());
  EXPECT_FALSE(handler->Write("receipt"));
  EXPECT_EQ(handler->ReadChars(3), "");
  EXPECT_EQ(handler->ReadUpTo({'\n'}), "");
  EXPECT_EQ(handler->DecodeError(1), "");
  handler->ClearBuffers();
  handler->SetParameter("Any", "value");
  EXPECT_EQ(test::ErrorOf([&] { handler->ReadAll(); }), "ReadAll Unsupported");
  EXPECT_EQ(test::ErrorOf([&] { handler->InputBufferContainsData(); }),
            "InputBufferContainsData Unsupported");
  EXPECT_TRUE(handler->Disconnect());
  EXPECT_TRUE(handler->GetConnected());
  handler.reset();
  const std::string log = test::ReadFile(*fs::directory_iterator(folder.Path()));
  EXPECT_TRUE(Contains(log, " - kIOHandler_Com\r\n")) << log;
  EXPECT_FALSE(Contains(log, "Write")) << log;
}

// The device framework builds these transports for the connection types Serial and Com.
TEST(SerialConnectionTest, TheDeviceBuildsTheSerialAndComTransports) {
  test::TemporaryFolder folder("zqrp_serialdev_");
  struct Case {
    const char* connection;
    const char* className;
  };
  for (const Case& c : {Case{"<Type>SERIAL</Type><SerialPort>COM4</SerialPort><Speed>9600</Speed>"
                             "<DataBits>8</DataBits><Parity>NONE</Parity><StopBits>1</StopBits>",
                             "kIOHandler_Serial"},
                        Case{"<Type>COM</Type>", "kIOHandler_Com"}}) {
    kDeviceHandler device;
    device.Deserialize(std::string("<r><Driver>D</Driver><LogId>L</LogId><Connection>") +
                       c.connection + "</Connection></r>");
    EXPECT_EQ(device.CreateIOHandler(folder.Path().string())->ClassName(), c.className);
  }
  kDeviceHandler noStopBits;
  noStopBits.Deserialize(
      "<r><Connection><Type>SERIAL</Type><SerialPort>COM4</SerialPort><Speed>9600</Speed>"
      "<DataBits>8</DataBits><Parity>NONE</Parity></Connection></r>");
  EXPECT_EQ(test::ErrorOf([&] { noStopBits.CreateIOHandler(folder.Path().string()); }),
            "Stop Bits 0 invalid");
}

}  // namespace
}  // namespace zqrp
