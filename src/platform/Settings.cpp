#include "platform/Settings.h"

#include <cstdlib>
#include <filesystem>

#include "platform/CodePageCharacters.h"
#include "platform/HostPath.h"
#include "platform/Utf8Path.h"

namespace zqrp::platform {

Settings Settings::FromEnvironment() {
  Settings s;
  s.home = EnvironmentText("ZQRP_HOME");
  if (s.home.empty()) {
    // Beside the program, as a POS application expects; but never in a system folder, nor in
    // one that cannot be written (an installed command): then in the user's state folder.
    s.home = HostExecutableFolder();
    const std::string reason =
        IsSystemFolder(s.home) ? "a system folder" : FolderWriteError(s.home, false);
    const std::string state = UserStateFolder();
    if (!reason.empty() && !state.empty()) {
      s.homeNote = "ZQRP_HOME is not set and the program's folder [" + s.home +
                   "] is not usable (" + reason + "): files are kept in [" + state + "]";
      s.home = state;
    }
  }
  s.ansiCodePage = SystemAnsiCodePage();
  const std::string codePage = EnvironmentText("ZQRP_ANSI_CODEPAGE");
  if (!codePage.empty()) {
    char* end = nullptr;
    const long value = std::strtol(codePage.c_str(), &end, 10);
    if (end && *end == '\0' && value > 0 && value < 100000)
      s.ansiCodePage = static_cast<int>(value);
  }
  s.mailQueue = EnvironmentText("ZQRP_MAILQUEUE");
  if (s.mailQueue.empty())
    s.mailQueue = platform::PathText(platform::Utf8Path(s.home) / "VeltoMailQueue");
  s.caFile = EnvironmentText("ZQRP_CA_FILE");
  s.regional = RegionalSettings::FromEnvironment();
  return s;
}

const Settings& Settings::Current() {
  static const Settings settings = FromEnvironment();
  return settings;
}

}  // namespace zqrp::platform
