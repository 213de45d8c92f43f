// The DLL's entry point notes when the DLL is unloaded by the end of its process (a reserved
// argument that is not null); the C++ run time calls it before the library's static objects are
// destroyed.
#include <windows.h>

#include <atomic>

#include "platform/ProcessEnd.h"

namespace zqrp::platform {

// Set once, by the entry point.
constinit std::atomic<bool> gProcessEnding{false};

bool ProcessIsEnding() {
  return gProcessEnding.load();
}

}  // namespace zqrp::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD aReason, LPVOID aReserved) {
  if (aReason == DLL_PROCESS_DETACH && aReserved != nullptr) {
    zqrp::platform::gProcessEnding.store(true);
  }
  return TRUE;
}
