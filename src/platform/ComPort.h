#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/Exception.h"

namespace zqrp::platform {

struct ComPortSystem;

enum TStopBits { sbOne, sbOneHalf, sbTwo };
enum TParity { ptNone, ptOdd, ptEven, ptMark, ptSpace };

// Every failure of a serial port.
class TComPortException : public Exception {
 public:
  using Exception::Exception;
};

// A serial port. The line passes every byte unchanged in both directions, without flow control.
// Linux: "COMn" is the terminal /dev/ttyS(n-1); a port may also be named by its device path
// (/dev/ttyUSB0, /dev/serial/by-id/..., a pseudo-terminal). The line runs in raw mode (no echo,
// line editing or signals) and the modem lines are ignored. The port is held exclusively (an
// flock on the device and TIOCEXCL), so a second open of it, from this process or another,
// fails. The descriptor is non-blocking: every wait goes through poll() with a time-out.
// Windows: "COMn" is the device \\.\COMn, opened without sharing, with DTR and RTS raised.
class TComPort {
 public:
  // The per-call read time-out before any was set.
  static constexpr std::uint32_t kNoComTimeout = 0xFFFFFFFF;
  // How long a write waits for the port to take more bytes before it gives up.
  static constexpr std::int32_t kDefaultWriteTimeoutMs = 10000;

  explicit TComPort(std::uint32_t aComNumber, std::uint32_t aBaudRate = 9600,
                    std::uint8_t aDataBits = 8, TStopBits aStopBits = sbOne,
                    TParity aParity = ptNone);
  // A port named by its device path; messages name it by that path.
  explicit TComPort(std::string aDevicePath, std::uint32_t aBaudRate = 9600,
                    std::uint8_t aDataBits = 8, TStopBits aStopBits = sbOne,
                    TParity aParity = ptNone);
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // Opens the device and sets the line. A port that does not exist raises "COMn is not a valid
  // COM port."; any other failure, a port already held included, "Cannot open COMn (error #code:
  // system text).". Called on an open port it opens the device again, which the exclusive hold
  // refuses; the port stays open.
  void Open();
  // Drops pending input, and the output of a write that did not end, and closes the device.
  void Close();
  // Sets speed (any the driver takes: a speed it rounds by more than 2% or refuses raises),
  // data bits (5 to 8), stop bits and parity; raises "GetCommState failed! ..." or
  // "SetCommState failed! ..." with the reason.
  void SetLineParameters(std::uint32_t aBaudRate, std::uint8_t aDataBits, TStopBits aStopBits,
                         TParity aParity);
  // Reads up to aBuffer.size() bytes. A time-out other than 0 becomes the per-call time-out; the
  // call then waits at most that long in all and ends when no further byte comes within 100 ms
  // of the last one. Without a per-call time-out it answers what has arrived. Answers the number
  // of bytes read, or -1 with the system error code in aErrorCode (EIO when the other end has
  // hung up).
  std::int32_t Read(std::span<unsigned char> aBuffer, std::uint32_t aTimeout,
                    std::int32_t& aErrorCode);
  // Writes every byte and waits until the line has sent them. Raises "Write to com port
  // failed." when the port refuses the bytes; answers false when it takes none for the write
  // time-out. LastError() tells why.
  bool WriteText(std::string_view aText);
  // Drops pending input and output; raises "PurgeComm failed! ..." on failure.
  void ClearBuffers();
  // Bytes waiting to be read; 0 when the port cannot tell.
  std::int32_t GetBytesPending() const;
  void SetDTR(bool aOn);
  void SetRTS(bool aOn);
  static std::string GetDriverVersion() { return "1.0"; }

  // The device of "COMn": /dev/ttyS(n-1); empty for 0.
  static std::string DevicePathOf(std::uint32_t aComNumber);
  // The system's text of an error code.
  static std::string ErrorText(std::int32_t aErrorCode);

  std::uint32_t ComNumber() const { return fComNumber; }
  const std::string& DevicePath() const { return fDevicePath; }
  // "COMn", or the device path of a port named by it.
  const std::string& Name() const { return fName; }
  std::uint32_t BaudRate() const { return fBaudRate; }
  std::uint8_t DataBits() const { return fDataBits; }
  TStopBits StopBits() const { return fStopBits; }
  TParity Parity() const { return fParity; }
  bool IsOpen() const { return fIsOpen; }
  std::uint32_t CurrentComTimeout() const { return fCurrentComTimeout; }
  std::int32_t WriteTimeout() const { return fWriteTimeoutMs; }
  void SetWriteTimeout(std::int32_t aMilliseconds) { fWriteTimeoutMs = aMilliseconds; }
  const std::string& LastError() const { return fLastError; }

  // The system calls the port makes (Windows): null, the system's own; tests give a stand-in.
  void UseSystem(const ComPortSystem* aSystem) { fSystem = aSystem; }
  const ComPortSystem* System() const { return fSystem; }

 private:
  void CheckOpen(const char* aMessage) const;
  void SetModemLine(int aLine, bool aOn);
  // Waits until the output queue is empty, while it keeps shrinking within the write time-out.
  bool Drain();
  // Drain's wait, the same on every system: aPendingBytes tells the bytes in the output queue
  // (0 or less when it is empty or the port cannot tell). Records the failure in LastError().
  bool WaitUntilSent(const std::function<std::int64_t()>& aPendingBytes);

  std::uint32_t fComNumber = 0;
  std::string fDevicePath;
  std::string fName;
  std::uint32_t fBaudRate = 9600;
  std::uint8_t fDataBits = 8;
  TStopBits fStopBits = sbOne;
  TParity fParity = ptNone;
  std::intptr_t fComHandle = -1;  // Linux: the descriptor; Windows: the handle
  bool fIsOpen = false;
  std::uint32_t fCurrentComTimeout = kNoComTimeout;
  std::int32_t fWriteTimeoutMs = kDefaultWriteTimeoutMs;
  std::string fLastError;
  bool fUnsentOutput = false;  // a write did not end: its bytes are dropped at close
  const ComPortSystem* fSystem = nullptr;
};

}  // namespace zqrp::platform
