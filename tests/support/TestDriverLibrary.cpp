// The test build of the library carries the recording driver, registered at load.
#include "RecordingDevice.h"

namespace {

const bool gRegistered = [] {
  zqrp::test::RegisterRecordingDriver();
  return true;
}();

}  // namespace
