/*
 * Reads the running executable's path through the /proc/self/exe link and returns
 * /proc/self/cmdline as read, with its NUL separators. The folder and base name are taken from
 * that path, so both come back empty when the link cannot be read.
 */
#include "platform/HostPath.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zqrp::platform {

std::string HostExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A failed read of the link gives an empty string rather than an exception.
  return ec ? std::string() : path.string();
}

std::string HostExecutableFolder() {
  return std::filesystem::path(HostExecutablePath()).parent_path().string();
}

std::string HostExecutableBaseName() {
  // stem() drops only the last extension, so "/opt/pos/app.bin" gives "app".
  return std::filesystem::path(HostExecutablePath()).stem().string();
}

std::string HostCommandLineArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return raw;
}

}  // namespace zqrp::platform
