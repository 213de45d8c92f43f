#include "base/Application.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/Settings.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Concatenates aText aCount times; a count of zero or less gives an empty string. Used to build
// runs of empty lines.
std::string Repeat(const std::string& aText, int aCount) {
  std::string out;
  for (int i = 0; i < aCount; ++i) out += aText;
  return out;
}

TEST(ApplicationInfoTest, LoadsDescriptionAndVersions) {
  tZQ_ApplicationInfo info;
  // Each $VERSION opens a new history entry, and the $RELEASEDATE, $AUTHOR, $TEXT and $PTEXT lines
  // after it fill that latest entry; unknown keys are skipped.
  info.Load(
      "$APPDESCRIPTION=Receipt driver\n"
      "$COPYRIGHT=Copyright (C) the authors\n"
      "$VERSION=1.00\n"
      "$RELEASEDATE=04/03/2019\n"
      "$AUTHOR=First author\n"
      "$TEXT=First release.\n"
      "$VERSION=1.01\n"
      "$RELEASEDATE=20/04/2019\n"
      "$AUTHOR=Second author\n"
      "$TEXT=X and Z reports.\n"
      "$PTEXT=Drawer opening.\n"
      "$UNKNOWN=ignored\n");
  EXPECT_EQ(info.fDescription, "Receipt driver");
  EXPECT_EQ(info.fCopyright, "Copyright (C) the authors");
  // The top-level version and date follow the last $VERSION entry, so they describe the newest
  // release rather than the first one.
  EXPECT_EQ(info.fVersion, "1.01");
  // Release dates are read day first, then month, then year.
  EXPECT_EQ(info.fReleaseDate, DateTime::FromDate(2019, 4, 20));
  ASSERT_EQ(info.fHistory.size(), 2u);
  EXPECT_EQ(info.fHistory[0].fVersion, "1.00");
  EXPECT_EQ(info.fHistory[0].fReleaseDate, DateTime::FromDate(2019, 3, 4));
  EXPECT_EQ(info.fHistory[0].fAuthor, "First author");
  EXPECT_EQ(info.fHistory[0].fText, std::vector<std::string>{"First release."});
  EXPECT_EQ(info.fHistory[1].fVersion, "1.01");
  EXPECT_EQ(info.fHistory[1].fReleaseDate, DateTime::FromDate(2019, 4, 20));
  EXPECT_EQ(info.fHistory[1].fAuthor, "Second author");
  // $PTEXT lines go into the same text list as $TEXT lines, in the order they appear.
  EXPECT_EQ(info.fHistory[1].fText,
            (std::vector<std::string>{"X and Z reports.", "Drawer opening."}));
}

TEST(ApplicationInfoTest, KeysAndValues) {
  tZQ_ApplicationInfo info;
  info.Load(
      "$AUTHOR=too early\r\n"
      "$TEXT=too early\r\n"
      "$RELEASEDATE=01/01/2000\r\n"
      "$appdescription=lower case\r\n"
      "$version=1.0\r\n"
      "$Author=a=b\r\n"
      "$text=x = y\r\n"
      "$TEXT=\r\n"
      "no key here\r\n"
      "$Copyright=after the version");
  EXPECT_EQ(info.fDescription, "lower case");
  EXPECT_EQ(info.fCopyright, "after the version");
  EXPECT_EQ(info.fVersion, "1.0");
  // The only release date came before any version, so the entry and the top-level date both stay
  // zero.
  EXPECT_TRUE(info.fReleaseDate.IsZero());
  ASSERT_EQ(info.fHistory.size(), 1u);
  EXPECT_EQ(info.fHistory[0].fAuthor, "a=b");
  // An empty $TEXT still adds an empty line to the entry.
  EXPECT_EQ(info.fHistory[0].fText, (std::vector<std::string>{"x = y", ""}));
}

