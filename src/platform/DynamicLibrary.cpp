#include "platform/DynamicLibrary.h"

#include <utility>

namespace zqrp::platform {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& aOther) noexcept
    : fHandle(std::exchange(aOther.fHandle, nullptr)), fError(std::move(aOther.fError)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& aOther) noexcept {
  if (this != &aOther) {
    Unload();
    fHandle = std::exchange(aOther.fHandle, nullptr);
    fError = std::move(aOther.fError);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  Unload();
}

}  // namespace zqrp::platform
