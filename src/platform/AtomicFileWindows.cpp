// Atomic files through Windows: a temporary file beside the target, flushed (FlushFileBuffers),
// then moved into place with MoveFileExW, which replaces the target in one step and, written
// through, is on the disk when it returns (so a folder needs no flush of its own).
#include <windows.h>

#include <algorithm>
#include <random>
#include <string_view>

#include "base/Exception.h"
#include "platform/AtomicFilePlacing.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

[[noreturn]] void Fail(const char* aWhat, const std::filesystem::path& aPath, DWORD aError) {
  throw Exception(std::string("Unable to ") + aWhat + " [" + aPath.string() +
                  "]: " + FileErrorText(static_cast<int>(aError), aPath));
}

// 64 random bits.
std::uint64_t RandomTag() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

// Moved over aPath, or under it only when the name is free, written through.
bool PlaceFile(const std::filesystem::path& aPath, std::string_view aContents, bool aReplace,
               FileDurability aDurability) {
  const std::wstring temporaryName =
      WidePath(TemporaryFileName(aPath, GetCurrentProcessId(), RandomTag()));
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
    if (!MoveFileExW(temporaryName.c_str(), WidePath(aPath).c_str(), flags)) {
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

void FlushFolder(const std::filesystem::path&) {
  // The moves are written through: nothing is left to flush.
}

std::string ReadWholeFile(const std::filesystem::path& aPath) {
  const HANDLE file =
      CreateFileW(WidePath(aPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
