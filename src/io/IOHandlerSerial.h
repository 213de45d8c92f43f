#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/IOHandler.h"
#include "platform/ComPort.h"

namespace zqrp {

// The transport to a printer on a serial port (connection type Serial). SerialPort "COMn" is
// the port number n (characters 4 to 6 of the name), a name beginning with "/" a device path.
// Reads go one byte at a time with a per-call time-out of 100 ms, so the read time-out is
// measured here from the start of each read; a read time-out is only logged.
class kIOHandler_Serial : public kIOHandler {
 public:
  // Raises the integer-conversion message for a port name that is neither, and "Stop Bits " +
  // value + " invalid" for stop bits other than 1 and 2.
  kIOHandler_Serial(const kConnection& aConnection, const std::string& aDirectory,
                    const std::string& aFileName);
  ~kIOHandler_Serial() override;

  bool GetConnected() override;
  // Logs the port and its settings and opens it; the port's errors are raised.
  bool Connect() override;
  bool Disconnect() override;
  void ClearBuffers() override;
  // The text in the handler's code page, else the ANSI code page. Raises when the port refuses
  // the bytes; answers false when it takes none for the write time-out.
  bool Write(const std::string& aMessage) override;
  // The bytes as they are, logged one character per byte; fails as Write does.
  bool WriteBytes(std::string_view aBytes);
  // A port error is logged as "Read Error" and the read goes on.
  std::string ReadUpTo(const std::vector<unsigned char>& aChars) override;
  std::string ReadChars(std::int32_t aCharsNum) override;
  std::string ReadAll() override;  // raises "ReadAll Unsupported"
  std::string DecodeError(std::int32_t aErrorCode) override;
  bool InputBufferContainsData() override;
  void SetParameter(const std::string& aName, const std::string& aValue) override;
  std::string ClassName() const override { return "kIOHandler_Serial"; }

  platform::TComPort& ComPort() { return *fComPort; }

 private:
  // The next byte within the read that started at aStart; false once the read time-out has
  // passed.
  bool NextByte(std::chrono::steady_clock::time_point aStart, unsigned char& aByte);
  bool Send(std::string_view aBytes);

  std::unique_ptr<platform::TComPort> fComPort;
};

}  // namespace zqrp
