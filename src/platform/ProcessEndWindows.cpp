// The DLL's entry point notes when the DLL is unloaded by the end of its process (a reserved
// argument that is not null); the C++ run time calls it before the library's static objects are
// destroyed.
//
// The DLL stays loaded until its process ends: an application's FreeLibrary only lowers its
// count. Unloading earlier would destroy the log and e-mail threads' objects inside the
// system's loader lock, and a thread cannot end (and be joined) while another holds that lock,
// so FreeLibrary would never return.
#include <windows.h>

#include <atomic>

#include "platform/ProcessEnd.h"

namespace zqrp::platform {

// Set once, by the entry point.
constinit std::atomic<bool> gProcessEnding{false};

bool ProcessIsEnding() {
  return gProcessEnding.load();
}

void KeepLibraryLoaded() {
  // The DLL's entry point has already kept it loaded.
}

}  // namespace zqrp::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE aModule, DWORD aReason, LPVOID aReserved) {
  if (aReason == DLL_PROCESS_ATTACH) {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(aModule), &pinned);
  }
  if (aReason == DLL_PROCESS_DETACH && aReserved != nullptr) {
    zqrp::platform::gProcessEnding.store(true);
  }
  return TRUE;
}
