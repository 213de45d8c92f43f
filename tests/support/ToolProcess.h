#pragma once
// The zqrp command in a child process whose standard output the test reads line by line, ended
// with SIGTERM (POSIX: fork, a pipe, execv).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zqrp::test {

class ToolProcess {
 public:
  // aArguments: the program, then its arguments.
  explicit ToolProcess(std::vector<std::string> aArguments) {
    std::vector<char*> argv;
    for (std::string& argument : aArguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0) return;
    fChild = fork();
    if (fChild == 0) {
      dup2(output[1], STDOUT_FILENO);
      close(output[0]);
      close(output[1]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(output[1]);
    fOut = output[0];
  }
  ~ToolProcess() {
    if (fChild > 0) Stop();
    if (fOut >= 0) close(fOut);
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  pid_t Pid() const { return fChild; }
  // The next line the program prints, its line break included; empty when none comes within
  // 20 s.
  std::string Line() {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
      pollfd entry{fOut, POLLIN, 0};
      if (fOut < 0 || poll(&entry, 1, 20000) <= 0 || read(fOut, &c, 1) != 1) return "";
      line += c;
    }
    return line;
  }
  // Sends SIGTERM and answers the wait status; -1 when the program is no longer running.
  int Stop() {
    if (fChild <= 0) return -1;
    kill(fChild, SIGTERM);
    int status = 0;
    waitpid(fChild, &status, 0);
    fChild = -1;
    return status;
  }

 private:
  pid_t fChild = -1;
  int fOut = -1;
};

}  // namespace zqrp::test
