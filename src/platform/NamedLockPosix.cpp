/*
 * Gives NamedLock its Linux form: the System part wraps a FileLock, TryLock takes it on the file
 * fName plus ".lock" in fFolder and records the outcome in fHeld, and Unlock releases it and
 * clears fHeld.
 */
#include "platform/FileLock.h"
#include "platform/NamedLock.h"

namespace zqrp::platform {

struct NamedLock::System {
  FileLock fLock;
};

NamedLock::NamedLock(std::filesystem::path aFolder, std::string aName)
    : fSystem(std::make_unique<System>()), fFolder(std::move(aFolder)), fName(std::move(aName)) {}

NamedLock::~NamedLock() = default;

bool NamedLock::TryLock() {
  fHeld = fSystem->fLock.TryLock(fFolder / (fName + ".lock"));
  return fHeld;
}

void NamedLock::Unlock() noexcept {
  fSystem->fLock.Unlock();
  fHeld = false;
}

}  // namespace zqrp::platform
