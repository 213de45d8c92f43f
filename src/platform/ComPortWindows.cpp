// Serial ports of Windows: the device \\.\COMn opened without sharing, its line set through the
// DCB (no flow control, DTR and RTS raised), reads and writes with the port's time-outs.
#include "platform/ComPortSystemWindows.h"
// windows.h above.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/ComPort.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

const ComPortSystem kWindowsCalls{
    CreateFileW,     CloseHandle,      GetCommState,       SetCommState,   GetCommTimeouts,
    SetCommTimeouts, PurgeComm,        EscapeCommFunction, ClearCommError, ReadFile,
    WriteFile,       FlushFileBuffers, GetLastError};

// A gap of this length after a byte ends a read (the port's interval time-out).
constexpr DWORD kIntervalTimeoutMs = 100;
constexpr DWORD kPurgeInput = PURGE_RXABORT | PURGE_RXCLEAR;
constexpr DWORD kPurgeAll = kPurgeInput | PURGE_TXABORT | PURGE_TXCLEAR;

const ComPortSystem& Calls(const ComPortSystem* aSystem) {
  return aSystem ? *aSystem : kWindowsCalls;
}

HANDLE AsHandle(std::intptr_t aHandle) {
  return reinterpret_cast<HANDLE>(aHandle);
}

std::string Reason(const ComPortSystem& aCalls) {
  return SystemErrorText(static_cast<int>(aCalls.getLastError())) + ".";
}

// Sets speed, data bits, stop bits and parity, binary transfer without flow control or error
// handling that would drop bytes, and DTR and RTS raised (many printers wait for them).
void ApplyLine(const ComPortSystem& aCalls, HANDLE aPort, std::uint32_t aBaudRate,
               std::uint8_t aDataBits, TStopBits aStopBits, TParity aParity) {
  const auto failSet = [](const std::string& aReason) {
    return TComPortException("SetCommState failed! " + aReason);
  };
  if (aBaudRate == 0) throw failSet("Speed 0 is not valid.");
  if (aDataBits < 5 || aDataBits > 8) {
    throw failSet(std::to_string(aDataBits) + " data bits are not valid.");
  }
  if (aStopBits == sbOneHalf && aDataBits != 5) throw failSet("1.5 stop bits need 5 data bits.");
  DCB line{};
  line.DCBlength = sizeof line;
  if (!aCalls.getCommState(aPort, &line)) {
    throw TComPortException("GetCommState failed! " + Reason(aCalls));
  }
  constexpr BYTE kParities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
  constexpr BYTE kStopBits[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
  line.BaudRate = aBaudRate;
  line.ByteSize = aDataBits;
  line.Parity = kParities[aParity];
  line.StopBits = kStopBits[aStopBits];
  line.fBinary = TRUE;
  line.fParity = aParity != ptNone;
  line.fOutxCtsFlow = FALSE;
  line.fOutxDsrFlow = FALSE;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fDsrSensitivity = FALSE;
  line.fTXContinueOnXoff = TRUE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fErrorChar = FALSE;
  line.fNull = FALSE;
  line.fRtsControl = RTS_CONTROL_ENABLE;
  line.fAbortOnError = FALSE;
  if (!aCalls.setCommState(aPort, &line)) throw failSet(Reason(aCalls));
}

// A write may take the time the line needs for its bytes (10 bits a byte) plus aWriteTimeoutMs.
void SetWriteTimeouts(COMMTIMEOUTS& aTimeouts, std::uint32_t aBaudRate,
                      std::int32_t aWriteTimeoutMs) {
  aTimeouts.WriteTotalTimeoutMultiplier = 10000 / std::max<std::uint32_t>(aBaudRate, 1) + 1;
  aTimeouts.WriteTotalTimeoutConstant =
      static_cast<DWORD>(std::max<std::int32_t>(aWriteTimeoutMs, 0));
}

void SetTimeouts(const ComPortSystem& aCalls, HANDLE aPort, COMMTIMEOUTS& aTimeouts) {
  if (!aCalls.setCommTimeouts(aPort, &aTimeouts)) {
    throw TComPortException("SetCommTimeouts failed. " + Reason(aCalls));
  }
}

COMMTIMEOUTS GetTimeouts(const ComPortSystem& aCalls, HANDLE aPort) {
  COMMTIMEOUTS timeouts{};
  if (!aCalls.getCommTimeouts(aPort, &timeouts)) {
    throw TComPortException("GetCommTimeouts failed. " + Reason(aCalls));
  }
  return timeouts;
}

}  // namespace

