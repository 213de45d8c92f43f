#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/IOHandler.h"

namespace zqrp {

// The transport of connection type Com: a placeholder that connects without doing anything,
// sends nothing and reads nothing.
class kIOHandler_Com : public kIOHandler {
 public:
  kIOHandler_Com(const kConnection& aConnection, const std::string& aDirectory,
                 const std::string& aFileName);
  ~kIOHandler_Com() override;

  bool GetConnected() override { return true; }
  // Only logs the handler and its settings.
  bool Connect() override;
  bool Disconnect() override { return true; }
  void ClearBuffers() override {}
  // Sends nothing and answers false.
  bool Write(const std::string& aMessage) override;
  std::string ReadUpTo(const std::vector<unsigned char>&) override { return {}; }
  std::string ReadChars(std::int32_t) override { return {}; }
  std::string ReadAll() override;           // raises "ReadAll Unsupported"
  bool InputBufferContainsData() override;  // raises "InputBufferContainsData Unsupported"
  std::string DecodeError(std::int32_t) override { return {}; }
  void SetParameter(const std::string&, const std::string&) override {}
  std::string ClassName() const override { return "kIOHandler_Com"; }
};

}  // namespace zqrp
