#pragma once

#include <string>
#include <vector>

namespace zqrp::platform {

// A program's arguments as UTF-8, program name first: on Windows read again from the wide
// command line (main's arguments are in the ANSI code page), on Linux main's own.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace zqrp::platform
