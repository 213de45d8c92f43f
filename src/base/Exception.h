#pragma once

#include <stdexcept>
#include <string>

namespace zqrp {

// The failure every operation raises when it cannot go on; its message reaches the caller's
// ErrorText unchanged.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& aMessage) : std::runtime_error(aMessage) {}
};

}  // namespace zqrp