const ComPortSystem& WindowsComPortSystem() {
  return kWindowsCalls;
}

std::string TComPort::DevicePathOf(std::uint32_t aComNumber) {
  if (aComNumber == 0) return {};
  return "\\\\.\\COM" + std::to_string(aComNumber);
}

void TComPort::Open() {
  fLastError.clear();
  if (fDevicePath.empty()) throw TComPortException(fName + " is not a valid COM port.");
  const ComPortSystem& calls = Calls(fSystem);
  HANDLE port = calls.createFile(WideText(fDevicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD error = calls.getLastError();
    fLastError = SystemErrorText(static_cast<int>(error));
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      throw TComPortException(fName + " is not a valid COM port.");
    }
    throw TComPortException("Cannot open " + fName + " (error #" + std::to_string(error) + ": " +
                            fLastError + ").");
  }
  try {
    ApplyLine(calls, port, fBaudRate, fDataBits, fStopBits, fParity);
    // Reads answer at once with what has arrived, until a read sets a time-out of its own.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    SetWriteTimeouts(timeouts, fBaudRate, fWriteTimeoutMs);
    SetTimeouts(calls, port, timeouts);
  } catch (...) {
    calls.closeHandle(port);
    throw;
  }
  if (fIsOpen) Close();
  fComHandle = reinterpret_cast<std::intptr_t>(port);
  fIsOpen = true;
  fCurrentComTimeout = kNoComTimeout;
}

void TComPort::Close() {
  if (!fIsOpen) return;
  const ComPortSystem& calls = Calls(fSystem);
  // Input is dropped; output only when a write did not end: a driver may end its flush while
  // the bytes of a finished write still wait in its queue (a pseudo-terminal under Wine does).
  calls.purgeComm(AsHandle(fComHandle), fUnsentOutput ? kPurgeAll : kPurgeInput);
  calls.closeHandle(AsHandle(fComHandle));
  fUnsentOutput = false;
  fComHandle = -1;
  fIsOpen = false;
  fCurrentComTimeout = kNoComTimeout;
}

void TComPort::SetLineParameters(std::uint32_t aBaudRate, std::uint8_t aDataBits,
                                 TStopBits aStopBits, TParity aParity) {
  if (!fIsOpen) throw TComPortException("GetCommState failed! The port is not open.");
  const ComPortSystem& calls = Calls(fSystem);
  const HANDLE port = AsHandle(fComHandle);
  ApplyLine(calls, port, aBaudRate, aDataBits, aStopBits, aParity);
  COMMTIMEOUTS timeouts = GetTimeouts(calls, port);
  SetWriteTimeouts(timeouts, aBaudRate, fWriteTimeoutMs);
  SetTimeouts(calls, port, timeouts);
  fBaudRate = aBaudRate;
  fDataBits = aDataBits;
  fStopBits = aStopBits;
  fParity = aParity;
}

