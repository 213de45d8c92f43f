#include "platform/DynamicLibrary.h"

#include <filesystem>
#include <utility>

#include "platform/Utf8Path.h"

namespace zqrp::platform {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& aOther) noexcept
    : fHandle(std::exchange(aOther.fHandle, nullptr)),
      fError(std::move(aOther.fError)),
      fLoadFailure(std::move(aOther.fLoadFailure)),
      fLoadFailureCode(aOther.fLoadFailureCode) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& aOther) noexcept {
  if (this != &aOther) {
    Unload();
    fHandle = std::exchange(aOther.fHandle, nullptr);
    fError = std::move(aOther.fError);
    fLoadFailure = std::move(aOther.fLoadFailure);
    fLoadFailureCode = aOther.fLoadFailureCode;
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  Unload();
}

std::string LibraryPathFor(const std::string& aName) {
  const std::filesystem::path name = Utf8Path(aName);
  return PathText(name.is_absolute() ? name : std::filesystem::current_path() / name);
}

}  // namespace zqrp::platform
