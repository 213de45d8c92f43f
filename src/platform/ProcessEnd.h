#pragma once

namespace zqrp::platform {

// True while the library is unloaded because its process ends. On Windows the system has then
// already stopped every other thread of the process: they must not be waited for, and a lock one
// of them held stays taken. On Linux the process's threads still run until the unload has
// joined them, so this is always false.
bool ProcessIsEnding();

}  // namespace zqrp::platform
