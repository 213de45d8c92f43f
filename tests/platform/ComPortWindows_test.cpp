// The Windows serial port over a recording stand-in of the system's calls: what Wine cannot show
// on a pseudo-terminal (a port held by another program, the line signals) and the whole line the
// port asks for. (tests/windows/WineDevices.cpp prints through real ports under Wine.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "platform/ComPort.h"
#include "platform/ComPortSystemWindows.h"
#include "platform/SystemError.h"

namespace zqrp::platform {
namespace {

// What the stand-in was asked, and what it answers.
struct Recorder {
  std::vector<std::string> calls;
  std::wstring openedName;
  DWORD openedAccess = 0, openedSharing = 0, openedDisposition = 0;
  DCB line{};
  COMMTIMEOUTS timeouts{};
  DWORD openError = ERROR_SUCCESS;  // CreateFileW fails with it
  bool setStateFails = false;       // SetCommState fails (ERROR_INVALID_PARAMETER)
  DWORD writeTakes = 0xFFFFFFFF;    // bytes WriteFile takes; all when all bits set
  bool readFails = false;           // ReadFile fails, ClearCommError reports CE_FRAME
  DWORD lastError = ERROR_SUCCESS;
};
Recorder* gRecorder = nullptr;
HANDLE const kPort = reinterpret_cast<HANDLE>(std::intptr_t{0x1234});

HANDLE WINAPI FakeCreateFile(LPCWSTR aName, DWORD aAccess, DWORD aSharing, LPSECURITY_ATTRIBUTES,
                             DWORD aDisposition, DWORD, HANDLE) {
  gRecorder->calls.push_back("CreateFileW");
  gRecorder->openedName = aName;
  gRecorder->openedAccess = aAccess;
  gRecorder->openedSharing = aSharing;
  gRecorder->openedDisposition = aDisposition;
  if (gRecorder->openError != ERROR_SUCCESS) {
    gRecorder->lastError = gRecorder->openError;
    return INVALID_HANDLE_VALUE;
  }
  return kPort;
}
BOOL WINAPI FakeCloseHandle(HANDLE) {
  gRecorder->calls.push_back("CloseHandle");
  return TRUE;
}
BOOL WINAPI FakeGetCommState(HANDLE, LPDCB aLine) {
  gRecorder->calls.push_back("GetCommState");
  // A port as a driver may leave it: hardware flow control, DTR and RTS by handshake.
  DCB line{};
  line.DCBlength = sizeof line;
  line.BaudRate = 1200;
  line.ByteSize = 8;
  line.fOutxCtsFlow = TRUE;
  line.fOutxDsrFlow = TRUE;
  line.fDtrControl = DTR_CONTROL_HANDSHAKE;
  line.fRtsControl = RTS_CONTROL_HANDSHAKE;
  line.fOutX = TRUE;
  line.fInX = TRUE;
  line.fAbortOnError = TRUE;
  line.XonChar = 0x11;
  line.XoffChar = 0x13;
  *aLine = line;
  return TRUE;
}
BOOL WINAPI FakeSetCommState(HANDLE, LPDCB aLine) {
  gRecorder->calls.push_back("SetCommState");
  if (gRecorder->setStateFails) {
    gRecorder->lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  gRecorder->line = *aLine;
  return TRUE;
}
BOOL WINAPI FakeGetCommTimeouts(HANDLE, LPCOMMTIMEOUTS aTimeouts) {
  gRecorder->calls.push_back("GetCommTimeouts");
  *aTimeouts = gRecorder->timeouts;
  return TRUE;
}
BOOL WINAPI FakeSetCommTimeouts(HANDLE, LPCOMMTIMEOUTS aTimeouts) {
  const COMMTIMEOUTS& t = *aTimeouts;
  gRecorder->calls.push_back("SetCommTimeouts(" + std::to_string(t.ReadIntervalTimeout) + "," +
                             std::to_string(t.ReadTotalTimeoutMultiplier) + "," +
                             std::to_string(t.ReadTotalTimeoutConstant) + "," +
                             std::to_string(t.WriteTotalTimeoutMultiplier) + "," +
                             std::to_string(t.WriteTotalTimeoutConstant) + ")");
  gRecorder->timeouts = t;
  return TRUE;
}
BOOL WINAPI FakePurgeComm(HANDLE, DWORD aFlags) {
  gRecorder->calls.push_back(aFlags == (PURGE_RXABORT | PURGE_RXCLEAR) ? "PurgeComm(input)"
                             : aFlags ==
                                     (PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)
                                 ? "PurgeComm(all)"
                                 : "PurgeComm(" + std::to_string(aFlags) + ")");
  return TRUE;
}
BOOL WINAPI FakeEscapeCommFunction(HANDLE, DWORD aFunction) {
  const char* names[] = {"?", "SETXOFF", "SETXON", "SETRTS", "CLRRTS", "SETDTR", "CLRDTR"};
  gRecorder->calls.push_back(std::string("EscapeCommFunction(") +
                             (aFunction < 7 ? names[aFunction] : "?") + ")");
  // As a pseudo-terminal under Wine: the line has no modem signals.
  gRecorder->lastError = ERROR_INVALID_FUNCTION;
  return FALSE;
}
BOOL WINAPI FakeClearCommError(HANDLE, LPDWORD aErrors, LPCOMSTAT aStatus) {
  gRecorder->calls.push_back("ClearCommError");
  if (aErrors) *aErrors = gRecorder->readFails ? CE_FRAME : 0;
  if (aStatus) *aStatus = COMSTAT{};
  if (aStatus) aStatus->cbInQue = 7;
  return TRUE;
}
BOOL WINAPI FakeReadFile(HANDLE, LPVOID aBuffer, DWORD aSize, LPDWORD aRead, LPOVERLAPPED) {
  gRecorder->calls.push_back("ReadFile(" + std::to_string(aSize) + ")");
  if (gRecorder->readFails) {
    gRecorder->lastError = ERROR_OPERATION_ABORTED;
    return FALSE;
  }
  const DWORD count = aSize < 2 ? aSize : 2;
  std::memcpy(aBuffer, "OK", count);
  *aRead = count;
  return TRUE;
}
BOOL WINAPI FakeWriteFile(HANDLE, LPCVOID aBytes, DWORD aSize, LPDWORD aWritten, LPOVERLAPPED) {
  gRecorder->calls.push_back("WriteFile(" + std::string(static_cast<const char*>(aBytes), aSize) +
                             ")");
  *aWritten = aSize < gRecorder->writeTakes ? aSize : gRecorder->writeTakes;
  return TRUE;
}
BOOL WINAPI FakeFlushFileBuffers(HANDLE) {
  gRecorder->calls.push_back("FlushFileBuffers");
  return TRUE;
}
DWORD WINAPI FakeGetLastError() {
  return gRecorder->lastError;
}

const ComPortSystem kStandIn{FakeCreateFile,   FakeCloseHandle,        FakeGetCommState,
                             FakeSetCommState, FakeGetCommTimeouts,    FakeSetCommTimeouts,
                             FakePurgeComm,    FakeEscapeCommFunction, FakeClearCommError,
                             FakeReadFile,     FakeWriteFile,          FakeFlushFileBuffers,
                             FakeGetLastError};

class ComPortWindows : public ::testing::Test {
 protected:
  void SetUp() override { gRecorder = &fRecorder; }
  void TearDown() override { gRecorder = nullptr; }
  // COM3 on the stand-in, with the line given.
  std::unique_ptr<TComPort> Port(std::uint32_t aBaudRate = 9600, std::uint8_t aDataBits = 8,
                                 TStopBits aStopBits = sbOne, TParity aParity = ptNone) {
    auto port = std::make_unique<TComPort>(3, aBaudRate, aDataBits, aStopBits, aParity);
    port->UseSystem(&kStandIn);
    return port;
  }
  std::string Error(const std::function<void()>& aAction) {
    try {
      aAction();
    } catch (const Exception& error) {
      return error.what();
    }
    return "(no error)";
  }

  Recorder fRecorder;
};

TEST_F(ComPortWindows, OpensTheDeviceUnsharedAndSetsTheWholeLine) {
  struct Case {
    std::uint32_t baud;
    std::uint8_t dataBits;
    TStopBits stopBits;
    TParity parity;
    BYTE windowsStopBits, windowsParity;
    std::string timeouts;  // set at the open: reads answer at once, writes get the line's time
  };
  const Case cases[] = {
      {19200, 8, sbOne, ptNone, ONESTOPBIT, NOPARITY, "SetCommTimeouts(4294967295,0,0,1,10000)"},
      {9600, 7, sbTwo, ptEven, TWOSTOPBITS, EVENPARITY, "SetCommTimeouts(4294967295,0,0,2,10000)"},
      {1200, 5, sbOneHalf, ptOdd, ONE5STOPBITS, ODDPARITY,
       "SetCommTimeouts(4294967295,0,0,9,10000)"},
      {115200, 8, sbOne, ptMark, ONESTOPBIT, MARKPARITY, "SetCommTimeouts(4294967295,0,0,1,10000)"},
      {2400, 8, sbOne, ptSpace, ONESTOPBIT, SPACEPARITY, "SetCommTimeouts(4294967295,0,0,5,10000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    fRecorder = Recorder{};
    auto port = Port(c.baud, c.dataBits, c.stopBits, c.parity);
    port->Open();
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(fRecorder.openedName, L"\\\\.\\COM3");
    EXPECT_EQ(fRecorder.openedAccess, DWORD{GENERIC_READ | GENERIC_WRITE});
    EXPECT_EQ(fRecorder.openedSharing, 0u);
    EXPECT_EQ(fRecorder.openedDisposition, DWORD{OPEN_EXISTING});
    EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"CreateFileW", "GetCommState",
                                                         "SetCommState", c.timeouts}));
    const DCB& line = fRecorder.line;
    EXPECT_EQ(line.BaudRate, c.baud);
    EXPECT_EQ(line.ByteSize, c.dataBits);
    EXPECT_EQ(line.StopBits, c.windowsStopBits);
    EXPECT_EQ(line.Parity, c.windowsParity);
    EXPECT_EQ(line.fParity, c.parity != ptNone ? 1u : 0u);
    EXPECT_EQ(line.fBinary, 1u);
    // No flow control, nothing dropped or replaced, DTR and RTS raised.
    EXPECT_EQ(line.fOutxCtsFlow, 0u);
    EXPECT_EQ(line.fOutxDsrFlow, 0u);
    EXPECT_EQ(line.fOutX, 0u);
    EXPECT_EQ(line.fInX, 0u);
    EXPECT_EQ(line.fDsrSensitivity, 0u);
    EXPECT_EQ(line.fNull, 0u);
    EXPECT_EQ(line.fErrorChar, 0u);
    EXPECT_EQ(line.fAbortOnError, 0u);
    EXPECT_EQ(line.fDtrControl, DWORD{DTR_CONTROL_ENABLE});
    EXPECT_EQ(line.fRtsControl, DWORD{RTS_CONTROL_ENABLE});
  }
}

TEST_F(ComPortWindows, PortsThatCannotBeOpened) {
  struct Case {
    DWORD error;
    std::string message;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "COM3 is not a valid COM port."},
      // Held by another program: Windows refuses a second open of a port.
      {ERROR_ACCESS_DENIED, "Cannot open COM3 (error #5: Permission denied)."},
  };
  for (const Case& c : cases) {
    fRecorder.openError = c.error;
    auto port = Port();
    EXPECT_EQ(Error([&] { port->Open(); }), c.message);
    EXPECT_FALSE(port->IsOpen());
  }
  fRecorder = Recorder{};
  fRecorder.setStateFails = true;
  auto port = Port();
  EXPECT_EQ(Error([&] { port->Open(); }),
            "SetCommState failed! " + SystemErrorText(ERROR_INVALID_PARAMETER) + ".");
  EXPECT_FALSE(port->IsOpen());
  // The handle is not left open.
  EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"CreateFileW", "GetCommState",
                                                       "SetCommState", "CloseHandle"}));
}

