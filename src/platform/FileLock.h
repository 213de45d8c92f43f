#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zqrp::platform {

// An exclusive lock on a whole lock file, owned by this object: an open-file-description lock
// (Linux) or the file opened without sharing (Windows, also between computers on a share), so it
// excludes other processes and every other FileLock of this process alike. The lock goes
// with the object (Unlock, destruction) and, when a process dies, with the process. The lock
// file itself stays on disk.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& aOther) noexcept;
  FileLock& operator=(FileLock&& aOther) noexcept;

  // Opens the lock file (created or truncated) and takes the lock without waiting. Answers false
  // when another holder has it (LastError tells the system's reason); raises Exception with the
  // system message when the file cannot be opened or locked for another reason. A lock this
  // object already holds on aPath is kept; one on another file is released first.
  bool TryLock(const std::filesystem::path& aPath);
  void Unlock() noexcept;

  bool IsLocked() const { return fHandle != kNoHandle; }
  const std::filesystem::path& Path() const { return fPath; }
  const std::string& LastError() const { return fLastError; }

 private:
  // The system's part of TryLock: opens aPath and takes the lock into fHandle; false, with
  // fLastError, when another holder has it; raises otherwise.
  bool Open(const std::filesystem::path& aPath);

  // The open lock file: a descriptor, or a handle on Windows.
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t fHandle = kNoHandle;
  std::filesystem::path fPath;
  std::string fLastError;
};

}  // namespace zqrp::platform
