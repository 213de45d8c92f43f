// Plug-in libraries through the Windows loader (LoadLibraryW). Failures tell the system's error
// code, as the messages of the plug-ins' callers show it ("126": not found, "193": not a
// library of this architecture, "127": no such entry point).
#include <windows.h>

#include <string>

#include "platform/DynamicLibrary.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

std::string LastErrorCode() {
  return std::to_string(GetLastError());
}

}  // namespace

bool DynamicLibrary::Load(const std::string& aName) {
  Unload();
  // A library given with its folder is looked for there, and its own libraries beside it.
  const bool withFolder = aName.find_first_of("/\\") != std::string::npos;
  fHandle = LoadLibraryExW(WideText(aName).c_str(), nullptr,
                           withFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  if (fHandle == nullptr) {
    fLoadFailureCode = static_cast<int>(GetLastError());
    fError = std::to_string(fLoadFailureCode);
    fLoadFailure = SystemErrorText(fLoadFailureCode);
    return false;
  }
  fError.clear();
  fLoadFailure.clear();
  fLoadFailureCode = 0;
  return true;
}

void DynamicLibrary::Unload() {
  if (fHandle != nullptr) FreeLibrary(static_cast<HMODULE>(fHandle));
  fHandle = nullptr;
}

void* DynamicLibrary::Symbol(const std::string& aName) {
  if (fHandle == nullptr) {
    fError = "library not loaded";
    return nullptr;
  }
  FARPROC symbol = GetProcAddress(static_cast<HMODULE>(fHandle), aName.c_str());
  if (symbol == nullptr) fError = LastErrorCode();
  return reinterpret_cast<void*>(symbol);
}

}  // namespace zqrp::platform