TEST_F(ComPortWindows, TheLineSignalsAreSetAsAsked) {
  auto port = Port();
  EXPECT_EQ(Error([&] { port->SetDTR(true); }), "SetRTS failed because COM port not open.");
  port->Open();
  fRecorder.calls.clear();
  // A line without modem signals refuses them: no failure of the port.
  port->SetDTR(true);
  port->SetDTR(false);
  port->SetRTS(true);
  port->SetRTS(false);
  EXPECT_EQ(fRecorder.calls,
            (std::vector<std::string>{"EscapeCommFunction(SETDTR)", "EscapeCommFunction(CLRDTR)",
                                      "EscapeCommFunction(SETRTS)", "EscapeCommFunction(CLRRTS)"}));
}

TEST_F(ComPortWindows, ReadsKeepTheirPerCallTimeout) {
  auto port = Port();
  port->Open();
  fRecorder.calls.clear();
  unsigned char buffer[8];
  std::int32_t error = -1;
  EXPECT_EQ(port->Read(buffer, 500, error), 2);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(port->Read(buffer, 500, error), 2);
  EXPECT_EQ(port->CurrentComTimeout(), 500u);
  EXPECT_EQ(fRecorder.calls,
            (std::vector<std::string>{"GetCommTimeouts", "SetCommTimeouts(100,0,500,2,10000)",
                                      "ReadFile(8)", "ReadFile(8)"}));
  EXPECT_EQ(port->GetBytesPending(), 7);
  // A new speed changes the writes' time, not the reads'.
  fRecorder.calls.clear();
  port->SetLineParameters(1200, 8, sbOne, ptNone);
  EXPECT_EQ(fRecorder.calls,
            (std::vector<std::string>{"GetCommState", "SetCommState", "GetCommTimeouts",
                                      "SetCommTimeouts(100,0,500,9,10000)"}));
  EXPECT_EQ(fRecorder.line.BaudRate, 1200u);
  // A failed read answers -1 with the line's error flags, which it clears.
  fRecorder.readFails = true;
  fRecorder.calls.clear();
  EXPECT_EQ(port->Read(buffer, 500, error), -1);
  EXPECT_EQ(error, CE_FRAME);
  EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"ReadFile(8)", "ClearCommError"}));
}

