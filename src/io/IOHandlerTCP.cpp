#include "io/IOHandlerTCP.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/Exception.h"
#include "platform/CodePage.h"

namespace zqrp {

namespace {

using Clock = platform::TcpClient::Clock;
using ReadStatus = platform::TcpClient::ReadStatus;

// Each byte as the character of the same code (Latin-1), in UTF-8.
std::string BytesToText(std::string_view aBytes) {
  std::string text;
  text.reserve(aBytes.size());
  for (const char c : aBytes) platform::AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// Each character of code 0..255 as one byte, any other as "?".
std::string TextTo8Bit(std::string_view aUtf8) {
  std::string bytes;
  bytes.reserve(aUtf8.size());
  std::size_t pos = 0;
  while (pos < aUtf8.size()) {
    const char32_t c = platform::NextCodePoint(aUtf8, pos);
    bytes += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  return bytes;
}

std::string_view AsChars(const std::vector<unsigned char>& aBytes) {
  return {reinterpret_cast<const char*>(aBytes.data()), aBytes.size()};
}

std::vector<unsigned char> AsBytes(std::string_view aChars) {
  return {aChars.begin(), aChars.end()};
}

std::int64_t MillisecondsSince(Clock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - aStart).count();
}

}  // namespace

kIOHandler_TCP::kIOHandler_TCP(const kConnection& aConnection, const std::string& aDirectory,
                               const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName),
      fClient(aConnection.fAddress, static_cast<std::uint16_t>(aConnection.fPort & 0xFFFF),
              fConnectTimeout) {}

kIOHandler_TCP::~kIOHandler_TCP() = default;

bool kIOHandler_TCP::GetConnected() {
  try {
    return fClient.Connected();
  } catch (const std::exception&) {
    return false;
  }
}

bool kIOHandler_TCP::Connect() {
  kIOHandler::Connect();
  Debug(let_info, "Host=" + fClient.Host());
  Debug(let_info, "Port=" + std::to_string(fClient.Port()));
  if (GetConnected()) return true;
  try {
    fClient.SetConnectTimeout(fConnectTimeout);
    if (!fClient.Connect()) {
      WriteLog(let_error, "Connect Timeout", fClient.Host() + ":" + std::to_string(fClient.Port()));
      return false;
    }
  } catch (const std::exception& e) {
    WriteLog(let_error, "Connect Error", e.what());
    return false;
  }
  return true;
}

bool kIOHandler_TCP::Disconnect() {
  fClient.Disconnect();  // also releases a socket the peer has already closed
  return !GetConnected();
}

void kIOHandler_TCP::ClearBuffers() {
  fClient.ClearInput();
}

bool kIOHandler_TCP::InputBufferContainsData() {
  return fClient.InputBufferNotEmpty();
}

bool kIOHandler_TCP::Write(const std::string& aMessage) {
  WriteLog(let_info, "Write", aMessage);
  Send(fCodePage != 0 ? platform::EncodeToCodePage(aMessage, fCodePage) : TextTo8Bit(aMessage));
  return true;
}

bool kIOHandler_TCP::WriteBytes(const std::string& aBytes) {
  LogWrite(aBytes);
  Send(aBytes);
  return true;
}

bool kIOHandler_TCP::WriteBytes(const std::vector<unsigned char>& aBytes) {
  LogWrite(AsChars(aBytes));
  Send(AsChars(aBytes));
  return true;
}

void kIOHandler_TCP::CollectUpToLogged(const std::vector<unsigned char>& aChars,
                                       std::string& aBytes) {
  const bool terminated = CollectUpTo(aChars, aBytes) == UpToEnd::kTerminator;
  WriteLog(terminated ? let_info : let_error, terminated ? "Read" : "Read Timeout",
           BytesToText(aBytes));
}

std::string kIOHandler_TCP::ReadUpTo(const std::vector<unsigned char>& aChars) {
  std::string bytes;
  try {
    CollectUpToLogged(aChars, bytes);
  } catch (const std::exception& e) {
    WriteLog(let_error, "ReadUpTo Unexpected error", e.what());
  }
  return BytesToText(bytes);
}

std::vector<unsigned char> kIOHandler_TCP::ReadBytesUpTo(const std::vector<unsigned char>& aChars) {
  std::string bytes;
  try {
    CollectUpToLogged(aChars, bytes);
  } catch (const std::exception& e) {
    WriteLog(let_error, "ReadUpTo Unexpected error", e.what());
    throw;
  }
  return AsBytes(bytes);
}

std::string kIOHandler_TCP::ReadChars(std::int32_t aCharsNum) {
  const auto deadline = ReadDeadline();
  std::string bytes;
  try {
    unsigned char byte = 0;
    while (static_cast<std::int64_t>(bytes.size()) < aCharsNum && NextByte(deadline, byte)) {
      bytes += static_cast<char>(byte);
    }
    if (static_cast<std::int64_t>(bytes.size()) >= aCharsNum) {
      WriteLog(let_info, "Read", BytesToText(bytes));
    } else {
      WriteLog(let_error, "Read Timeout", BytesToText(bytes));
    }
  } catch (const std::exception& e) {
    WriteLog(let_error, "ReadChars Unexpected error", e.what());
  }
  return BytesToText(bytes);
}

std::vector<unsigned char> kIOHandler_TCP::ReadBytes(std::int32_t aCount) {
  const auto deadline = ReadDeadline();
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(std::max<std::int32_t>(aCount, 0)));
  unsigned char byte = 0;
  while (static_cast<std::int64_t>(bytes.size()) < aCount && NextByte(deadline, byte)) {
    bytes.push_back(byte);
  }
  return bytes;
}

bool kIOHandler_TCP::CollectUntilClosed(std::string& aBytes) {
  const auto deadline = ReadDeadline();
  for (;;) {
    const auto result = fClient.ReadByteUntil(deadline);
    if (result.status != ReadStatus::kByte) {
      const bool closed = result.status == ReadStatus::kClosed;
      WriteLog(closed ? let_info : let_error, closed ? "Read" : "Read Timeout",
               BytesToText(aBytes));
      return closed;
    }
    aBytes += static_cast<char>(result.byte);
  }
}

std::string kIOHandler_TCP::ReadAll() {
  std::string bytes;
  try {
    CollectUntilClosed(bytes);
  } catch (const std::exception& e) {
    WriteLog(let_error, "ReadAll Unexpected error", e.what());
  }
  return BytesToText(bytes);
}

std::vector<unsigned char> kIOHandler_TCP::ReadAllBytes() {
  const auto start = Clock::now();
  std::string bytes;
  try {
    if (!CollectUntilClosed(bytes)) bytes.clear();  // a time-out answers nothing
  } catch (const std::exception& e) {
    WriteLog(let_error, "lTimeoutExpired", std::to_string(MillisecondsSince(start)));
    WriteLog(let_error, "ReadAll Unexpected error", e.what());
    bytes.clear();
  }
  return AsBytes(bytes);
}

std::string kIOHandler_TCP::DecodeError(std::int32_t /*aErrorCode*/) {
  return std::string();
}

void kIOHandler_TCP::SetParameter(const std::string& /*aName*/, const std::string& /*aValue*/) {}

Clock::time_point kIOHandler_TCP::ReadDeadline() const {
  return Clock::now() + std::chrono::milliseconds(std::max<std::int32_t>(fReadTimeout, 0));
}

kIOHandler_TCP::UpToEnd kIOHandler_TCP::CollectUpTo(const std::vector<unsigned char>& aChars,
                                                    std::string& aBytes) {
  const auto deadline = ReadDeadline();
  LogWaitingFor(aChars);
  unsigned char byte = 0;
  while (NextByte(deadline, byte)) {
    aBytes += static_cast<char>(byte);
    if (std::find(aChars.begin(), aChars.end(), byte) != aChars.end()) {
      return UpToEnd::kTerminator;
    }
  }
  return UpToEnd::kTimeout;
}

bool kIOHandler_TCP::NextByte(Clock::time_point aDeadline, unsigned char& aByte) {
  const auto result = fClient.ReadByteUntil(aDeadline);
  if (result.status == ReadStatus::kClosed) {
    throw Exception("Connection closed by " + fClient.Host() + ":" +
                    std::to_string(fClient.Port()));
  }
  aByte = result.byte;
  return result.status == ReadStatus::kByte;
}

void kIOHandler_TCP::LogWrite(std::string_view aBytes) {
  WriteLog(let_info, "Write", BytesToText(aBytes));
}

void kIOHandler_TCP::Send(std::string_view aBytes) {
  fClient.Write(aBytes);
}

}  // namespace zqrp
