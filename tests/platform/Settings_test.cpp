// The settings the library reads at load: the ZQRP_* variables override what the system says.
#include "platform/Settings.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <string>

#include "PortableEnvironment.h"
#include "platform/HostPath.h"

namespace zqrp::platform {
namespace {

// Sets a variable for the life of the object, restoring its value after.
class ScopedVariable {
 public:
  ScopedVariable(const char* aName, const char* aValue) : fName(aName) {
    const char* old = std::getenv(aName);
    fHad = old != nullptr && *old != '\0';
    if (fHad) fOld = old;
    if (aValue) {
      setenv(aName, aValue, 1);
    } else {
      unsetenv(aName);
    }
  }
  ~ScopedVariable() {
    if (fHad) {
      setenv(fName, fOld.c_str(), 1);
    } else {
      unsetenv(fName);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* fName;
  bool fHad = false;
  std::string fOld;
};

TEST(Settings, AnsiCodePageIsTheSystemsUnlessSet) {
  {
    const ScopedVariable unset("ZQRP_ANSI_CODEPAGE", nullptr);
#ifdef _WIN32
    EXPECT_EQ(Settings::FromEnvironment().ansiCodePage, static_cast<int>(GetACP()));
#else
    EXPECT_EQ(Settings::FromEnvironment().ansiCodePage, 1252);  // Linux has no ANSI code page
#endif
  }
  {
    const ScopedVariable greek("ZQRP_ANSI_CODEPAGE", "1253");
    EXPECT_EQ(Settings::FromEnvironment().ansiCodePage, 1253);
  }
  {
    const ScopedVariable unset("ZQRP_ANSI_CODEPAGE", nullptr);
    const int system = Settings::FromEnvironment().ansiCodePage;
    const ScopedVariable bad("ZQRP_ANSI_CODEPAGE", "12x");
    EXPECT_EQ(Settings::FromEnvironment().ansiCodePage, system);  // not a number: ignored
  }
}

TEST(Settings, VariablesAreReadAsUtf8) {
  const ScopedVariable home("ZQRP_HOME", "C:\\Negozio\\Cassa \xC3\xA8 \xCE\x91");  // "è", "Α"
  EXPECT_EQ(EnvironmentText("ZQRP_HOME"), "C:\\Negozio\\Cassa \xC3\xA8 \xCE\x91");
  EXPECT_EQ(Settings::FromEnvironment().home, "C:\\Negozio\\Cassa \xC3\xA8 \xCE\x91");
  const ScopedVariable unset("ZQRP_CA_FILE", nullptr);
  EXPECT_EQ(EnvironmentText("ZQRP_CA_FILE"), "");
}

}  // namespace
}  // namespace zqrp::platform
