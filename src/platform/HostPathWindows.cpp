// The host program and the user's folders through Windows.
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "platform/HostPath.h"
#include "platform/SystemError.h"
#include "platform/Utf8Path.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

std::string EnvironmentText(const char* aName) {
  // The environment is read in UTF-16 and converted to UTF-8, so non-ASCII values survive.
  const wchar_t* value = _wgetenv(WideText(aName).c_str());
  return value ? NarrowText(value, std::wcslen(value)) : std::string();
}

std::string HostExecutablePath() {
  // GetModuleFileNameW returns the full buffer size when it has to cut the path. A length equal to
  // the size therefore means the buffer is doubled and the call retried: a 300-character path gets
  // 260, then 520, then fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // Zero means the call failed, and the path is empty.
    if (length == 0) return {};
    if (length < path.size()) return NarrowText(path.data(), length);
    path.resize(path.size() * 2);
  }
}

std::string HostExecutableFolder() {
  return PathText(Utf8Path(HostExecutablePath()).parent_path());
}

std::string HostExecutableBaseName() {
  return PathText(Utf8Path(HostExecutablePath()).stem());
}

std::string HostCommandLineArguments() {
  const wchar_t* line = GetCommandLineW();
  return NarrowText(line, std::wcslen(line));
}

std::string UserStateFolder() {
  const std::string local = EnvironmentText("LOCALAPPDATA");
  // Without LOCALAPPDATA there is no state folder, as on Linux without HOME.
  return local.empty() ? std::string() : PathText(Utf8Path(local) / "zqrp");
}

bool IsSystemFolder(const std::string& aFolder) {
  const std::string windows = EnvironmentText("WINDIR");
  if (windows.empty()) return false;
  std::error_code error;
  const auto folder = std::filesystem::weakly_canonical(Utf8Path(aFolder), error);
  const auto root = std::filesystem::weakly_canonical(Utf8Path(windows), error);
  // The Windows folder and what is below it, whatever the case of the names.
  const auto lower = [](std::string aText) {
    // Only ASCII letters are folded, which is enough to compare the Windows folder's names without
    // regard to case.
    for (char& c : aText) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return aText;
  };
  const std::string path = lower(PathText(folder)), system = lower(PathText(root));
  // The trailing backslash in the prefix test keeps a sibling such as "c:\windowsold" from
  // counting as below "c:\windows". rfind(…, 0) == 0 is a starts-with test.
  return path == system || path.rfind(system + "\\", 0) == 0;
}

std::string FolderWriteError(const std::string& aFolder, bool aCreate) {
  std::error_code error;
  if (aCreate) std::filesystem::create_directories(Utf8Path(aFolder), error);
  if (error) return error.message();
  // Permissions are the folder's access list: a file made and removed tells.
  std::random_device device;
  // A random suffix keeps two probes in the same folder apart. CREATE_NEW fails rather than
  // opening a file that already has the name.
  const std::filesystem::path probe =
      Utf8Path(aFolder) / (".zqrp-probe-" + std::to_string(device()));
  const HANDLE file = CreateFileW(WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // The failed open's own error, such as access denied, becomes the reason text.
  if (file == INVALID_HANDLE_VALUE) return SystemErrorText(static_cast<int>(GetLastError()));
  CloseHandle(file);
  return {};
}

}  // namespace zqrp::platform
