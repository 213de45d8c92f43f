#include <windows.h>

#include "platform/Clock.h"

namespace zqrp::platform {

LocalTime CurrentLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

long UtcOffsetSeconds(const LocalTime& aTime) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(aTime.year);
  local.wMonth = static_cast<WORD>(aTime.month);
  local.wDay = static_cast<WORD>(aTime.day);
  local.wHour = static_cast<WORD>(aTime.hour);
  local.wMinute = static_cast<WORD>(aTime.minute);
  local.wSecond = static_cast<WORD>(aTime.second);
  SYSTEMTIME utc{};
  FILETIME localFile{};
  FILETIME utcFile{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SystemTimeToFileTime(&local, &localFile) || !SystemTimeToFileTime(&utc, &utcFile)) {
    return 0;
  }
  const auto ticks = [](const FILETIME& aTime) {
    return static_cast<long long>((static_cast<unsigned long long>(aTime.dwHighDateTime) << 32) |
                                  aTime.dwLowDateTime);
  };
  return static_cast<long>((ticks(localFile) - ticks(utcFile)) / 10000000);  // 100 ns ticks
}

}  // namespace zqrp::platform
