#pragma once

// A program the tests start in a process of its own, wait for or kill: posix_spawn and waitpid
// on Linux, CreateProcessW and TerminateProcess on Windows.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <string>
#include <vector>

#include "PortableEnvironment.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace zqrp::test {

// How a child differs from the test process: settings added to (or replacing) its environment
// as "NAME=VALUE", its current folder and a file taking its standard output and error (all
// UTF-8; empty: the test's own).
struct ChildSettings {
  std::vector<std::string> environment;
  std::string folder;
  std::string output;
};

class ChildProcess {
 public:
  // aArgs: the program, then its arguments (none holding a double quote).
  explicit ChildProcess(const std::vector<std::string>& aArgs,
                        const ChildSettings& aSettings = {}) {
#ifdef _WIN32
    std::string line;
    for (const std::string& arg : aArgs) line += (line.empty() ? "\"" : " \"") + arg + "\"";
    std::wstring wide = PortableWide(line.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!aSettings.output.empty()) {
      SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
      output = CreateFileW(PortableWide(aSettings.output.c_str()).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (output == INVALID_HANDLE_VALUE) return;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = output;
      startup.hStdError = output;
    }
    std::wstring environment = EnvironmentBlock(aSettings.environment);
    const std::wstring folder = PortableWide(aSettings.folder.c_str());
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, wide.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(),
                       folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
      CloseHandle(info.hThread);
      fProcess = info.hProcess;
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
#else
    std::vector<std::string> args = aArgs;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = Environment(aSettings.environment);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!aSettings.folder.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, aSettings.folder.c_str());
    }
    if (!aSettings.output.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, aSettings.output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) fPid = -1;
    posix_spawn_file_actions_destroy(&actions);
#endif
  }
  ~ChildProcess() {
    if (Started() && !fWaited) {
      Kill();
      Wait();
    }
#ifdef _WIN32
    if (fProcess) CloseHandle(fProcess);
#endif
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const {
#ifdef _WIN32
    return fProcess != nullptr;
#else
    return fPid > 0;
#endif
  }

  // The exit status, or -1 when the process did not exit by itself (killed).
  int Wait() {
    fWaited = true;
#ifdef _WIN32
    DWORD code = 0;
    if (WaitForSingleObject(fProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(fProcess, &code)) {
      return -1;
    }
    return fKilled ? -1 : static_cast<int>(code);
#else
    int status = 0;
    while (waitpid(fPid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  }

  // Ends the process at once, as a crash or a power cut would: it cleans nothing up.
  bool Kill() {
#ifdef _WIN32
    fKilled = TerminateProcess(fProcess, 137) != 0;
    return fKilled;
#else
    return kill(fPid, SIGKILL) == 0;
#endif
  }

 private:
  // Whether the entry "NAME=..." sets one of the names of aAdded.
  static bool Replaced(const std::string& aEntry, const std::vector<std::string>& aAdded) {
    const std::string name = aEntry.substr(0, aEntry.find('=') + 1);
    for (const std::string& added : aAdded) {
#ifdef _WIN32
      if (name.size() > 1 && _strnicmp(added.c_str(), name.c_str(), name.size()) == 0) return true;
#else
      if (name.size() > 1 && added.compare(0, name.size(), name) == 0) return true;
#endif
    }
    return false;
  }

#ifdef _WIN32
  // The test's environment with aAdded, as CreateProcessW takes it: "NAME=VALUE" texts each
  // ended by a null, and one more null.
  static std::wstring EnvironmentBlock(const std::vector<std::string>& aAdded) {
    std::wstring block;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry && *entry; entry += wcslen(entry) + 1) {
      const int length = WideCharToMultiByte(CP_UTF8, 0, entry, -1, nullptr, 0, nullptr, nullptr);
      std::string utf8(static_cast<std::size_t>(length), '\0');
      WideCharToMultiByte(CP_UTF8, 0, entry, -1, utf8.data(), length, nullptr, nullptr);
      utf8.resize(utf8.size() - 1);
      if (Replaced(utf8, aAdded)) continue;
      block += entry;
      block += L'\0';
    }
    if (own) FreeEnvironmentStringsW(own);
    for (const std::string& added : aAdded) {
      block += PortableWide(added.c_str());
      block += L'\0';
    }
    block += L'\0';
    return block;
  }
#else
  static std::vector<std::string> Environment(const std::vector<std::string>& aAdded) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
      if (!Replaced(*entry, aAdded)) entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), aAdded.begin(), aAdded.end());
    return entries;
  }
#endif

#ifdef _WIN32
  HANDLE fProcess = nullptr;
  bool fKilled = false;
#else
  pid_t fPid = -1;
#endif
  bool fWaited = false;
};

}  // namespace zqrp::test