TEST(ApplicationInfoTest, ReleaseDates) {
  struct Case {
    const char* text;
    DateTime date;
  };
  // Day, month and year sit at fixed places, and any separator is accepted. A part that is not a
  // number, or is missing, becomes 1: "xx/02/2025" gives day 1, and an empty text gives year 1,
  // month 1, day 1.
  const std::vector<Case> cases = {
      {"05/02/2025", DateTime::FromDate(2025, 2, 5)},
      {"29/02/2024", DateTime::FromDate(2024, 2, 29)},
      {"xx/02/2025", DateTime::FromDate(2025, 2, 1)},
      {"05/xx/2025", DateTime::FromDate(2025, 1, 5)},
      {"05/02/20x5", DateTime::FromDate(1, 2, 5)},
      {"05/02", DateTime::FromDate(1, 2, 5)},
      {"", DateTime::FromDate(1, 1, 1)},
      {"05-02-2025", DateTime::FromDate(2025, 2, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tZQ_ApplicationInfo info;
    info.Load("$VERSION=2.0\n$RELEASEDATE="s + c.text);
    EXPECT_EQ(info.fReleaseDate, c.date);
    // The entry's date and the top-level date are set from the same line.
    ASSERT_EQ(info.fHistory.size(), 1u);
    EXPECT_EQ(info.fHistory[0].fReleaseDate, c.date);
  }

  // Parts that read as numbers but make an impossible date throw instead of falling back to 1: a
  // 31st of February, a 29th of February in a non-leap year, day zero and month 13.
  for (const char* text : {"31/02/2021", "29/02/2023", "00/01/2025", "01/13/2025"}) {
    tZQ_ApplicationInfo info;
    EXPECT_THROW(info.Load("$VERSION=2.0\n$RELEASEDATE="s + text), Exception) << text;
  }
}

// Reading stops after eleven empty lines in a row: with ten of them the second $VERSION is still
// read, with eleven it is not.
TEST(ApplicationInfoTest, StopsAfterElevenEmptyLines) {
  struct Case {
    int emptyLines;
    std::size_t versions;
  };
  const std::vector<Case> cases = {{0, 2}, {1, 2}, {10, 2}, {11, 1}, {12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.emptyLines) + " empty lines");
    tZQ_ApplicationInfo info;
    info.Load("$VERSION=1.0\n" + Repeat("\n", c.emptyLines) + "$VERSION=2.0\n");
    EXPECT_EQ(info.fHistory.size(), c.versions);
    EXPECT_EQ(info.fVersion, c.versions == 2 ? "2.0" : "1.0");
  }

  // Empty lines counted with CR LF line ends too.
  tZQ_ApplicationInfo crlf;
  // CR LF pairs count as empty lines too, so eleven of them also stop the reading.
  crlf.Load("$VERSION=1.0\r\n" + Repeat("\r\n", 11) + "$VERSION=2.0\r\n");
  EXPECT_EQ(crlf.fVersion, "1.0");

  // Empty lines need to follow each other: a string in between starts the count again.
  tZQ_ApplicationInfo interrupted;
  // Twelve empty lines in all, but the $TEXT line splits them into two runs of six, so neither run
  // reaches eleven.
  interrupted.Load("$VERSION=1.0\n" + Repeat("\n", 6) + "$TEXT=t\n" + Repeat("\n", 6) +
                   "$VERSION=2.0");
  EXPECT_EQ(interrupted.fVersion, "2.0");

  tZQ_ApplicationInfo empty;
  // Eleven empty lines before any key stop the reading before anything is stored.
  empty.Load(Repeat("\n", 11) + "$APPDESCRIPTION=late\n$VERSION=3.0\n");
  EXPECT_EQ(empty.fVersion, "");
  EXPECT_EQ(empty.fDescription, "");
  EXPECT_TRUE(empty.fHistory.empty());
  EXPECT_TRUE(empty.fReleaseDate.IsZero());

  tZQ_ApplicationInfo nothing;
  // Empty input leaves every field empty.
  nothing.Load("");
  EXPECT_EQ(nothing.fVersion, "");
  EXPECT_TRUE(nothing.fHistory.empty());
}

TEST(ApplicationInfoTest, LibraryVersion) {
  // Library returns a reference to one shared object, and the address check proves that repeated
  // calls do not build a new one. Its history is expected to run in order from 1.00 to 1.46, 47
  // entries in all.
  const tZQ_ApplicationInfo& info = tZQ_ApplicationInfo::Library();
  EXPECT_EQ(&info, &tZQ_ApplicationInfo::Library()) << "loaded once";
  EXPECT_EQ(info.fVersion, "1.46");
  EXPECT_EQ(info.fReleaseDate, DateTime::FromDate(2025, 2, 5));
  EXPECT_EQ(info.fHistory.size(), 47u);
  EXPECT_FALSE(info.fDescription.empty());
  EXPECT_FALSE(info.fCopyright.empty());
  ASSERT_FALSE(info.fHistory.empty());
  EXPECT_EQ(info.fHistory.front().fVersion, "1.00");
  EXPECT_EQ(info.fHistory.back().fVersion, "1.46");
  // Every entry of the shipped history must carry an author, some text and a release date.
  for (const tZQ_ApplicationHistory& entry : info.fHistory) {
    EXPECT_FALSE(entry.fAuthor.empty()) << entry.fVersion;
    EXPECT_FALSE(entry.fText.empty()) << entry.fVersion;
    EXPECT_FALSE(entry.fReleaseDate.IsZero()) << entry.fVersion;
  }

  // GetVersionString is "[<version> - <short date>]", with the date written in the current
  // regional settings, so the expected text is built with the same FormatShortDate call rather
  // than fixed.
  const std::string text = GetVersionString();
  EXPECT_EQ(text.rfind("[1.46 - ", 0), 0u) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), ']') << text;
  EXPECT_EQ(text, "[1.46 - " +
                      FormatShortDate(DateTime::FromDate(2025, 2, 5),
                                      platform::Settings::Current().regional) +
                      "]");
}

