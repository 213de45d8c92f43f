/*
 * Checks tZQ_LogWriter by driving it and then reading the files it leaves in a fresh temporary
 * folder for each test. Each test keeps the writer inside a block and looks at files only after
 * its destructor has run, because lines are queued and written later, and the destructor lets that
 * queue drain. The helpers split a file into CR LF lines, match the leading time stamp against the
 * regional time separator and strip it, so the checks compare only the message part. The cases
 * cover file naming, lazy folder creation, dropped lines, line layout, cutting by characters,
 * renaming by size, switching target while lines are pending, and appending across runs.
 */
#include "base/LogWriter.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "platform/Settings.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class LogWriterTest : public ::testing::Test {
 protected:
  // The folder name joins the process id with the suite and test names, so tests and parallel
  // processes never share a folder; the remove_all first clears whatever an earlier run of the
  // same test left behind.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fDir = fs::temp_directory_path() / ("zqrp_logwriter_" + std::to_string(::getpid()) + "_" +
                                        info->test_suite_name() + "_" + info->name());
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(fDir, ec);
  }

  std::string Dir() const { return fDir.string(); }

  fs::path fDir;
};

using test::ReadFile;

// The lines of a file whose every line ends in CR LF; a line without its CR LF fails the test.
std::vector<std::string> ReadLines(const fs::path& aPath) {
  const std::string text = ReadFile(aPath);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each pass takes one line up to the next CR LF and moves start past both bytes, so the loop
  // ends exactly at text.size() only when the file ends in CR LF.
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end of " << aPath;
      // Stops at the unterminated tail and returns only the complete lines before it.
      break;
    }
    const std::string line = text.substr(start, end - start);
    // A CR or LF inside a line means a lone line break was written, which the split on CR LF would
    // otherwise hide.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray CR or LF: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<fs::path> FilesIn(const fs::path& aDir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(aDir)) files.push_back(entry.path());
  return files;
}

std::string Yyyymmdd(DateTime aValue) {
  const DateTime::Parts p = aValue.Decode();
  char buffer[16];
  // Zero padding gives, for example, "20250205" for 2025-02-05, the date part of a daily file
  // name.
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", p.year, p.month, p.day);
  return buffer;
}