std::int32_t TComPort::Read(std::span<unsigned char> aBuffer, std::uint32_t aTimeout,
                            std::int32_t& aErrorCode) {
  CheckOpen("Cannot read because COM port is not open.");
  aErrorCode = 0;
  const ComPortSystem& calls = Calls(fSystem);
  const HANDLE port = AsHandle(fComHandle);
  if (aTimeout != 0 && aTimeout != fCurrentComTimeout) {
    COMMTIMEOUTS timeouts = GetTimeouts(calls, port);
    timeouts.ReadIntervalTimeout = kIntervalTimeoutMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = aTimeout;
    SetTimeouts(calls, port, timeouts);
    fCurrentComTimeout = aTimeout;
  }
  const DWORD wanted =
      static_cast<DWORD>(std::min<std::size_t>(aBuffer.size(), std::numeric_limits<DWORD>::max()));
  DWORD count = 0;
  if (!calls.readFile(port, aBuffer.data(), wanted, &count, nullptr)) {
    const DWORD error = calls.getLastError();
    DWORD lineErrors = 0;
    calls.clearCommError(port, &lineErrors, nullptr);
    aErrorCode = static_cast<std::int32_t>(lineErrors != 0 ? lineErrors : error);
    return -1;
  }
  return static_cast<std::int32_t>(count);
}

bool TComPort::WriteText(std::string_view aText) {
  CheckOpen("Cannot write because COM port is not open.");
  fLastError.clear();
  const ComPortSystem& calls = Calls(fSystem);
  const HANDLE port = AsHandle(fComHandle);
  fUnsentOutput = true;  // until every byte has left
  std::size_t written = 0;
  while (written < aText.size()) {
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(aText.size() - written, std::numeric_limits<DWORD>::max()));
    DWORD taken = 0;
    if (!calls.writeFile(port, aText.data() + written, chunk, &taken, nullptr)) {
      fLastError = SystemErrorText(static_cast<int>(calls.getLastError()));
      throw TComPortException("Write to com port failed.");
    }
    written += taken;
    if (taken < chunk) {  // the write time-out passed
      fLastError = "The port took " + std::to_string(written) + " of " +
                   std::to_string(aText.size()) + " bytes within its write time-out (" +
                   std::to_string(fWriteTimeoutMs) + " ms more than the line needs).";
      return false;
    }
  }
  // Until the line has sent every byte.
  if (!calls.flushFileBuffers(port)) {
    fLastError = "The port did not send every byte: " + Reason(calls);
    return false;
  }
  return Drain();
}

bool TComPort::Drain() {
  // Some drivers (a USB adapter's, Wine's on a pseudo-terminal) end the flush while bytes still
  // wait in their output queue, which closing the port would drop.
  const ComPortSystem& calls = Calls(fSystem);
  return WaitUntilSent([&]() -> std::int64_t {
    COMSTAT status{};
    DWORD errors = 0;
    return calls.clearCommError(AsHandle(fComHandle), &errors, &status) ? status.cbOutQue : 0;
  });
}

void TComPort::ClearBuffers() {
  if (!fIsOpen) return;
  const ComPortSystem& calls = Calls(fSystem);
  if (!calls.purgeComm(AsHandle(fComHandle), kPurgeAll)) {
    throw TComPortException("PurgeComm failed! " + Reason(calls));
  }
}

std::int32_t TComPort::GetBytesPending() const {
  if (!fIsOpen) return 0;
  COMSTAT status{};
  DWORD errors = 0;
  if (!Calls(fSystem).clearCommError(AsHandle(fComHandle), &errors, &status)) return 0;
  return static_cast<std::int32_t>(std::min<DWORD>(status.cbInQue, INT32_MAX));
}

// aFunction says the line and whether it is raised (SETDTR, CLRDTR, SETRTS, CLRRTS).
void TComPort::SetModemLine(int aFunction, bool) {
  CheckOpen("SetRTS failed because COM port not open.");
  // A line without modem lines refuses it; that is no failure of the port, as on Linux.
  Calls(fSystem).escapeCommFunction(AsHandle(fComHandle), static_cast<DWORD>(aFunction));
}

void TComPort::SetDTR(bool aOn) {
  SetModemLine(aOn ? SETDTR : CLRDTR, aOn);
}

void TComPort::SetRTS(bool aOn) {
  SetModemLine(aOn ? SETRTS : CLRRTS, aOn);
}

}  // namespace zqrp::platform
