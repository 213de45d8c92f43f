// Lock files: one holder at a time within the process and across processes, the lock going with
// its object; the same texts for the same failures on every system.
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "TestSupport.h"

namespace zqrp::platform {
namespace {

TEST(FileLock, ExcludesOtherLocksOfTheProcess) {
  const test::TemporaryFolder folder("zqrp_lock_");
  std::filesystem::create_directories(folder.Path());
  const std::filesystem::path fDir = folder.Path();
  const std::filesystem::path path = fDir / "x_Lock.VeltoSeq";
  std::ofstream(path) << "left over";
  FileLock first;
  ASSERT_TRUE(first.TryLock(path));
  EXPECT_TRUE(first.IsLocked());
  EXPECT_EQ(std::filesystem::file_size(path), 0u);  // created or truncated
  EXPECT_TRUE(first.TryLock(path));                 // held already

  FileLock second;
  EXPECT_FALSE(second.TryLock(path));
  EXPECT_FALSE(second.IsLocked());
  EXPECT_EQ(second.LastError(), "Resource temporarily unavailable");

  FileLock moved = std::move(first);
  EXPECT_FALSE(second.TryLock(path));
  moved.Unlock();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(second.TryLock(path));
  {
    FileLock scoped;
    EXPECT_FALSE(scoped.TryLock(path));
  }
  second = FileLock();  // released with the object it held
  FileLock third;
  EXPECT_TRUE(third.TryLock(path));

  // A folder in place of the file.
  std::filesystem::create_directories(fDir / "folder");
  EXPECT_EQ(test::ErrorOf([&] { FileLock().TryLock(fDir / "folder"); }),
            "Unable to open lock file [" + (fDir / "folder").string() + "]: Is a directory");
  EXPECT_EQ(test::ErrorOf([&] { FileLock().TryLock(fDir / "missing" / "x"); }),
            "Unable to open lock file [" + (fDir / "missing" / "x").string() +
                "]: No such file or directory");
}

}  // namespace
}  // namespace zqrp::platform
