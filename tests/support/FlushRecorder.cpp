// Preloaded into a till's process (LD_PRELOAD), it writes a line "fsync PATH" or "fdatasync PATH"
// to the file named by ZQRP_FLUSH_LOG for every flush the process asks of the system, then
// flushes as asked: the tests see which files and folders reached the disk, and when.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FlushFn = int (*)(int);

void Record(const char* aCall, int aFd) {
  const char* log = std::getenv("ZQRP_FLUSH_LOG");
  if (log == nullptr) return;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", aFd);
  char line[4200];
  const std::size_t start = std::strlen(aCall) + 1;
  std::snprintf(line, sizeof line, "%s ", aCall);
  const ssize_t length = ::readlink(link, line + start, sizeof line - start - 1);
  if (length < 0) return;
  line[start + static_cast<std::size_t>(length)] = '\n';
  const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) return;
  // One write a line, so that the lines of threads do not mix.
  if (::write(out, line, start + static_cast<std::size_t>(length) + 1) < 0) {
  }
  ::close(out);
}

FlushFn Next(const char* aName) {
  return reinterpret_cast<FlushFn>(::dlsym(RTLD_NEXT, aName));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int fsync(int aFd) {
  Record("fsync", aFd);
  static const FlushFn next = Next("fsync");
  return next(aFd);
}

__attribute__((visibility("default"))) int fdatasync(int aFd) {
  Record("fdatasync", aFd);
  static const FlushFn next = Next("fdatasync");
  return next(aFd);
}

}  // extern "C"
