#pragma once

#include <functional>
#include <string>

#include "base/Exception.h"

namespace zqrp::test {

// The message of the Exception a call raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace zqrp::test
