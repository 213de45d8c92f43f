// The main of the test programs: a fixed environment for the library (its home folder under the
// build folder, the "C" locale), set before the library reads it, and the known leak of
// fontconfig left out of LeakSanitizer's report.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PortableEnvironment.h"

extern "C" const char* __lsan_default_suppressions() {
  // fontconfig keeps its configuration through offsets LeakSanitizer cannot follow; the memory
  // is in use until the process ends (a library must not call FcFini in its host).
  return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  setenv("ZQRP_HOME", ZQRP_TEST_HOME, 0);
  setenv("LC_ALL", "C", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
