// Atomic files through Windows: a temporary file beside the target, flushed (FlushFileBuffers),
// then moved into place with MoveFileExW, which replaces the target in one step and, written
// through, is on the disk when it returns (so a folder needs no flush of its own).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string_view>

#include "base/Exception.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

namespace {

std::wstring Wide(const std::filesystem::path& aPath) {
  const std::u16string text = Utf8ToUtf16(aPath.string());
  return std::wstring(text.begin(), text.end());
}

[[noreturn]] void Fail(const char* aWhat, const std::filesystem::path& aPath, DWORD aError) {
  // A folder where the file should be reads as on Linux.
  const DWORD attributes = GetFileAttributesW(Wide(aPath).c_str());
  if (aError == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    aError = ERROR_DIRECTORY;
  }
  throw Exception(std::string("Unable to ") + aWhat + " [" + aPath.string() +
                  "]: " + SystemErrorText(static_cast<int>(aError)));
}

// 64 random bits.
std::uint64_t RandomTag() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// See the POSIX writer: the same steps and the same temporary names.
bool PlaceFile(const std::filesystem::path& aPath, std::string_view aContents, bool aReplace,
               FileDurability aDurability) {
  static std::atomic<unsigned> sequence{0};
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(RandomTag()));
  std::filesystem::path temporary = aPath;
  temporary += "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++sequence) +
               "." + tag + ".tmp";
  const std::wstring temporaryName = Wide(temporary);
  const HANDLE file = CreateFileW(temporaryName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("write", aPath, GetLastError());
  DWORD error = 0;
  for (std::string_view rest = aContents; error == 0 && !rest.empty();) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 30));
    if (!WriteFile(file, rest.data(), chunk, &written, nullptr)) {
      error = GetLastError();
    } else {
      rest.remove_prefix(written);
    }
  }
  if (error == 0 && aDurability != FileDurability::kNone && !FlushFileBuffers(file)) {
    error = GetLastError();
  }
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  bool placed = true;
  if (error == 0) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (aReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporaryName.c_str(), Wide(aPath).c_str(), flags)) {
      error = GetLastError();
      // Without replacing, a name that is taken is an answer, not a failure.
      if (!aReplace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        placed = false;
        error = 0;
      }
    }
  }
  if (error != 0 || !placed) DeleteFileW(temporaryName.c_str());
  if (error != 0) Fail("write", aPath, error);
  return placed;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& aPath, std::string_view aContents) {
  PlaceFile(aPath, aContents, true, FileDurability::kContentsAndName);
}

bool WriteNewFileAtomically(const std::filesystem::path& aPath, std::string_view aContents,
                            FileDurability aDurability) {
  return PlaceFile(aPath, aContents, false, aDurability);
}

void FlushFolder(const std::filesystem::path&) {
  // The moves are written through: nothing is left to flush.
}

std::string ReadWholeFile(const std::filesystem::path& aPath) {
  const HANDLE file =
      CreateFileW(Wide(aPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("read", aPath, GetLastError());
  std::string contents;
  char buffer[16384];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      Fail("read", aPath, error);
    }
    if (count == 0) break;
    contents.append(buffer, count);
  }
  CloseHandle(file);
  return contents;
}

}  // namespace zqrp::platform
