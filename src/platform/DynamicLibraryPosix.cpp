// Plug-in libraries through the dynamic loader (dlopen).
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace zqrp::platform {

namespace {

std::string LastDlError() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

bool EndsWithDll(const std::string& aName) {
  if (aName.size() < 4) return false;
  std::string tail = aName.substr(aName.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".dll";
}

}  // namespace

bool DynamicLibrary::Load(const std::string& aName) {
  Unload();
  fHandle = dlopen(aName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) {
    fError = LastDlError();
    if (EndsWithDll(aName)) {
      const std::string soName = aName.substr(0, aName.size() - 4) + ".so";
      fHandle = dlopen(soName.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!fHandle) fError = LastDlError();
    }
  }
  if (fHandle) {
    fError.clear();
    fLoadFailure.clear();
    fLoadFailureCode = 0;
    return true;
  }
  fLoadFailure = fError;
  constexpr int kModuleNotFound = 126;
  constexpr int kBadFormat = 193;
  fLoadFailureCode =
      fError.find("No such file or directory") != std::string::npos ? kModuleNotFound : kBadFormat;
  return false;
}

void DynamicLibrary::Unload() {
  if (fHandle) dlclose(fHandle);
  fHandle = nullptr;
}

void* DynamicLibrary::Symbol(const std::string& aName) {
  if (!fHandle) {
    fError = "library not loaded";
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(fHandle, aName.c_str());
  if (!symbol) fError = LastDlError();
  return symbol;
}

}  // namespace zqrp::platform
