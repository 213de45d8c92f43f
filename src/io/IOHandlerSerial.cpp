#include "io/IOHandlerSerial.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "base/Exception.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

using Clock = std::chrono::steady_clock;
using platform::TComPort;

// Each read waits at most this long, so the handler measures its own read time-out.
constexpr std::uint32_t kPerCallTimeoutMs = 100;

// Each byte as the character of the same code (Latin-1), in UTF-8.
std::string BytesToText(std::string_view aBytes) {
  std::string text;
  text.reserve(aBytes.size());
  for (const char c : aBytes) platform::AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

std::int64_t MillisecondsSince(Clock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - aStart).count();
}

platform::TStopBits StopBitsOf(std::int32_t aStopBits) {
  if (aStopBits == 1) return platform::sbOne;
  if (aStopBits == 2) return platform::sbTwo;
  throw Exception("Stop Bits " + std::to_string(aStopBits) + " invalid");
}

platform::TParity ParityOf(zqParity aParity) {
  switch (aParity) {
    case zqParity::Even:
      return platform::ptEven;
    case zqParity::Odd:
      return platform::ptOdd;
    case zqParity::None:
      break;
  }
  return platform::ptNone;
}

const char* ParityText(platform::TParity aParity) {
  constexpr const char* kTexts[] = {"none", "odd", "even", "mark", "space"};
  return kTexts[aParity];
}

const char* StopBitsText(platform::TStopBits aStopBits) {
  constexpr const char* kTexts[] = {"1", "1.5", "2"};
  return kTexts[aStopBits];
}

// The port of the connection: a device path as it is, else the number in characters 4 to 6 of
// the name ("COM3" is 3, "COM12" is 12).
std::unique_ptr<TComPort> CreatePort(const kConnection& aConnection) {
  const std::string& name = aConnection.fSerialPort;
  const bool isPath = !name.empty() && name.front() == '/';
  std::uint32_t number = 0;
  if (!isPath) {
    const std::string digits = name.size() > 3 ? name.substr(3, 3) : std::string();
    number = static_cast<std::uint32_t>(krptUtil::TextToInteger(digits));
  }
  const platform::TParity parity = ParityOf(aConnection.fParity);
  const platform::TStopBits stopBits = StopBitsOf(aConnection.fStopBits);
  // Values a port cannot have become 0, which opening the port refuses.
  const auto baudRate = static_cast<std::uint32_t>(std::max<std::int32_t>(aConnection.fSpeed, 0));
  const auto dataBits = static_cast<std::uint8_t>(
      aConnection.fDataBits >= 0 && aConnection.fDataBits <= 0xFF ? aConnection.fDataBits : 0);
  if (isPath) return std::make_unique<TComPort>(name, baudRate, dataBits, stopBits, parity);
  return std::make_unique<TComPort>(number, baudRate, dataBits, stopBits, parity);
}

}  // namespace

kIOHandler_Serial::kIOHandler_Serial(const kConnection& aConnection, const std::string& aDirectory,
                                     const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName), fComPort(CreatePort(aConnection)) {}

kIOHandler_Serial::~kIOHandler_Serial() = default;

bool kIOHandler_Serial::GetConnected() {
  return fComPort->IsOpen();
}

bool kIOHandler_Serial::Connect() {
  kIOHandler::Connect();
  Debug(let_info, "Serial Driver Version: " + TComPort::GetDriverVersion());
  Debug(let_info, "SerialPort=" + fComPort->Name());
  if (fComPort->ComNumber() != 0) Debug(let_info, "Device=" + fComPort->DevicePath());
  Debug(let_info, "Speed=" + std::to_string(fComPort->BaudRate()));
  Debug(let_info, std::string("Parity=") + ParityText(fComPort->Parity()));
  Debug(let_info, "DataBits=" + std::to_string(fComPort->DataBits()));
  Debug(let_info, std::string("StopBits=") + StopBitsText(fComPort->StopBits()));
  fComPort->Open();
  return fComPort->IsOpen();
}

bool kIOHandler_Serial::Disconnect() {
  fComPort->Close();
  return true;
}

void kIOHandler_Serial::ClearBuffers() {
  fComPort->ClearBuffers();
}

bool kIOHandler_Serial::InputBufferContainsData() {
  return fComPort->GetBytesPending() > 0;
}

bool kIOHandler_Serial::Write(const std::string& aMessage) {
  WriteLog(let_info, "Write", aMessage);
  const int codePage = fCodePage != 0 ? fCodePage : platform::Settings::Current().ansiCodePage;
  return Send(platform::EncodeToCodePage(aMessage, codePage));
}

bool kIOHandler_Serial::WriteBytes(std::string_view aBytes) {
  WriteLog(let_info, "Write", BytesToText(aBytes));
  return Send(aBytes);
}

bool kIOHandler_Serial::Send(std::string_view aBytes) {
  try {
    if (fComPort->WriteText(aBytes)) return true;
  } catch (const platform::TComPortException& e) {
    const std::string& reason = fComPort->LastError();
    WriteLog(let_error, "Write Error", reason.empty() ? e.what() : e.what() + (" " + reason));
    throw;
  }
  WriteLog(let_error, "Write Timeout", fComPort->LastError());
  return false;
}

bool kIOHandler_Serial::NextByte(Clock::time_point aStart, unsigned char& aByte) {
  while (MillisecondsSince(aStart) <= fReadTimeout) {
    std::int32_t errorCode = 0;
    const std::int32_t count = fComPort->Read({&aByte, 1}, kPerCallTimeoutMs, errorCode);
    if (count == 1) return true;
    if (count < 0) {
      WriteLog(let_error, "Read Error",
               std::to_string(errorCode) + " (" + TComPort::ErrorText(errorCode) + ")");
      // A port in error answers at once: wait as a read would have, so the log is not flooded.
      const std::int64_t left = fReadTimeout - MillisecondsSince(aStart);
      std::this_thread::sleep_for(std::chrono::milliseconds(
          std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(kPerCallTimeoutMs))));
    }
  }
  return false;
}

std::string kIOHandler_Serial::ReadChars(std::int32_t aCharsNum) {
  const auto start = Clock::now();
  std::string bytes;
  unsigned char byte = 0;
  while (static_cast<std::int64_t>(bytes.size()) < aCharsNum && NextByte(start, byte)) {
    bytes += static_cast<char>(byte);
  }
  const bool complete = static_cast<std::int64_t>(bytes.size()) >= aCharsNum;
  WriteLog(complete ? let_info : let_error, complete ? "Read" : "Read Timeout", BytesToText(bytes));
  return BytesToText(bytes);
}

std::string kIOHandler_Serial::ReadUpTo(const std::vector<unsigned char>& aChars) {
  const auto start = Clock::now();
  LogWaitingFor(aChars);
  std::string bytes;
  bool terminated = false;
  unsigned char byte = 0;
  while (!terminated && NextByte(start, byte)) {
    bytes += static_cast<char>(byte);
    terminated = std::find(aChars.begin(), aChars.end(), byte) != aChars.end();
  }
  WriteLog(terminated ? let_info : let_error, terminated ? "Read" : "Read Timeout",
           BytesToText(bytes));
  return BytesToText(bytes);
}

std::string kIOHandler_Serial::ReadAll() {
  throw Exception("ReadAll Unsupported");
}

std::string kIOHandler_Serial::DecodeError(std::int32_t /*aErrorCode*/) {
  return std::string();
}

void kIOHandler_Serial::SetParameter(const std::string& /*aName*/, const std::string& /*aValue*/) {}

}  // namespace zqrp
