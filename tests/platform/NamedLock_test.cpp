// The machine-wide lock of the e-mail senders: one holder at a time among threads and among
// processes, free again when its holder ends, even when it was killed.
#include "platform/NamedLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ChildProcess.h"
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

TEST(NamedLock, AnotherProcessHoldsItUntilItIsKilled) {
  const test::TemporaryFolder folder("zqrp_namedlock_");
  std::filesystem::create_directories(folder.Path());
  const std::string name =
      "ZqrpTestLock" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::filesystem::path ready = folder.Path() / "ready";
  test::ChildProcess holder(
      {ZQRP_COUNTERS_WORKER, "lock", folder.Path().string(), name, "60", ready.string()});
  ASSERT_TRUE(holder.Started());
  for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(ready)) << "the other process did not take the lock";

  NamedLock lock(folder.Path(), name);
  EXPECT_FALSE(lock.TryLock());
  ASSERT_TRUE(holder.Kill());
  EXPECT_EQ(holder.Wait(), -1);
  // Taken at once: the lock went with the killed holder.
  EXPECT_TRUE(lock.TryLock());
}

}  // namespace
}  // namespace zqrp::platform
