#pragma once

// setenv and unsetenv for the test programs on Windows, where the C library has neither; values
// are UTF-8, kept by Windows in UTF-16. On Linux the system's.
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <string>

inline std::wstring PortableWide(const char* aUtf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, aUtf8, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, aUtf8, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}
inline int setenv(const char* aName, const char* aValue, int aOverwrite) {
  const std::wstring name = PortableWide(aName);
  if (!aOverwrite && _wgetenv(name.c_str())) return 0;
  return _wputenv_s(name.c_str(), PortableWide(aValue).c_str());
}
inline int unsetenv(const char* aName) {
  return _wputenv_s(PortableWide(aName).c_str(), L"");
}
#endif
