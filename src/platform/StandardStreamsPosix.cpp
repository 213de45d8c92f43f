#include "platform/StandardStreams.h"

namespace zqrp::platform {

void UseBinaryStandardStreams() {}

}  // namespace zqrp::platform
