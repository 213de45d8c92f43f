#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zqrp::platform {

// A lock that one holder at a time takes among all processes of the machine, as a named mutex:
// on Windows the mutex "Global\<name>" (or "Local\<name>" when the process may not create
// global objects), on Linux an exclusive lock on the file "<name>.lock" in aFolder, which also
// excludes processes on other computers that share the folder. The holder keeps it until Unlock
// or its end (a dead holder's lock is free again). Windows ties the lock to the thread that took
// it: take and give it up on one thread.
class NamedLock {
 public:
  NamedLock(std::filesystem::path aFolder, std::string aName);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Takes the lock without waiting; false when another holder has it. Raises Exception when the
  // system cannot provide it.
  bool TryLock();
  void Unlock() noexcept;
  bool IsLocked() const { return fHeld; }
  // A line for the log about how the lock is held, when that is not the usual way (empty else).
  const std::string& Note() const { return fNote; }

 private:
  struct System;  // the system's object: the lock file or the mutex
  std::unique_ptr<System> fSystem;
  std::filesystem::path fFolder;
  std::string fName;
  std::string fNote;
  bool fHeld = false;
};

}  // namespace zqrp::platform
