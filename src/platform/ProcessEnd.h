#pragma once

namespace zqrp::platform {

// True while the library is unloaded because its process ends. On Windows the system has then
// already stopped every other thread of the process: they must not be waited for, and a lock one
// of them held stays taken. On Linux the process's threads still run until the unload has
// joined them, so this is always false.
bool ProcessIsEnding();

// Keeps the library loaded until its process ends, whatever the application unloads: a thread
// left running (a log write that hangs) must find its code there. The Windows DLL is kept so
// from the start.
void KeepLibraryLoaded();

}  // namespace zqrp::platform