TEST_F(ComPortWindows, WritesWaitForTheLineAndCloseKeepsWhatWasSent) {
  auto port = Port();
  port->Open();
  fRecorder.calls.clear();
  EXPECT_TRUE(port->WriteText("RECEIPT"));
  port->Close();
  // The bytes of the finished write are not dropped at the close, the input is.
  EXPECT_EQ(fRecorder.calls,
            (std::vector<std::string>{"WriteFile(RECEIPT)", "FlushFileBuffers", "ClearCommError",
                                      "PurgeComm(input)", "CloseHandle"}));

  // A write the port does not take within its time-out answers false; its rest is dropped.
  fRecorder.calls.clear();
  fRecorder.writeTakes = 3;
  port->Open();
  fRecorder.calls.clear();
  EXPECT_FALSE(port->WriteText("RECEIPT"));
  EXPECT_EQ(port->LastError(),
            "The port took 3 of 7 bytes within its write time-out (10000 ms more than the line "
            "needs).");
  port->Close();
  EXPECT_EQ(fRecorder.calls,
            (std::vector<std::string>{"WriteFile(RECEIPT)", "PurgeComm(all)", "CloseHandle"}));
  EXPECT_EQ(Error([&] { port->WriteText("X"); }), "Cannot write because COM port is not open.");
}

}  // namespace
}  // namespace zqrp::platform
