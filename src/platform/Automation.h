#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/Exception.h"

namespace zqrp::platform {

// A currency amount of automation (VT_CY): a 64-bit count of ten-thousandths.
struct AutomationCurrency {
  std::int64_t value = 0;
};

// A value passed to an automation member or answered by one: nothing, a boolean (VARIANT_BOOL),
// a 32-bit integer (long), a currency amount or a text (UTF-8 here, a BSTR to the object).
using AutomationValue =
    std::variant<std::monostate, bool, std::int32_t, AutomationCurrency, std::string>;

// An argument of a method. A by-reference argument is passed as a pointer to its value and holds
// the object's value after the call.
struct AutomationArgument {
  AutomationValue value;
  bool byReference = false;
};

// A call the object refused or could not take: its text names the member and gives the system's
// reason with its code, and the object's own description when it raised one ("PrintRecTotal
// failed: Exception occurred: Paper jam [0x80020009]").
class AutomationError : public Exception {
 public:
  explicit AutomationError(const std::string& aMessage) : Exception(aMessage) {}
};

// An automation (IDispatch) object, called by the names of its members. On Windows it lives on a
// thread of its own initialised for COM as a single-threaded apartment: the thread creates it,
// runs every call on it while pumping the thread's window messages, and releases it when the
// object here is destroyed; calls from any thread wait for their result there.
class AutomationObject {
 public:
  AutomationObject() = default;
  virtual ~AutomationObject() = default;
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  // Calls a method with its arguments in their declared order; by-reference arguments get the
  // values the object left in them. Raises AutomationError.
  virtual AutomationValue Call(const std::string& aMethod,
                               std::vector<AutomationArgument>& aArguments) = 0;
  // Reads and writes a property. Raise AutomationError.
  virtual AutomationValue Get(const std::string& aProperty) = 0;
  virtual void Put(const std::string& aProperty, const AutomationValue& aValue) = 0;
};

// Whether the system has automation objects (Windows); elsewhere nothing is looked up.
bool AutomationSupported();

// The object whose class is registered under aProgId. Null when no class is registered under
// that name, aNotRegistered then telling the system's reason; raises AutomationError "Unable to
// create the automation object aProgId: reason [code]" when the class is registered but its
// object cannot be made, and Exception where the system has no automation objects.
std::unique_ptr<AutomationObject> CreateAutomationObject(const std::string& aProgId,
                                                         std::string& aNotRegistered);

}  // namespace zqrp::platform
