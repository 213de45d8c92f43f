#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/IOHandler.h"
#include "platform/DynamicLibrary.h"

namespace zqrp {

// The transport of a device whose printer is reached through a library of its own: the library
// named by the connection is loaded with the device and unloaded with it, and a driver may look
// up its entry points. The transport itself carries no data: writing sends nothing.
class kIOHandler_Dll : public kIOHandler {
 public:
  // Loads the library; raises as LoadConnectionLibrary when it cannot.
  kIOHandler_Dll(const kConnection& aConnection, const std::string& aDirectory,
                 const std::string& aFileName);
  ~kIOHandler_Dll() override;

  // The entry point aProcName; raises Exception "Unable to get address for procedure NAME".
  void* GetAddress(const std::string& aProcName);

  bool GetConnected() override { return true; }
  bool Disconnect() override { return true; }
  void ClearBuffers() override {}
  bool Write(const std::string&) override { return true; }
  std::string ReadUpTo(const std::vector<unsigned char>&) override { return {}; }
  std::string ReadChars(std::int32_t) override { return {}; }
  std::string ReadAll() override;
  std::string DecodeError(std::int32_t) override { return {}; }
  bool InputBufferContainsData() override;
  void SetParameter(const std::string&, const std::string&) override {}
  std::string ClassName() const override { return "kIOHandler_Dll"; }

 private:
  platform::DynamicLibrary fLibrary;
};

}  // namespace zqrp