// The time stamp at the start of a line: "yyyy-mm-dd hh:mm:ss:zzz" with the regional time
// separator for ":".
std::size_t StampLength() {
  // With ":" as the separator this is 20 + 3 * 1 = 23, the length of "2025-02-05 18:30:00:123"; a
  // longer separator widens each of the three gaps.
  return 20 + 3 * platform::Settings::Current().regional.timeSeparator.size();
}
bool StartsWithStamp(const std::string& aLine) {
  const std::string& sep = platform::Settings::Current().regional.timeSeparator;
  // '#' marks a position that must hold a digit, and every other byte must match exactly.
  const std::string pattern = "####-##-## ##" + sep + "##" + sep + "##" + sep + "###";
  if (aLine.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '#' ? aLine[i] < '0' || aLine[i] > '9' : aLine[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

// The message part of a line: what follows the time stamp.
std::string AfterStamp(const std::string& aLine) {
  EXPECT_TRUE(StartsWithStamp(aLine)) << aLine;
  // A line shorter than the stamp yields an empty message, so the comparison fails instead of
  // substr throwing.
  return aLine.size() < StampLength() ? std::string() : aLine.substr(StampLength());
}

TEST_F(LogWriterTest, FileNames) {
  struct Case {
    const char* baseName;
    bool daily;
    const char* name;  // without the date of a daily file
  };
  // Daily names put the date after the expected prefix. The folder part of the base name, with '/'
  // or '\' separators, is dropped, and ".log" is appended even when the base name already has an
  // extension.
  const std::vector<Case> cases = {
      {"pos", false, "pos.log"},
      {"pos", true, "pos_"},
      {"some/folder/pos", false, "pos.log"},
      {"/abs/folder/pos", true, "pos_"},
      {"C:\\Logs\\pos", false, "pos.log"},
      {"pos.exe", false, "pos.exe.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseName);
    // Taking the time before and after construction lets either date be accepted.
    const DateTime before = DateTime::Now();
    tZQ_LogWriter writer(c.baseName, Dir(), 0, c.daily);
    const DateTime after = DateTime::Now();
    const std::string name = fs::path(writer.GetFileName()).filename().string();
    if (c.daily) {
      // Around midnight the day may change while the writer is built.
      EXPECT_TRUE(name == std::string(c.name) + Yyyymmdd(before) + ".log" ||
                  name == std::string(c.name) + Yyyymmdd(after) + ".log")
          << name;
    } else {
      EXPECT_EQ(name, c.name);
    }
    // The full name joins the writer's folder with the bare file name.
    EXPECT_EQ(writer.GetFileName(), (fDir / name).string());
    EXPECT_EQ(writer.GetDirectory(), Dir());
  }
  // Building a writer, by itself, must create no file.
  EXPECT_TRUE(FilesIn(fDir).empty()) << "no file before the first line";
}

TEST_F(LogWriterTest, CreatesNestedFoldersWithTheFirstLine) {
  const fs::path nested = fDir / "a" / "b" / "c";
  {
    tZQ_LogWriter writer("pos", nested.string(), 0, false);
    EXPECT_EQ(writer.GetFileName(), (nested / "pos.log").string());
    // Nothing exists yet; the first Write must create the whole chain a/b/c.
    EXPECT_FALSE(fs::exists(fDir / "a")) << "nothing is created for a log never written";
    writer.Write(let_info, "first");
  }
  EXPECT_NE(test::ReadFile(nested / "pos.log").find(" - first\r\n"), std::string::npos);
}

TEST_F(LogWriterTest, LinesThatCannotBeWrittenAreDropped) {
  // A file in place of the folder: no line can be written, and none is waited for.
  test::WriteFile(fDir / "blocked", "");
  {
    // The folder path names a regular file, so neither the folder nor the log can be made; the 200
    // writes and the destructor must still return.
    tZQ_LogWriter writer("pos", (fDir / "blocked").string(), 0, false);
    for (int i = 0; i < 200; ++i) writer.Write(let_info, "lost");
  }
  // The file that stands where the folder should be is left untouched.
  EXPECT_EQ(test::ReadFile(fDir / "blocked"), "");
}

TEST_F(LogWriterTest, LogFileSize) {
  {
    tZQ_LogWriter writer("pos", Dir(), 0, false);
    // -1 stands for a log file that does not exist yet.
    EXPECT_EQ(writer.GetLogFileSize(), -1);
    writer.Write(let_info, "hello");
  }
  const auto size = static_cast<std::int64_t>(fs::file_size(fDir / "pos.log"));
  EXPECT_GT(size, 0);
  // A new writer with the same name reports the size of the file already on disk.
  tZQ_LogWriter reader("pos", Dir(), 0, false);
  EXPECT_EQ(reader.GetLogFileSize(), size);
}

TEST_F(LogWriterTest, LineFormat) {
  const DateTime before = DateTime::Now();
  {
    tZQ_LogWriter writer("pos", Dir(), 0, false);
    writer.Write(let_info, "hello");
    writer.Write(let_error, "broken printer");
    writer.Write(let_info, "caffè");
    // An empty message still produces a line with its " - " separator.
    writer.Write(let_info, "");
    writer.Write(let_info, "Write [5]", "ABCDE");
    writer.Write(let_error, "Post Error", "");
    writer.Write(let_info, "", "x");
  }
  const DateTime after = DateTime::Now();

  const std::string text = ReadFile(fDir / "pos.log");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte order mark";
  EXPECT_NE(text.find("caffè"), std::string::npos) << "UTF-8 as given";

  const std::vector<std::string> lines = ReadLines(fDir / "pos.log");
  // Seven writes give seven lines: none, not even the empty ones, is dropped or merged.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(AfterStamp(lines[0]), " - hello");
  // Error lines get " - ERROR - " before the text, while info lines get only " - ".
  EXPECT_EQ(AfterStamp(lines[1]), " - ERROR - broken printer");
  EXPECT_EQ(AfterStamp(lines[2]), " - caffè");
  EXPECT_EQ(AfterStamp(lines[3]), " - ");
  EXPECT_EQ(AfterStamp(lines[4]), " - Write [5]:ABCDE");
  // With a title, ":" follows it even when the message is empty, and with an empty title the
  // message part starts with ":".
  EXPECT_EQ(AfterStamp(lines[5]), " - ERROR - Post Error:");
  EXPECT_EQ(AfterStamp(lines[6]), " - :x");
  // The first ten characters are the ISO date, compared with the dates before and after writing so
  // a midnight crossing still passes.
  const std::string date = lines[0].substr(0, 10);
  EXPECT_TRUE(date == FormatIsoDate(before) || date == FormatIsoDate(after)) << date;
}

TEST_F(LogWriterTest, KeepsTheOrderOfManyLines) {
  {
    tZQ_LogWriter writer("pos", Dir(), 0, false);
    for (int i = 0; i < 100; ++i) writer.Write(let_info, "line " + std::to_string(i));
  }  // the destructor lets the queue drain
  const std::vector<std::string> lines = ReadLines(fDir / "pos.log");
  // All 100 lines must arrive, in the order they were written.
  ASSERT_EQ(lines.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(AfterStamp(lines[static_cast<std::size_t>(i)]), " - line " + std::to_string(i));
  }
}

TEST_F(LogWriterTest, CutsLongMessagesAtCharacters) {
  std::string accented;
  for (int i = 0; i < 10; ++i) accented += "è";
  std::string mixed = "ab€d";
  struct Case {
    int limit;
    std::string message;
    std::string written;
  };
  // The limit counts characters, not bytes: 5 on ten "è" keeps five of them (ten bytes), and 3 on
  // "ab€d" keeps the whole three-byte "€". A limit of 0 or -1 leaves messages uncut, and a message
  // exactly at the limit is kept whole.
  const std::vector<Case> cases = {
      {5000, std::string(8000, 'x'), std::string(5000, 'x')},
      {5000, std::string(5000, 'y'), std::string(5000, 'y')},
      {0, std::string(8000, 'z'), std::string(8000, 'z')},
      {-1, std::string(300, 'w'), std::string(300, 'w')},
      {5, accented, "èèèèè"},
      {3, mixed, "ab€"},
      {2, mixed, "ab"},
      {1, "", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", message of " +
                 std::to_string(c.message.size()) + " bytes");
    // Each case writes its own file, so the single-line check sees only that case.
    const std::string base = "cut" + std::to_string(i);
    {
      tZQ_LogWriter writer(base, Dir(), c.limit, false);
      writer.Write(let_info, c.message);
    }
    const std::vector<std::string> lines = ReadLines(fDir / (base + ".log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0]), " - " + c.written);
  }
  // A title, its ":" and its message are cut as one text.
  {
    // With a limit of 4, the text "Read:ResponseCode:200" is cut to "Read", "Rea" + ":" keeps the
    // colon as its fourth character, and ":ABCDEF" becomes ":ABC".
    tZQ_LogWriter writer("cuttitle", Dir(), 4, false);
    writer.Write(let_info, "Read", "ResponseCode:200");
    writer.Write(let_info, "Rea", "ResponseCode:200");
    writer.Write(let_info, "", "ABCDEF");
  }
  const std::vector<std::string> lines = ReadLines(fDir / "cuttitle.log");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(AfterStamp(lines[0]), " - Read");
  EXPECT_EQ(AfterStamp(lines[1]), " - Rea:");
  EXPECT_EQ(AfterStamp(lines[2]), " - :ABC");
}

TEST_F(LogWriterTest, RenamesAFileThatGrewTooLarge) {
  struct Case {
    std::int32_t maxKilobytes;
    std::uintmax_t size;
    bool rotated;
  };
  // The limit is in kilobytes of 1024 bytes: 5000 KB is 5120000 bytes, so a file of exactly that
  // size is kept and one byte more is renamed. The same edge holds at 1 KB, with 1024 against 1025
  // bytes.
  const std::vector<Case> cases = {
      {5000, 5120001, true},
      {5000, 5120000, false},
      {1, 1025, true},
      {1, 1024, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("limit " + std::to_string(c.maxKilobytes) + " KB, file of " +
                 std::to_string(c.size) + " bytes");
    const fs::path dir = fDir / std::to_string(i);
    fs::create_directories(dir);
    // Creates an empty file and then grows it to the exact size before the writer opens it.
    std::ofstream(dir / "pos.log", std::ios::binary).close();
    fs::resize_file(dir / "pos.log", c.size);
    {
      tZQ_LogWriter writer("pos", dir.string(), 0, false);
      // Set before the first line is written.
      writer.fMaxLogfileSize = c.maxKilobytes;
      writer.Write(let_info, "after");
    }
    const std::vector<fs::path> files = FilesIn(dir);
    if (!c.rotated) {
      // The line was appended to the file as it was.
      EXPECT_EQ(files.size(), 1u);
      // " - after" is 8 bytes and CR LF adds 2, hence the 10: a 1024-byte file grows to 1024 + 23
      // + 10 with ":" as the separator.
      EXPECT_EQ(fs::file_size(dir / "pos.log"), c.size + StampLength() + 10);
      continue;
    }
    ASSERT_EQ(files.size(), 2u);
    // After renaming, the new pos.log holds only the new line.
    const std::vector<std::string> lines = ReadLines(dir / "pos.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0]), " - after");
    // The order of directory_iterator is unspecified, so the old file is whichever entry is not
    // pos.log.
    const fs::path old = files[0].filename() == "pos.log" ? files[1] : files[0];
    const std::string name = old.filename().string();
    // "pos_" + yyyymmddhhnnsszzz + ".log"
    ASSERT_EQ(name.size(), 4u + 17u + 4u) << name;
    EXPECT_EQ(name.substr(0, 4), "pos_") << name;
    EXPECT_EQ(name.substr(21), ".log") << name;
    EXPECT_EQ(name.find_first_not_of("0123456789", 4), 21u) << name;
    // The renamed file keeps its bytes unchanged.
    EXPECT_EQ(fs::file_size(old), c.size);
  }
}

TEST_F(LogWriterTest, ChangesDirectoryAndFileName) {
  // Each line goes to the file current when it was written, however far behind the thread is.
  constexpr int kLines = 20;
  // Writes kLines numbered lines, each carrying a prefix that names its batch.
  const auto writeLines = [](tZQ_LogWriter& aWriter, const std::string& aText) {
    for (int i = 0; i < kLines; ++i) aWriter.Write(let_info, aText + std::to_string(i));
  };
  const fs::path other = fDir / "other" / "nested";
  {
    tZQ_LogWriter writer("pos", (fDir / "first").string(), 0, false);
    writeLines(writer, "one ");

    // Changing the folder keeps the file name, while lines queued before the change still belong
    // in the first folder.
    writer.SetDirectory(other.string());
    EXPECT_EQ(writer.GetDirectory(), other.string());
    EXPECT_EQ(writer.GetFileName(), (other / "pos.log").string());
    writeLines(writer, "two ");

    // The folder part of the new name is ignored, and the name is used as given.
    writer.SetFileName("ignored/folder/renamed.txt");
    EXPECT_EQ(writer.GetDirectory(), other.string());
    EXPECT_EQ(writer.GetFileName(), (other / "renamed.txt").string());
    writeLines(writer, "three ");
  }
  struct Expected {
    fs::path file;
    std::string text;
  };
  const std::vector<Expected> files = {{fDir / "first" / "pos.log", "one "},
                                       {other / "pos.log", "two "},
                                       {other / "renamed.txt", "three "}};
  // Each file must hold exactly its own batch, in order.
  for (const Expected& e : files) {
    SCOPED_TRACE(e.file.string());
    const std::vector<std::string> lines = ReadLines(e.file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
      EXPECT_EQ(AfterStamp(lines[static_cast<std::size_t>(i)]), " - " + e.text + std::to_string(i));
    }
  }
  // The folder part given to SetFileName was never created under fDir.
  EXPECT_FALSE(fs::exists(fDir / "ignored"));
}

TEST_F(LogWriterTest, AppendsToAnExistingFile) {
  {
    tZQ_LogWriter writer("pos", Dir(), 0, false);
    writer.Write(let_info, "first run");
  }
  {
    tZQ_LogWriter writer("pos", Dir(), 0, false);
    writer.Write(let_info, "second run");
  }
  const std::vector<std::string> lines = ReadLines(fDir / "pos.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(AfterStamp(lines[0]), " - first run");
  // The second writer appended to the first run's file instead of truncating it.
  EXPECT_EQ(AfterStamp(lines[1]), " - second run");
}

}  // namespace
}  // namespace zqrp
