#pragma once

// setenv and unsetenv for the test programs on Windows, where the C library names them
// differently; on Linux the system's.
#include <cstdlib>

#ifdef _WIN32
inline int setenv(const char* aName, const char* aValue, int aOverwrite) {
  if (!aOverwrite && std::getenv(aName)) return 0;
  return _putenv_s(aName, aValue);
}
inline int unsetenv(const char* aName) {
  return _putenv_s(aName, "");
}
#endif
