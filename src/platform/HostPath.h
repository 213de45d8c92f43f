#pragma once

#include <string>

namespace zqrp::platform {

// Full path of the running executable (the POS application that loaded the library).
std::string HostExecutablePath();
// Its folder.
std::string HostExecutableFolder();
// Its file name without extension.
std::string HostExecutableBaseName();
// The command-line arguments of the host process, program name excluded.
std::string HostCommandLineArguments();

}  // namespace zqrp::platform
