// Linux has no automation objects: nothing is looked up there.
#include "platform/Automation.h"

namespace zqrp::platform {

bool AutomationSupported() {
  return false;
}

std::unique_ptr<AutomationObject> CreateAutomationObject(const std::string& aProgId, std::string&) {
  throw Exception("Automation objects such as " + aProgId + " are not available on this system");
}

}  // namespace zqrp::platform
