// Atomic files through POSIX: a temporary file flushed (fdatasync), renamed or linked into place,
// and its folder flushed (fsync).
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/Exception.h"
#include "platform/AtomicFilePlacing.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

namespace {

[[noreturn]] void Fail(const char* aWhat, const std::filesystem::path& aPath, int aError) {
  throw Exception(std::string("Unable to ") + aWhat + " [" + aPath.string() +
                  "]: " + SystemErrorText(aError));
}

int WriteAll(int aFd, std::string_view aContents) {
  while (!aContents.empty()) {
    const ssize_t written = ::write(aFd, aContents.data(), aContents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    aContents.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// 64 random bits; the clock's when the system has none to give.
std::uint64_t RandomTag() {
  std::uint64_t tag = 0;
  if (::getrandom(&tag, sizeof tag, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof tag)) {
    tag = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return tag;
}

int SyncFolder(const std::filesystem::path& aFolder) {
  FileDescriptor folder(::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errno;
  return ::fsync(folder.get()) == 0 ? 0 : errno;
}

}  // namespace

// Renamed over aPath, or linked under it (link fails when the name is taken), then the folder
// flushed.
bool PlaceFile(const std::filesystem::path& aPath, std::string_view aContents, bool aReplace,
               FileDurability aDurability) {
  std::filesystem::path folder = aPath.parent_path();
  if (folder.empty()) folder = ".";
  const std::filesystem::path temporary =
      TemporaryFileName(aPath, static_cast<unsigned long>(::getpid()), RandomTag());

  FileDescriptor file(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) Fail("write", aPath, errno);
  int error = WriteAll(file.get(), aContents);
  if (error == 0 && aDurability != FileDurability::kNone && ::fdatasync(file.get()) != 0) {
    error = errno;
  }
  if (const int closeError = file.Close(); error == 0) error = closeError;
  bool placed = true;
  if (error == 0) {
    if (aReplace) {
      if (::rename(temporary.c_str(), aPath.c_str()) != 0) error = errno;
    } else {
      // link fails when the name is taken, where rename would replace the file.
      if (::link(temporary.c_str(), aPath.c_str()) != 0) {
        if (errno == EEXIST) {
          placed = false;
        } else {
          error = errno;
        }
      }
      ::unlink(temporary.c_str());
    }
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail("write", aPath, error);
  }
  // The new name is durable once the folder is.
  if (const int folderError =
          aDurability == FileDurability::kContentsAndName ? SyncFolder(folder) : 0;
      folderError != 0) {
    Fail("write", aPath, folderError);
  }
  return placed;
}

void FlushFolder(const std::filesystem::path& aFolder) {
  if (const int error = SyncFolder(aFolder); error != 0) Fail("write", aFolder, error);
}

std::string ReadWholeFile(const std::filesystem::path& aPath) {
  FileDescriptor file(::open(aPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) Fail("read", aPath, errno);
  std::string contents;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail("read", aPath, errno);
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
}

}  // namespace zqrp::platform
