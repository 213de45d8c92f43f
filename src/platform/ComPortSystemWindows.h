#pragma once

// The Windows calls a serial port makes, gathered so that the tests of the Windows build can put
// a recording stand-in under a port (Wine lets a port be opened twice and cannot raise DTR on a
// pseudo-terminal, so those paths are tested below the calls).
#include <windows.h>

namespace zqrp::platform {

struct ComPortSystem {
  HANDLE(WINAPI* createFile)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* closeHandle)(HANDLE);
  BOOL(WINAPI* getCommState)(HANDLE, LPDCB);
  BOOL(WINAPI* setCommState)(HANDLE, LPDCB);
  BOOL(WINAPI* getCommTimeouts)(HANDLE, LPCOMMTIMEOUTS);
  BOOL(WINAPI* setCommTimeouts)(HANDLE, LPCOMMTIMEOUTS);
  BOOL(WINAPI* purgeComm)(HANDLE, DWORD);
  BOOL(WINAPI* escapeCommFunction)(HANDLE, DWORD);
  BOOL(WINAPI* clearCommError)(HANDLE, LPDWORD, LPCOMSTAT);
  BOOL(WINAPI* readFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* flushFileBuffers)(HANDLE);
  DWORD(WINAPI* getLastError)();
};

// The system's own calls.
const ComPortSystem& WindowsComPortSystem();

}  // namespace zqrp::platform
