#include "platform/FileLock.h"

#include <utility>

namespace zqrp::platform {

bool FileLock::TryLock(const std::filesystem::path& aPath) {
  if (IsLocked()) {
    if (fPath == aPath) return true;
    Unlock();
  }
  fPath = aPath;
  fLastError.clear();
  return Open(aPath);
}

FileLock::~FileLock() {
  Unlock();
}

FileLock::FileLock(FileLock&& aOther) noexcept
    : fHandle(std::exchange(aOther.fHandle, kNoHandle)),
      fPath(std::move(aOther.fPath)),
      fLastError(std::move(aOther.fLastError)) {}

FileLock& FileLock::operator=(FileLock&& aOther) noexcept {
  if (this != &aOther) {
    Unlock();
    fHandle = std::exchange(aOther.fHandle, kNoHandle);
    fPath = std::move(aOther.fPath);
    fLastError = std::move(aOther.fLastError);
  }
  return *this;
}

}  // namespace zqrp::platform
