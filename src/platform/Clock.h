#pragma once

namespace zqrp::platform {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The host's current local time (wall clock in the process's time zone).
LocalTime CurrentLocalTime();
// The offset from UTC, in seconds east, that the process's time zone has at the local time
// aTime (0 when the time cannot be placed).
long UtcOffsetSeconds(const LocalTime& aTime);

}  // namespace zqrp::platform
