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

}  // namespace zqrp::platform
