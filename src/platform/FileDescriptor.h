#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zqrp::platform {

// Owns a file descriptor: closed when the object goes out of scope, unless released first.
class FileDescriptor {
 public:
  explicit FileDescriptor(int aFd) : fFd(aFd) {}
  ~FileDescriptor() {
    if (fFd >= 0) ::close(fFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fFd; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fFd, -1); }
  // Closes now; the error of close, 0 when none.
  int Close() {
    const int result = ::close(std::exchange(fFd, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fFd;
};

}  // namespace zqrp::platform
