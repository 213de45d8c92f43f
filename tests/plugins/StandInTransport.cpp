// A stand-in for the library a DLL connection loads: it writes "load" and "unload" to the file
// named by ZQRP_STANDIN_TRANSPORT_TRACE as it is loaded and unloaded, and exports one entry
// point.
#include <cstdio>
#include <cstdlib>

namespace {

void Trace(const char* aWhat) {
  const char* file = std::getenv("ZQRP_STANDIN_TRANSPORT_TRACE");
  if (!file) return;
  if (FILE* out = std::fopen(file, "ab")) {
    std::fputs(aWhat, out);
    std::fclose(out);
  }
}

struct Lifetime {
  Lifetime() { Trace("load\n"); }
  ~Lifetime() { Trace("unload\n"); }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
};

const Lifetime gLifetime;

}  // namespace

#ifdef _WIN32
extern "C" __declspec(dllexport) int TRANSPORTVERSION() {
#else
extern "C" __attribute__((visibility("default"))) int TRANSPORTVERSION() {
#endif
  return 1;
}
