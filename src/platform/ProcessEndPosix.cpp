#include <dlfcn.h>

#include "platform/ProcessEnd.h"

namespace zqrp::platform {

bool ProcessIsEnding() {
  return false;
}

void KeepLibraryLoaded() {
  // The object holding this function, opened again as never to be unloaded (a program linked
  // with the library's code is its own object: nothing changes for it).
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeepLibraryLoaded), &info) == 0 || !info.dli_fname) return;
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace zqrp::platform
