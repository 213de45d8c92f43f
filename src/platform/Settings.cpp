#include "platform/Settings.h"

#include <cstdlib>
#include <filesystem>

#include "platform/HostPath.h"

namespace zqrp::platform {

namespace {

std::string Environment(const char* aName) {
  const char* value = std::getenv(aName);
  return value ? value : "";
}

}  // namespace

Settings Settings::FromEnvironment() {
  Settings s;
  s.home = Environment("ZQRP_HOME");
  if (s.home.empty()) s.home = HostExecutableFolder();
  const std::string codePage = Environment("ZQRP_ANSI_CODEPAGE");
  if (!codePage.empty()) {
    char* end = nullptr;
    const long value = std::strtol(codePage.c_str(), &end, 10);
    if (end && *end == '\0' && value > 0 && value < 100000)
      s.ansiCodePage = static_cast<int>(value);
  }
  s.mailQueue = Environment("ZQRP_MAILQUEUE");
  if (s.mailQueue.empty())
    s.mailQueue = (std::filesystem::path(s.home) / "VeltoMailQueue").string();
  s.caFile = Environment("ZQRP_CA_FILE");
  s.regional = RegionalSettings::FromEnvironment();
  return s;
}

const Settings& Settings::Current() {
  static const Settings settings = FromEnvironment();
  return settings;
}

}  // namespace zqrp::platform
