#include "platform/HostPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zqrp::platform {
namespace {

TEST(HostPath, SystemFolders) {
  const struct {
    const char* folder;
    bool system;
  } cases[] = {
      {"/usr/bin", true},       {"/usr/bin/", true},     {"/bin", true},
      {"/usr/local/bin", true}, {"/usr/sbin", true},     {"/usr/local/bin/../bin", true},
      {"/usr/lib/zqrp", false}, {"/opt/pos/bin", false}, {"/home/cassa", false},
      {"/usr/bin/zqrp", false}, {"/usr", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
}

TEST(HostPath, UserStateFolder) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedState = state ? state : "", savedHome = home ? home : "";
  setenv("XDG_STATE_HOME", "/var/lib/cassa", 1);
  setenv("HOME", "/home/cassa", 1);
  EXPECT_EQ(UserStateFolder(), "/var/lib/cassa/zqrp");
  setenv("XDG_STATE_HOME", "relative", 1);  // only an absolute path counts
  EXPECT_EQ(UserStateFolder(), "/home/cassa/.local/state/zqrp");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(UserStateFolder(), "/home/cassa/.local/state/zqrp");
  unsetenv("HOME");
  EXPECT_EQ(UserStateFolder(), "");
  if (state) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace zqrp::platform
