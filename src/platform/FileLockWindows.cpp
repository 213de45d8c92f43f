// Lock files opened without sharing: no other open of the file succeeds, in this process, in
// another, or on another computer of a network share, until the handle is closed.
#include <windows.h>

#include "base/Exception.h"
#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

namespace {

std::wstring Wide(const std::filesystem::path& aPath) {
  const std::u16string text = Utf8ToUtf16(aPath.string());
  return std::wstring(text.begin(), text.end());
}

}  // namespace

bool FileLock::TryLock(const std::filesystem::path& aPath) {
  if (IsLocked()) {
    if (fPath == aPath) return true;
    Unlock();
  }
  fPath = aPath;
  fLastError.clear();
  // Not inherited by children: a child started by the host must not keep the lock.
  const HANDLE file = CreateFileW(Wide(aPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    fLastError = SystemErrorText(static_cast<int>(error));
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return false;
    // A folder in place of the file reads as on Linux.
    const DWORD attributes = GetFileAttributesW(Wide(aPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      fLastError = SystemErrorText(ERROR_DIRECTORY);
    }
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
