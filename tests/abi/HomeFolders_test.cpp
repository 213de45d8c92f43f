// Where the driver writes when it may not write where it would: a ZQRP_HOME that cannot be
// written, a program folder that cannot be written with ZQRP_HOME unset, and commands that write
// nothing. The tills run the zqrp command in processes of their own as a user who cannot write
// the folders made read-only (the user "nobody" when the tests run as root, whom permissions do
// not stop).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Library.h"
#include "ShellCommand.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;
using zqrp::test::Quoted;
using zqrp::test::RunCommand;

class HomeFolders : public ::testing::Test {
 protected:
  HomeFolders() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fFolder =
        fs::temp_directory_path() / ("homes_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fFolder);
    fs::create_directories(fFolder);
    fs::permissions(fFolder, fs::perms::all);
    std::ofstream(fFolder / "open.xml")
        << "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Home</LogId><Connection><Type>TCP</Type>"
           "<Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>text"
           "</Protocol></Parameters></r>";
    std::ofstream(fFolder / "close.xml") << "<r><Handle>{{HANDLE}}</Handle></r>";
    for (const char* file : {"open.xml", "close.xml"}) {
      fs::permissions(fFolder / file,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
  }
  ~HomeFolders() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(fFolder, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(fFolder, ignored);
  }

  // A folder the tills may write, or one they may not.
  fs::path Writable(const std::string& aName) const {
    const fs::path folder = fFolder / aName;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    return folder;
  }
  fs::path ReadOnly(const std::string& aName) const {
    const fs::path folder = fFolder / aName;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    return folder;
  }
  // Runs a command (the zqrp command aProgram with aArguments) as the till's user, with only
  // the environment given.
  zqrp::test::CommandResult Run(const std::string& aEnvironment, const std::string& aProgram,
                                const std::string& aArguments) const {
    const std::string user =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return RunCommand("cd " + Quoted(fFolder.string()) + " && " + user +
                      "env -i PATH=/usr/bin:/bin HOME=/nonexistent " + aEnvironment +
                      " LSAN_OPTIONS=print_suppressions=0:detect_leaks=0 " + Quoted(aProgram) +
                      " " + aArguments + " 2>&1");
  }
  // The zqrp command and the library copied into aFolder (where the command's run path finds
  // the library): the till's user may not reach the build folder.
  std::string CopyOfZqrp(const fs::path& aFolder) const {
    fs::copy_file(ZQRP_ZQRP_PATH, aFolder / "zqrp");
    fs::copy_file(ZQRP_LIBRARY_PATH, aFolder / "ZQRP_GENERIC_10.so");
    return (aFolder / "zqrp").string();
  }

  fs::path fFolder;
};

std::string LogName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  return std::string("ZQRP_GENERIC_10_Home_") + date + ".log";
}

TEST_F(HomeFolders, ReadOnlyHomeLogsInTheUserStateFolder) {
  const std::string zqrp = CopyOfZqrp(Writable("program"));
  const fs::path home = ReadOnly("home");
  const fs::path state = Writable("state");
  const zqrp::test::CommandResult till =
      Run("ZQRP_HOME=" + Quoted(home.string()) + " XDG_STATE_HOME=" + Quoted(state.string()), zqrp,
          "call OPEN open.xml CLOSE close.xml");
  EXPECT_EQ(till.status, 0) << till.output;
  // The result names the file really written.
  const fs::path log = state / "zqrp" / "LogFiles" / "FiscalPrinter" / LogName();
  EXPECT_EQ(Between(till.output, "<LogFileName>", "</LogFileName>"), log.string()) << till.output;
  const std::string text = ReadFileBytes(log);
  EXPECT_NE(text.find(" - ERROR - The log cannot be written in [" +
                      (home / "LogFiles" / "FiscalPrinter").string() +
                      "] (Permission denied): it is written here\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("STOP"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(HomeFolders, OpenFailsWhenNoLogCanBeWritten) {
  const std::string zqrp = CopyOfZqrp(Writable("program"));
  const fs::path home = ReadOnly("home");
  const fs::path state = ReadOnly("state");
  const zqrp::test::CommandResult till =
      Run("ZQRP_HOME=" + Quoted(home.string()) + " XDG_STATE_HOME=" + Quoted(state.string()), zqrp,
          "call OPEN open.xml");
  EXPECT_EQ(till.status, 1) << till.output;
  const std::string error =
      "The log cannot be written in [" + (home / "LogFiles" / "FiscalPrinter").string() +
      "] (Permission denied) nor in [" + (state / "zqrp" / "LogFiles" / "FiscalPrinter").string() +
      "] (Permission denied)";
  EXPECT_EQ(Between(till.output, "<ErrorText>", "</ErrorText>"), error) << till.output;
  EXPECT_EQ(Between(till.output, "<LogFileName>", "</LogFileName>"), "");
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_TRUE(fs::is_empty(state));
}

TEST_F(HomeFolders, ProgramFolderThatCannotBeWrittenWithoutHome) {
  const fs::path program = Writable("program");
  const std::string zqrp = CopyOfZqrp(program);
  ReadOnly("program");
  const fs::path state = Writable("state");
  const zqrp::test::CommandResult till =
      Run("XDG_STATE_HOME=" + Quoted(state.string()), zqrp, "call OPEN open.xml CLOSE close.xml");
  EXPECT_EQ(till.status, 0) << till.output;
  const fs::path log = state / "zqrp" / "LogFiles" / "FiscalPrinter" / LogName();
  EXPECT_EQ(Between(till.output, "<LogFileName>", "</LogFileName>"), log.string()) << till.output;
  EXPECT_NE(ReadFileBytes(log).find(" - ZQRP_HOME is not set and the program's folder [" +
                                    program.string() +
                                    "] is not usable (Permission denied): files are kept in [" +
                                    (state / "zqrp").string() + "]\r\n"),
            std::string::npos)
      << ReadFileBytes(log);
  EXPECT_EQ(FileNames(program), (std::vector<std::string>{"ZQRP_GENERIC_10.so", "zqrp"}));
}

// A log whose write never returns (here a pipe nobody reads: the open waits for a reader, as a
// write to a network disk that hangs would) holds neither CLOSE nor the end of the program.
TEST_F(HomeFolders, LogWriteThatHangsHoldsNothing) {
  const std::string zqrp = CopyOfZqrp(Writable("program"));
  const fs::path home = Writable("home");
  const fs::path logs = home / "LogFiles" / "FiscalPrinter";
  fs::create_directories(logs);
  for (fs::path folder = logs; folder != home.parent_path(); folder = folder.parent_path()) {
    fs::permissions(folder, fs::perms::all);
  }
  const fs::path log = logs / LogName();
  ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read |
                           fs::perms::others_write);
  // The limit only ends a till that hangs, so that the test reports it.
  const zqrp::test::CommandResult till =
      Run("ZQRP_HOME=" + Quoted(home.string()), "timeout",
          "60 " + Quoted(zqrp) + " call OPEN open.xml CLOSE close.xml");
  EXPECT_EQ(till.status, 0) << till.output;
  EXPECT_NE(till.output.find("== CLOSE: status 0\n"), std::string::npos) << till.output;
  EXPECT_EQ(Between(till.output, "<LogFileName>", "</LogFileName>"), log.string()) << till.output;
}

TEST_F(HomeFolders, VersionAndHelpWriteNothing) {
  const fs::path program = Writable("program");
  const std::string zqrp = CopyOfZqrp(program);
  const fs::path home = Writable("home");
  for (const char* arguments : {"--version", "--help"}) {
    for (const std::string& environment : {std::string(), "ZQRP_HOME=" + Quoted(home.string())}) {
      const zqrp::test::CommandResult run = Run(environment, zqrp, arguments);
      EXPECT_EQ(run.status, 0) << arguments << run.output;
    }
  }
  EXPECT_EQ(FileNames(program), (std::vector<std::string>{"ZQRP_GENERIC_10.so", "zqrp"}));
  EXPECT_TRUE(fs::is_empty(home));
}

}  // namespace
}  // namespace zqrp_abi
