// Lock files through open-file-description locks (fcntl F_OFD_SETLK).
#include "platform/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Exception.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

bool FileLock::Open(const std::filesystem::path& aPath) {
  // Close-on-exec: a child started by the host must not inherit (and so share) the lock.
  const int fd = ::open(aPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    throw Exception("Unable to open lock file [" + aPath.string() + "]: " + SystemErrorText(error));
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  int result = 0;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    fLastError = SystemErrorText(error);
    if (error == EAGAIN || error == EACCES) return false;
    throw Exception("Unable to lock [" + aPath.string() + "]: " + fLastError);
  }
  fHandle = fd;
  return true;
}

void FileLock::Unlock() noexcept {
  if (fHandle != kNoHandle) {
    // Closing the last descriptor of the open file description releases its lock.
    ::close(static_cast<int>(fHandle));
    fHandle = kNoHandle;
  }
}

}  // namespace zqrp::platform
