// Lock files opened without sharing: no other open of the file succeeds, in this process, in
// another, or on another computer of a network share, until the handle is closed.
#include <windows.h>

#include "base/Exception.h"
#include "platform/FileLock.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

bool FileLock::Open(const std::filesystem::path& aPath) {
  // Not inherited by children: a child started by the host must not keep the lock.
  const HANDLE file = CreateFileW(WidePath(aPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    fLastError = FileErrorText(static_cast<int>(error), aPath);
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return false;
    throw Exception("Unable to open lock file [" + aPath.string() + "]: " + fLastError);
  }
  fHandle = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void FileLock::Unlock() noexcept {
  if (fHandle != kNoHandle) {
    CloseHandle(reinterpret_cast<HANDLE>(fHandle));
    fHandle = kNoHandle;
  }
}

}  // namespace zqrp::platform
