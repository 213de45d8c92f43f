#include "io/LibraryLoading.h"

#include "base/Exception.h"

namespace zqrp {

namespace {

constexpr int kModuleNotFound = 126;
constexpr int kBadFormat = 193;

}  // namespace

void LoadConnectionLibrary(platform::DynamicLibrary& aLibrary, const std::string& aName) {
  if (aLibrary.Load(aName)) return;
  const std::string& reason = aLibrary.Error();
  const int code =
      reason.find("No such file or directory") != std::string::npos ? kModuleNotFound : kBadFormat;
  throw Exception("Unable to Load Library " + aName + ". " + reason + " [" + std::to_string(code) +
                  "]");
}

}  // namespace zqrp
