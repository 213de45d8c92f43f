#pragma once

#include <string>

namespace zqrp::platform {

// A plug-in library loaded by name; unloaded when the object dies. A name ending in ".dll" is
// tried as given, then with ".so" in its place.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& aOther) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& aOther) noexcept;
  ~DynamicLibrary();

  // False when it cannot be loaded; Error() then tells why.
  bool Load(const std::string& aName);
  void Unload();
  // Forgets the library without unloading it: it stays loaded for the life of the process.
  void Detach() { fHandle = nullptr; }
  bool IsLoaded() const { return fHandle != nullptr; }
  // The address of an exported symbol, or null (Error() tells why).
  void* Symbol(const std::string& aName);
  const std::string& Error() const { return fError; }
  // Why the last Load failed, as the system says it, and the Windows loader's code for it (126:
  // no such file, 193: not a library of this system; on Linux the same two codes).
  const std::string& LoadFailure() const { return fLoadFailure; }
  int LoadFailureCode() const { return fLoadFailureCode; }

 private:
  void* fHandle = nullptr;
  std::string fError;
  std::string fLoadFailure;
  int fLoadFailureCode = 0;
};

// The file a plug-in name stands for: an absolute name as given, a relative one in the current
// folder (where the host's plug-ins are looked for).
std::string LibraryPathFor(const std::string& aName);

}  // namespace zqrp::platform
