/*
 * Rebuilds the program's arguments as UTF-8 by splitting the wide command line with
 * CommandLineToArgvW, and falls back to main's narrow arguments when that split fails.
 */
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cwchar>

#include "platform/ProgramArguments.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(NarrowText(wide[i], std::wcslen(wide[i])));
  LocalFree(wide);
  return arguments;
}

}  // namespace zqrp::platform
