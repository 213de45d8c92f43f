#pragma once

// A program the tests start in a process of its own, wait for or kill: posix_spawn and waitpid
// on Linux, CreateProcessW and TerminateProcess on Windows.
#ifdef _WIN32
#include <windows.h>
#else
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

class ChildProcess {
 public:
  // aArgs: the program, then its arguments (none holding a double quote).
  explicit ChildProcess(const std::vector<std::string>& aArgs) {
#ifdef _WIN32
    std::string line;
    for (const std::string& arg : aArgs) line += (line.empty() ? "\"" : " \"") + arg + "\"";
    std::wstring wide = PortableWide(line.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
      CloseHandle(info.hThread);
      fProcess = info.hProcess;
    }
#else
    std::vector<std::string> args = aArgs;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&fPid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) fPid = -1;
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
#ifdef _WIN32
  HANDLE fProcess = nullptr;
  bool fKilled = false;
#else
  pid_t fPid = -1;
#endif
  bool fWaited = false;
};

}  // namespace zqrp::test
