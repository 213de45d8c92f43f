/*
 * Turns Windows and Winsock error codes into message texts. Common file and socket codes get fixed
 * texts worded like their POSIX counterparts. Any other code takes the system's own message,
 * trimmed of its trailing full stop and line breaks, or a numbered fallback when the system has
 * none. FileErrorText also looks at the path, so that a refusal on a directory reads as such.
 */
#include <winsock2.h>
// winsock2.h before windows.h
#include <windows.h>

#include <string>

#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

std::string SystemErrorText(int aCode) {
  // One switch covers both the file and the socket codes, each compared as a DWORD.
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
    // Sockets: the texts of the same failures on Linux.
    case WSAECONNREFUSED:
      return "Connection refused";
    case WSAETIMEDOUT:
      return "Connection timed out";
    case WSAECONNRESET:
      return "Connection reset by peer";
    case WSAECONNABORTED:
      return "Software caused connection abort";
    case WSAEHOSTUNREACH:
      return "No route to host";
    case WSAENETUNREACH:
      return "Network is unreachable";
    case WSAENETDOWN:
      return "Network is down";
    case WSAEHOSTDOWN:
      return "Host is down";
    case WSAENETRESET:
      return "Network dropped connection on reset";
    case WSAEADDRNOTAVAIL:
      return "Cannot assign requested address";
    case WSAEADDRINUSE:
      return "Address already in use";
    case WSAEAFNOSUPPORT:
      return "Address family not supported by protocol";
    case WSAENOTCONN:
      return "Transport endpoint is not connected";
    case WSAESHUTDOWN:
      return "Cannot send after transport endpoint shutdown";
    case WSAENOBUFS:
      return "No buffer space available";
    case WSAEMFILE:
      return "Too many open files";
    case WSAEACCES:
      return "Permission denied";
    case WSAEWOULDBLOCK:
      return "Resource temporarily unavailable";
    case WSAEINPROGRESS:
      return "Operation now in progress";
    case WSAEINVAL:
      return "Invalid argument";
    default:
      break;
  }
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the buffer argument, which is why the pointer to text is passed cast as wchar_t*.
  // LocalFree below releases it, and language 0 lets the system pick one.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(aCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = NarrowText(text, length);
  LocalFree(text);
  // Without the full stop and line end the system adds.
  while (!message.empty() &&
         (message.back() == '\r' || message.back() == '\n' || message.back() == '.')) {
    message.pop_back();
  }
  // When nothing is left, e.g. for code 12345 with no system text, the answer is "System error
  // 12345".
  return message.empty() ? "System error " + std::to_string(aCode) : message;
}

std::string FileErrorText(int aCode, const std::filesystem::path& aPath) {
  // A refused access on a path that is an existing directory is reported with ERROR_DIRECTORY's
  // text, "Is a directory"; paths that cannot be queried and all other codes keep their own text.
  if (static_cast<DWORD>(aCode) == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(WidePath(aPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return SystemErrorText(ERROR_DIRECTORY);
    }
  }
  return SystemErrorText(aCode);
}

}  // namespace zqrp::platform
