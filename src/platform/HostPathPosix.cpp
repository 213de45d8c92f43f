/*
 * Answers the host program's path and arguments from /proc/self, and the per-user state folder and
 * folder checks from the environment and the file system. The folder and base name are derived
 * from HostExecutablePath, so both are empty when the /proc link cannot be read. FolderWriteError
 * creates the folder first when asked, then asks the kernel whether it may be written.
 */
#include "platform/HostPath.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zqrp::platform {

std::string HostExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string HostExecutableFolder() {
  return std::filesystem::path(HostExecutablePath()).parent_path().string();
}

std::string HostExecutableBaseName() {
  return std::filesystem::path(HostExecutablePath()).stem().string();
}

std::string HostCommandLineArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return raw;
}

std::string UserStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute XDG_STATE_HOME counts; a relative or empty value falls through to HOME, so
  // HOME=/home/u gives /home/u/.local/state/zqrp.
  if (state != nullptr && *state == '/') return (std::filesystem::path(state) / "zqrp").string();
  const char* home = std::getenv("HOME");
  // With neither variable holding an absolute path there is no state folder, and the caller gets
  // an empty string.
  if (home == nullptr || *home != '/') return {};
  return (std::filesystem::path(home) / ".local" / "state" / "zqrp").string();
}

bool IsSystemFolder(const std::string& aFolder) {
  std::error_code error;
  // weakly_canonical resolves links and "..", so "/usr/local/../bin" compares as "/usr/bin". On
  // error it returns an empty path, which matches none of the system folders.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(aFolder, error);
  for (const char* system :
       {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
    if (folder == system) return true;
  }
  return false;
}

std::string FolderWriteError(const std::string& aFolder, bool aCreate) {
  std::error_code error;
  if (aCreate) std::filesystem::create_directories(aFolder, error);
  // The error is set only by create_directories; a folder that already exists is not an error.
  if (error) return error.message();
  // access() also answers for a read-only file system, whoever asks.
  if (::access(aFolder.c_str(), W_OK | X_OK) != 0) {
    // errno is read straight after access(), before any other call could change it.
    return std::system_category().message(errno);
  }
  return {};
}

std::string EnvironmentText(const char* aName) {
  const char* value = std::getenv(aName);
  // An unset variable and one set to nothing both give an empty string.
  return value ? value : "";
}

}  // namespace zqrp::platform
