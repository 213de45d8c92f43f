#include <windows.h>

#include "base/Exception.h"
#include "platform/NamedLock.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

struct NamedLock::System {
  HANDLE fMutex = nullptr;
  ~System() {
    if (fMutex) CloseHandle(fMutex);
  }
};

NamedLock::NamedLock(std::filesystem::path aFolder, std::string aName)
    : fSystem(std::make_unique<System>()), fFolder(std::move(aFolder)), fName(std::move(aName)) {}

NamedLock::~NamedLock() {
  Unlock();
}

bool NamedLock::TryLock() {
  if (fHeld) return true;
  if (!fSystem->fMutex) {
    // A global object reaches the processes of every session (a service and the till's user);
    // a process without the right to create one falls back to its own session.
    fSystem->fMutex = CreateMutexW(nullptr, FALSE, WideText("Global\\" + fName).c_str());
    if (!fSystem->fMutex && GetLastError() == ERROR_ACCESS_DENIED) {
      fSystem->fMutex = CreateMutexW(nullptr, FALSE, WideText("Local\\" + fName).c_str());
      if (fSystem->fMutex) {
        fNote = "The mutex Global\\" + fName + " may not be created (" +
                SystemErrorText(ERROR_ACCESS_DENIED) + "): Local\\" + fName +
                " excludes the senders of this session only";
      }
    }
    if (!fSystem->fMutex) {
      throw Exception("Cannot create the mutex " + fName + ": " +
                      SystemErrorText(static_cast<int>(GetLastError())));
    }
  }
  const DWORD outcome = WaitForSingleObject(fSystem->fMutex, 0);
  // An abandoned mutex (its holder died) is this thread's now.
  fHeld = outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED;
  if (outcome == WAIT_FAILED) {
    throw Exception("Cannot take the mutex " + fName + ": " +
                    SystemErrorText(static_cast<int>(GetLastError())));
  }
  return fHeld;
}

void NamedLock::Unlock() noexcept {
  if (fHeld) ReleaseMutex(fSystem->fMutex);
  fHeld = false;
}

}  // namespace zqrp::platform
