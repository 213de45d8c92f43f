#include "io/IOHandlerDll.h"

#include "base/Exception.h"
#include "io/LibraryLoading.h"

namespace zqrp {

kIOHandler_Dll::kIOHandler_Dll(const kConnection& aConnection, const std::string& aDirectory,
                               const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName) {
  const std::string& name = aConnection.fLibraryName;
  WriteLog(let_info, "kIOHandler_Dll.Create", "Loading DLL " + name);
  LoadConnectionLibrary(fLibrary, name);
  WriteLog(let_info, "kIOHandler_Dll.Create", "DLL Loaded successfully");
}

kIOHandler_Dll::~kIOHandler_Dll() {
  if (!fLibrary.IsLoaded()) return;
  WriteLog(let_info, "kIOHandler_Dll.Destroy", "Unloading DLL");
  fLibrary.Unload();
  WriteLog(let_info, "kIOHandler_Dll.Destroy", "DLL Unloaded Successfully");
}

void* kIOHandler_Dll::GetAddress(const std::string& aProcName) {
  void* address = fLibrary.Symbol(aProcName);
  if (!address) throw Exception("Unable to get address for procedure " + aProcName);
  return address;
}

std::string kIOHandler_Dll::ReadAll() {
  throw Exception("ReadAll Unsupported");
}

bool kIOHandler_Dll::InputBufferContainsData() {
  throw Exception("InputBufferContainsData Unsupported");
}

}  // namespace zqrp
