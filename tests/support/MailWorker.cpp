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
// Exits with 0 when every call answered 0.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

extern "C" const char* __lsan_default_suppressions() {
  // fontconfig keeps its configuration through offsets LeakSanitizer cannot follow.
  return "leak:libfontconfig.so\n";
}

namespace {

using CallFn = short (*)(const char*, const char*, char**, char**);
using FreeFn = void (*)(char*);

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
  // Kept mapped after dlclose, so that LeakSanitizer can still name the library's own
  // libraries at exit; the library's finalisation runs then.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    std::cerr << dlerror() << "\n";
    return 2;
  }
  auto call = reinterpret_cast<CallFn>(dlsym(library, "ZQRP_Call"));
  auto release = reinterpret_cast<FreeFn>(dlsym(library, "ZQRP_Free"));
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
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = value == "none" ? limit.rlim_max : std::stoul(value);
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::cerr << "cannot limit the file size\n";
        return 2;
      }
      continue;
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
  dlclose(library);
  return failures == 0 ? 0 : 1;
}