TEST(FindSwitchTest, MatchesSlashNames) {
  struct Case {
    std::string commandLine;
    const char* name;
    bool found;
    const char* value;
  };
  // A switch must start with '/' and its name matches without regard to case. The name must be
  // followed by the end, a blank, ':' or '='. After a separator the value runs to the next blank
  // or NUL; without one, the switch itself is returned as written. Longer names such as /DEBUGGER
  // do not match, "/DEBUG" inside another switch's value does not count, and the first of repeated
  // switches wins. NUL characters separate arguments like blanks do, which the "s" literals keep
  // inside the strings.
  const std::vector<Case> cases = {
      {"prog /DEBUG", "DEBUG", true, "/DEBUG"},
      {"prog /debug", "DEBUG", true, "/debug"},
      {"prog /DEBUG", "debug", true, "/DEBUG"},
      {"prog /debug:x", "DEBUG", true, "x"},
      {"prog /DEBUG=1", "DEBUG", true, "1"},
      {"prog /DEBUG:a:b", "DEBUG", true, "a:b"},
      {"prog /DEBUG:", "DEBUG", true, ""},
      {"prog /DEBUGGER", "DEBUG", false, ""},
      {"prog /DEBUGGER:1", "DEBUG", false, ""},
      {"prog /DEBU", "DEBUG", false, ""},
      {"prog DEBUG", "DEBUG", false, ""},
      {"prog -DEBUG", "DEBUG", false, ""},
      {"prog /X=/DEBUG", "DEBUG", false, ""},
      {"", "DEBUG", false, ""},
      {"/DEBUG", "DEBUG", true, "/DEBUG"},
      {"prog  /TEST   /DEBUG:2 ", "DEBUG", true, "2"},
      {"prog /DEBUG:1 /DEBUG:2", "DEBUG", true, "1"},
      {"prog\0/TEST\0/DEBUG:abc\0"s, "DEBUG", true, "abc"},
      {"prog\0/TEST=a b\0"s, "TEST", true, "a"},
      {"prog\0/DEBUGGER\0"s, "DEBUG", false, ""},
      {"prog\0\0/DEBUG"s, "DEBUG", true, "/DEBUG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.commandLine + "' " + c.name);
    // The flag starts out as the opposite of the expected result, so the check proves FindSwitch
    // writes it whether the switch is found or not.
    bool found = !c.found;
    EXPECT_EQ(tZQ_Application::FindSwitch(c.commandLine, c.name, &found), c.value);
    EXPECT_EQ(found, c.found);
    // The overload without the flag returns the same text.
    EXPECT_EQ(tZQ_Application::FindSwitch(c.commandLine, c.name), c.value);
  }
}

TEST(SetupTest, NamesWithoutRegardToCase) {
  // Define adds a name with an empty value, and defining it again keeps the stored value. SetValue
  // adds a name that was never defined, and a name that is not there reads as empty.
  tZQ_Setup setup;
  setup.Define("Port");
  EXPECT_EQ(setup.GetValue("PORT"), "");
  setup.SetValue("port", "9100");
  EXPECT_EQ(setup.GetValue("PORT"), "9100");
  EXPECT_EQ(setup.GetValue("Port"), "9100");
  setup.Define("PORT");  // already defined: keeps the value
  EXPECT_EQ(setup.GetValue("port"), "9100");
  setup.SetValue("Host", "printer");  // not defined before
  EXPECT_EQ(setup.GetValue("HOST"), "printer");
  setup.SetValue("HOST", "other");
  EXPECT_EQ(setup.GetValue("host"), "other");
  EXPECT_EQ(setup.GetValue("port"), "9100");
  EXPECT_EQ(setup.GetValue("missing"), "");
}

// An application logging into a fresh folder, removed afterwards.
class ApplicationTest : public ::testing::Test {
 protected:
  // The folder name holds the process id and the test name, so parallel runs and different tests
  // never share files; remove_all clears anything left by an earlier run. The log folder itself is
  // not created, because ConstructionCreatesNothing checks that the application makes it only when
  // needed.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fRoot = fs::temp_directory_path() /
            ("zqrp_application_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fRoot);
    fLogDir = fRoot / "LogFiles";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(fRoot, ec);
  }

  static std::string ReadFile(const fs::path& aPath) { return test::ReadFile(aPath); }

  fs::path fRoot;
  fs::path fLogDir;
};

TEST_F(ApplicationTest, ConstructionCreatesNothing) {
  ASSERT_FALSE(fs::exists(fLogDir));
  // The arguments are the log folder, the log's base name and the command line; the log file
  // becomes "<folder>/pos.log".
  tZQ_Application app(fLogDir.string(), "pos", "prog");
  EXPECT_FALSE(fs::exists(fLogDir));  // made with the first line
  EXPECT_EQ(app.GetLogDirectory(), fLogDir.string());
  EXPECT_EQ(app.GetLogFileName(), (fLogDir / "pos.log").string());
  // fInfo refers to the shared Library object itself.
  EXPECT_EQ(&app.fInfo, &tZQ_ApplicationInfo::Library());
  EXPECT_TRUE(app.fIsBatch);
}

TEST_F(ApplicationTest, SwitchesOfTheCommandLine) {
  struct Case {
    std::string commandLine;
    bool debug;
    bool test;
  };
  // /DEBUG and /TEST set fIsDebug and fIsTest, matched by the same rules as FindSwitch, so
  // /DEBUGGER and /TESTING set neither.
  const std::vector<Case> cases = {
      {"prog", false, false},
      {"prog /debug /TEST", true, true},
      {"prog\0/Test:1"s, false, true},
      {"prog /DEBUGGER /TESTING", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    tZQ_Application app(fLogDir.string(), "pos", c.commandLine);
    EXPECT_EQ(app.fIsDebug, c.debug);
    EXPECT_EQ(app.fIsTest, c.test);
  }
}

TEST_F(ApplicationTest, LogKeepsTheLastError) {
  {
    tZQ_Application app(fLogDir.string(), "pos", "prog");
    EXPECT_EQ(app.fLastError, "");
    app.Log(let_info, "started");
    EXPECT_EQ(app.fLastError, "");
    // Only let_error messages replace fLastError; info lines and ShowMessage leave it as it was.
    app.Log(let_error, "paper out");
    EXPECT_EQ(app.fLastError, "paper out");
    app.Log(let_info, "still running");
    // ShowMessage also writes its text to the log as a plain line.
    app.ShowMessage("a user message");
    EXPECT_EQ(app.fLastError, "paper out");
    app.Log(let_error, "cover open");
    EXPECT_EQ(app.fLastError, "cover open");
  }
  const std::string text = ReadFile(fLogDir / "pos.log");
  // The start of each line is not fixed, so each expected ending is searched for after the
  // previous match; error lines carry " - ERROR - " and every line ends in CR LF.
  const std::vector<std::string> expected = {" - started\r\n", " - ERROR - paper out\r\n",
                                             " - still running\r\n", " - a user message\r\n",
                                             " - ERROR - cover open\r\n"};
  std::size_t pos = 0;
  for (const std::string& line : expected) {
    const auto found = text.find(line, pos);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << text;
    pos = found + line.size();
  }
  // The last match ending at the end of the file proves nothing was written after it.
  EXPECT_EQ(pos, text.size());
}

TEST_F(ApplicationTest, ChangesTheLogFolderAndName) {
  const fs::path absolute = fRoot / "elsewhere";
  {
    tZQ_Application app(fLogDir.string(), "pos", "prog");
    // A relative folder is taken from the original log folder, not the current one: "sub/deeper"
    // gives LogFiles/sub/deeper, not LogFiles/sub/sub/deeper. An absolute path replaces the folder
    // entirely.
    app.ChangeLogDirectory("sub");
    EXPECT_EQ(app.GetLogDirectory(), (fLogDir / "sub").string());
    EXPECT_EQ(app.GetLogFileName(), (fLogDir / "sub" / "pos.log").string());

    app.ChangeLogDirectory("sub/deeper");
    EXPECT_EQ(app.GetLogDirectory(), (fLogDir / "sub" / "deeper").string());

    app.ChangeLogDirectory(absolute.string());
    EXPECT_EQ(app.GetLogDirectory(), absolute.string());

    // Only the file name part of the new name is kept; the "folder/" part is dropped and the
    // current folder stays.
    app.ChangeLogFilename("folder/renamed.log");
    EXPECT_EQ(app.GetLogFileName(), (absolute / "renamed.log").string());
    app.Log(let_info, "moved");
  }
  EXPECT_NE(ReadFile(absolute / "renamed.log").find(" - moved\r\n"), std::string::npos);
  // The first line was logged after both changes, so the original file was never created.
  EXPECT_FALSE(fs::exists(fLogDir / "pos.log"));
}

TEST_F(ApplicationTest, Messages) {
  tZQ_Application app(fLogDir.string(), "pos", "prog");
  app.fLanguage = "IT";
  app.fDefaultLanguage = "EN";
  // Keys in the current language are "<language>.<id>", while keys in the default language are
  // "<id>.<language>". That is why "EN.bye" is never picked as the default-language text.
  app.SetMessage("IT.hello", "Ciao %s");
  app.SetMessage("hello.EN", "Hello %s");
  app.SetMessage("bye.EN", "Bye %s and %s");
  app.SetMessage("EN.bye", "not the default-language key");
  app.SetMessage("IT.plain", "Testo");

  struct Case {
    const char* id;
    std::vector<std::string> values;
    const char* text;
  };
  // The "<language>.<id>" key is tried first, then "<id>.<default language>", and failing both the
  // id itself is used. Each "%s" is filled in order with the next value; extra values are ignored,
  // missing ones leave "%s" in place, and inserted text is not searched again.
  const std::vector<Case> cases = {
      {"hello", {"Mario"}, "Ciao Mario"},    // the language key comes first
      {"bye", {"a", "b"}, "Bye a and b"},    // then the default language
      {"bye", {"a"}, "Bye a and %s"},        // too few values
      {"hello", {"a", "b"}, "Ciao a"},       // too many values
      {"bye", {"%s", "b"}, "Bye %s and b"},  // a value is not filled in again
      {"bye", {}, "Bye %s and %s"},         {"plain", {"x"}, "Testo"},
      {"missing", {}, "missing"},                                       // the id itself
      {"missing %s", {"x"}, "missing x"},   {"HELLO", {"x"}, "HELLO"},  // keys are case-sensitive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app.GetMessage(c.id, c.values), c.text) << c.id;
  }
  // Without values the placeholder stays in the text.
  EXPECT_EQ(app.GetMessage("hello"), "Ciao %s");

  // There is no "DE.hello" key, so the default-language text is used.
  app.fLanguage = "DE";
  EXPECT_EQ(app.GetMessage("hello", {"Hans"}), "Hello Hans");
  // Setting an existing key replaces its text.
  app.SetMessage("hello.EN", "Hi");
  EXPECT_EQ(app.GetMessage("hello"), "Hi");
}

TEST_F(ApplicationTest, TimersStack) {
  // With no timer running, the value and StopTimer both give 0 and the count stays at zero.
  tZQ_Application app(fLogDir.string(), "pos", "prog");
  EXPECT_EQ(app.GetTimerCount(), 0u);
  EXPECT_EQ(app.GetTimerValue(), 0);
  EXPECT_EQ(app.StopTimer(), 0);
  EXPECT_EQ(app.GetTimerCount(), 0u);

  app.StartTimer();
  app.StartTimer();
  EXPECT_EQ(app.GetTimerCount(), 2u);
  // StopTimer removes the most recently started timer, so the count falls by one each time.
  app.StopTimer();
  EXPECT_EQ(app.GetTimerCount(), 1u);
  app.StartTimer();
  EXPECT_EQ(app.GetTimerCount(), 2u);
  app.StopTimer();
  app.StopTimer();
  EXPECT_EQ(app.GetTimerCount(), 0u);
  EXPECT_EQ(app.StopTimer(), 0);
  EXPECT_EQ(app.GetTimerCount(), 0u);
}

}  // namespace
}  // namespace zqrp
