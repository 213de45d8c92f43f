#pragma once

#include <string>

namespace zqrp::platform {

// Full path of the running executable (the POS application that loaded the library).
std::string HostExecutablePath();
// Its folder.
std::string HostExecutableFolder();
// Its file name without extension.
std::string HostExecutableBaseName();
// The value of a variable of the host process's environment as UTF-8 (Windows keeps it in
// UTF-16; Linux passes its bytes through); empty when it is not set.
std::string EnvironmentText(const char* aName);
// The command-line arguments of the host process, program name excluded.
std::string HostCommandLineArguments();

// The per-user folder of the driver's state: $XDG_STATE_HOME/zqrp, else ~/.local/state/zqrp;
// empty when neither variable is set.
std::string UserStateFolder();
// Whether a folder is one of the system's program folders (/usr/bin, /bin, /usr/local/bin and
// their sbin), where nothing but programs belongs.
bool IsSystemFolder(const std::string& aFolder);
// Why files cannot be written in aFolder (created first, with its parents, when aCreate), or
// empty when they can.
std::string FolderWriteError(const std::string& aFolder, bool aCreate);

}  // namespace zqrp::platform
