#include "platform/Clock.h"

#include <ctime>

namespace zqrp::platform {

LocalTime CurrentLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec < 60 ? local.tm_sec : 59,
          static_cast<int>(now.tv_nsec / 1000000)};
}

long UtcOffsetSeconds(const LocalTime& aTime) {
  tm local{};
  local.tm_year = aTime.year - 1900;
  local.tm_mon = aTime.month - 1;
  local.tm_mday = aTime.day;
  local.tm_hour = aTime.hour;
  local.tm_min = aTime.minute;
  local.tm_sec = aTime.second;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  if (when == static_cast<time_t>(-1)) return 0;
  tm resolved{};
  return localtime_r(&when, &resolved) ? resolved.tm_gmtoff : 0;
}

}  // namespace zqrp::platform
