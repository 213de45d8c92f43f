#pragma once

namespace zqrp::platform {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The host's current local time (wall clock in the process's time zone).
LocalTime CurrentLocalTime();

}  // namespace zqrp::platform
