// A till in a process of its own, for the tests whose settings are per process (the e-mail
// queue folder, CA file and current folder; the largest file the process may write): it loads
// the library as a POS application does and runs its steps in order.
//
//   zqrp_mail_worker LIBRARY STEP...
//     EXPORT=FILE  calls the export with the file's text, "@HANDLE@" replaced by the handle of
//                  the last OPEN; prints "== EXPORT <status>", the result and the error text
//     drain=MS     waits until the queue's ToSend folder holds no receipt, at most MS ms
//     sleep=MS     waits MS ms
//     fsize=BYTES  from now on no file of this process may grow beyond BYTES, as on a full disk:
//                  a write past it fails with EFBIG (SIGXFSZ is ignored); "fsize=none" lifts it
//                  (Linux only)
// Exits with 0 when every call answered 0.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "PortableEnvironment.h"
#include "ZQRP_GENERIC_10.h"

extern "C" const char* __lsan_default_suppressions() {
  // fontconfig keeps its configuration through offsets LeakSanitizer cannot follow.
  return "leak:libfontconfig.so\n";
}

namespace {

using CallFn = decltype(&ZQRP_Call);
using FreeFn = decltype(&ZQRP_Free);

#ifdef _WIN32
using LibraryHandle = HMODULE;
LibraryHandle LoadTill(const char* aPath) {
  return LoadLibraryW(PortableWide(aPath).c_str());
}
void* Symbol(LibraryHandle aLibrary, const char* aName) {
  return reinterpret_cast<void*>(GetProcAddress(aLibrary, aName));
}
void Unload(LibraryHandle aLibrary) {
  FreeLibrary(aLibrary);
}
std::string LoadError() {
  return "cannot load the library: error " + std::to_string(GetLastError());
}
#else
using LibraryHandle = void*;
// Kept mapped after dlclose, so that LeakSanitizer can still name the library's own libraries at
// exit; the library's finalisation runs then.
LibraryHandle LoadTill(const char* aPath) {
  return dlopen(aPath, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}
void* Symbol(LibraryHandle aLibrary, const char* aName) {
  return dlsym(aLibrary, aName);
}
void Unload(LibraryHandle aLibrary) {
  dlclose(aLibrary);
}
std::string LoadError() {
  return dlerror();
}
#endif

bool QueueHasReceipts(const std::filesystem::path& aToSend) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(aToSend, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".rcpt") return true;
  }
  return false;
}

std::string Between(const std::string& aText, const std::string& aOpen, const std::string& aClose) {
  const auto start = aText.find(aOpen);
  if (start == std::string::npos) return {};
  const auto end = aText.find(aClose, start);
  return aText.substr(start + aOpen.size(), end - start - aOpen.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zqrp_mail_worker LIBRARY STEP...\n";
    return 2;
  }
#ifdef _WIN32
  // The results as the library wrote them, without CR added before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const LibraryHandle library = LoadTill(argv[1]);
  if (!library) {
    std::cerr << LoadError() << "\n";
    return 2;
  }
  auto call = reinterpret_cast<CallFn>(Symbol(library, "ZQRP_Call"));
  auto release = reinterpret_cast<FreeFn>(Symbol(library, "ZQRP_Free"));
  const char* queue = std::getenv("ZQRP_MAILQUEUE");
  const std::filesystem::path toSend = std::filesystem::path(queue ? queue : "") / "ToSend";
  std::string handle = "0";
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    const auto equals = step.find('=');
    const std::string name = step.substr(0, equals);
    const std::string value = step.substr(equals + 1);
    if (name == "fsize") {
#ifdef _WIN32
      std::cerr << "fsize is not supported on Windows\n";
      return 2;
#else
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = value == "none" ? limit.rlim_max : std::stoul(value);
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::cerr << "cannot limit the file size\n";
        return 2;
      }
      continue;
#endif
    }
    if (name == "drain" || name == "sleep") {
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(value));
      while (std::chrono::steady_clock::now() < until &&
             (name == "sleep" || QueueHasReceipts(toSend))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      continue;
    }
    std::ifstream in(value, std::ios::binary);
    std::string request((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto at = request.find("@HANDLE@"); at != std::string::npos;
         at = request.find("@HANDLE@")) {
      request.replace(at, 8, handle);
    }
    char* output = nullptr;
    char* error = nullptr;
    const short status = call(name.c_str(), request.c_str(), &output, &error);
    const std::string result = output ? output : "";
    std::cout << "== " << name << " " << status << "\n"
              << result << "\n"
              << (error ? error : "") << "\n";
    if (name == "OPEN") handle = Between(result, "<Handle>", "</Handle>");
    if (status != 0) ++failures;
    release(output);
    release(error);
  }
  std::cout.flush();
  Unload(library);
  return failures == 0 ? 0 : 1;
}
