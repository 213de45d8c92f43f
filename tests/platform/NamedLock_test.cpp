// The machine-wide lock of the e-mail senders: one holder at a time among threads (and so among
// processes, the same object of the system), free again when its holder ends.
#include "platform/NamedLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"

namespace zqrp::platform {
namespace {

// Whether a lock of another thread can take aName now.
bool OtherThreadTakes(const std::filesystem::path& aFolder, const std::string& aName) {
  bool taken = false;
  std::thread([&] {
    NamedLock other(aFolder, aName);
    taken = other.TryLock();
  }).join();  // the other lock ends with its thread, held or not
  return taken;
}

TEST(NamedLock, OneHolderAtATime) {
  const test::TemporaryFolder folder("zqrp_namedlock_");
  std::filesystem::create_directories(folder.Path());
  // Unique per run: on Windows the name is the machine's.
  const std::string name =
      "ZqrpTestLock" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

  NamedLock first(folder.Path(), name);
  ASSERT_TRUE(first.TryLock());
  EXPECT_TRUE(first.IsLocked());
  EXPECT_TRUE(first.TryLock());  // held already
  EXPECT_FALSE(OtherThreadTakes(folder.Path(), name));

  first.Unlock();
  EXPECT_FALSE(first.IsLocked());
  EXPECT_TRUE(OtherThreadTakes(folder.Path(), name));
  // The end of a holder gives the lock up.
  EXPECT_TRUE(OtherThreadTakes(folder.Path(), name));
  EXPECT_EQ(first.Note(), "");

  ASSERT_TRUE(first.TryLock());
  EXPECT_FALSE(OtherThreadTakes(folder.Path(), name));
  EXPECT_TRUE(OtherThreadTakes(folder.Path(), name + "Other"));
}

}  // namespace
}  // namespace zqrp::platform
