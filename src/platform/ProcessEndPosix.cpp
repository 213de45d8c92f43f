#include "platform/ProcessEnd.h"

namespace zqrp::platform {

bool ProcessIsEnding() {
  return false;
}

}  // namespace zqrp::platform
