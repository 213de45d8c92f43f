#pragma once

// The forms of the stand-in OPOS control the OPOS tests run with: the control library, and on
// Windows also the automation object, registered for the test under its own ProgID. Both record
// and answer alike, so one table of expectations serves both.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifdef _WIN32
#include "StandInAutomation.h"
#endif

namespace standin {

enum class ControlForm { kLibrary, kAutomation };

inline constexpr ControlForm kControlForms[] = {
    ControlForm::kLibrary,
#ifdef _WIN32
    ControlForm::kAutomation,
#endif
};

// The name of a test of each form.
inline std::string ControlFormName(const ::testing::TestParamInfo<ControlForm>& aInfo) {
  return aInfo.param == ControlForm::kLibrary ? "ControlLibrary" : "AutomationControl";
}

// Keeps the automation control registered while a test of that form runs.
class ControlFormRegistration {
 public:
  void Register(ControlForm aForm) {
#ifdef _WIN32
    if (aForm == ControlForm::kAutomation) {
      fRegistration.emplace();
      ASSERT_EQ(fRegistration->Result(), S_OK);
    }
#else
    static_cast<void>(aForm);
#endif
  }
  void Release() {
#ifdef _WIN32
    fRegistration.reset();
#endif
  }

 private:
#ifdef _WIN32
  std::optional<AutomationRegistration> fRegistration;
#endif
};

}  // namespace standin
