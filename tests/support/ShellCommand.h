#pragma once

// Runs a shell command for tests that start programs of their own (a till in its own process).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zqrp::test {

// aText as one shell word, between single quotes.
inline std::string Quoted(const std::string& aText) {
  std::string quoted = "'";
  for (const char c : aText) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

struct CommandResult {
  int status = -1;  // the exit status, -1 when the command did not exit normally
  std::string output;
};

// Runs aCommand with /bin/sh and collects what it writes to its standard output.
inline CommandResult RunCommand(const std::string& aCommand) {
  CommandResult result;
  FILE* pipe = popen(aCommand.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zqrp::test
