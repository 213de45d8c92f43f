// Files written whole or not at all, and the temporary files writers killed before their rename
// leave behind; the same texts for the same failures on every system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "platform/AtomicFile.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fDir = fs::temp_directory_path() /
           ("zqrp_cfiles_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fDir, ec);
  }

  fs::path fDir;
};

TEST_F(AtomicFileTest, AtomicWriteReplacesTheWholeFile) {
  const fs::path path = fDir / "a.VeltoSeq";
  platform::WriteFileAtomically(path, "first version, rather long");
  EXPECT_EQ(platform::ReadWholeFile(path), "first version, rather long");
  platform::WriteFileAtomically(path, "second");
  EXPECT_EQ(platform::ReadWholeFile(path), "second");
  platform::WriteFileAtomically(path, "");
  EXPECT_EQ(platform::ReadWholeFile(path), "");
  const std::string big(100000, 'z');
  platform::WriteFileAtomically(path, big);
  EXPECT_EQ(platform::ReadWholeFile(path), big);
  EXPECT_EQ(std::distance(fs::directory_iterator(fDir), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, TemporaryFilesOfKilledWritersDoNotBlockTheirProcessIdsNextOwner) {
  // What writers killed before renaming left behind, with this process's id (process ids come
  // back) and the numbers a process gives its first writes.
  const fs::path path = fDir / "a.VeltoSeq";
  for (int number = 1; number <= 100; ++number) {
    std::ofstream(
        fDir / ("a.VeltoSeq." + std::to_string(::getpid()) + "." + std::to_string(number) + ".tmp"))
        << "<POSSequence>";
  }
  for (int write = 0; write < 20; ++write) {
    platform::WriteFileAtomically(path, "version " + std::to_string(write));
  }
  EXPECT_EQ(platform::ReadWholeFile(path), "version 19");
  EXPECT_EQ(std::distance(fs::directory_iterator(fDir), fs::directory_iterator()), 101);
}

TEST_F(AtomicFileTest, AbandonedTemporaryFilesAreRemovedAndLiveOnesKept) {
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    bool old;
    bool removed;
  } files[] = {
      {"a.VeltoSeq.4242.7.0123456789abcdef.tmp", true, true},  // a killed writer's
      {"B_1.txt.1.1.ffffffffffffffff.tmp", true, true},
      {"a.VeltoSeq.4242.8.0123456789abcdef.tmp", false, false},  // a live writer's
      // Not named as the writes name their files: another program's, or the files themselves.
      {"a.VeltoSeq.4242.9.0123456789ABCDEF.tmp", true, false},
      {"a.VeltoSeq.4242.7.0123456789abcde.tmp", true, false},
      {"a.VeltoSeq.42x.7.0123456789abcdef.tmp", true, false},
      {"4242.7.0123456789abcdef.tmp", true, false},
      {"a.VeltoSeq.4242.0123456789abcdef.tmp", true, false},
      {"notes.tmp", true, false},
      {"a.VeltoSeq", true, false},
  };
  for (const auto& file : files) {
    std::ofstream(fDir / file.name) << "<POSSequence>";
    if (file.old) {
      fs::last_write_time(fDir / file.name, fs::file_time_type::clock::now() - 2min);
    }
  }
  fs::create_directories(fDir / "c.1.1.0123456789abcdef.tmp");  // a folder is never removed
  // (The C++ library of Windows cannot date a folder back: there the folder is merely new.)
  std::error_code dated;
  fs::last_write_time(fDir / "c.1.1.0123456789abcdef.tmp", fs::file_time_type::clock::now() - 2min,
                      dated);
  EXPECT_EQ(platform::RemoveAbandonedTemporaryFiles(fDir), 2);
  for (const auto& file : files)
    EXPECT_EQ(fs::exists(fDir / file.name), !file.removed) << file.name;
  EXPECT_TRUE(fs::exists(fDir / "c.1.1.0123456789abcdef.tmp"));
  EXPECT_EQ(platform::RemoveAbandonedTemporaryFiles(fDir / "missing"), 0);
}

TEST_F(AtomicFileTest, FailedWritesKeepTheOldFile) {
  const fs::path path = fDir / "a.VeltoTot";
  platform::WriteFileAtomically(path, "old");
  // A missing folder, and a folder where the file is: nothing changes, nothing is left over.
  EXPECT_EQ(ErrorOf([&] { platform::WriteFileAtomically(fDir / "none" / "b", "new"); }),
            "Unable to write [" + (fDir / "none" / "b").string() + "]: No such file or directory");
  fs::create_directories(fDir / "dir" / "inside");
  EXPECT_EQ(ErrorOf([&] { platform::WriteFileAtomically(fDir / "dir", "new"); }),
            "Unable to write [" + (fDir / "dir").string() + "]: Is a directory");
  EXPECT_EQ(platform::ReadWholeFile(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(fDir), fs::directory_iterator()), 2);
  EXPECT_EQ(ErrorOf([&] { platform::ReadWholeFile(fDir / "none"); }),
            "Unable to read [" + (fDir / "none").string() + "]: No such file or directory");
}

}  // namespace
}  // namespace zqrp
