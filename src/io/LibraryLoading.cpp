#include "io/LibraryLoading.h"

#include "base/Exception.h"

namespace zqrp {

void LoadConnectionLibrary(platform::DynamicLibrary& aLibrary, const std::string& aName) {
  if (aLibrary.Load(aName)) return;
  throw Exception("Unable to Load Library " + aName + ". " + aLibrary.LoadFailure() + " [" +
                  std::to_string(aLibrary.LoadFailureCode()) + "]");
}

}  // namespace zqrp
