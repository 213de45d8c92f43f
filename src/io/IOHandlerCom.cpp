#include "io/IOHandlerCom.h"

#include "base/Exception.h"

namespace zqrp {

kIOHandler_Com::kIOHandler_Com(const kConnection& aConnection, const std::string& aDirectory,
                               const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName) {}

kIOHandler_Com::~kIOHandler_Com() = default;

bool kIOHandler_Com::Connect() {
  return kIOHandler::Connect();
}

bool kIOHandler_Com::Write(const std::string& /*aMessage*/) {
  return false;
}

std::string kIOHandler_Com::ReadAll() {
  throw Exception("ReadAll Unsupported");
}

bool kIOHandler_Com::InputBufferContainsData() {
  throw Exception("InputBufferContainsData Unsupported");
}

}  // namespace zqrp
