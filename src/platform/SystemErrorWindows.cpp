#include <windows.h>

#include <string>

#include "platform/CodePage.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

std::string SystemErrorText(int aCode) {
  switch (static_cast<DWORD>(aCode)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Resource temporarily unavailable";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_DIRECTORY:
      return "Is a directory";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(aCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string wide(text, text + length);
  LocalFree(text);
  // Without the full stop and line end the system adds.
  while (!wide.empty() && (wide.back() == u'\r' || wide.back() == u'\n' || wide.back() == u'.')) {
    wide.pop_back();
  }
  std::string message;
  Utf16ToUtf8(wide, message);
  return message.empty() ? "System error " + std::to_string(aCode) : message;
}

}  // namespace zqrp::platform
