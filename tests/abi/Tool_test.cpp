#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ToolRun {
  int exitCode;
  std::string output;
};

ToolRun RunTool(const std::string& aArguments) {
  const std::string command = std::string("'") + ZQRP_ZQRP_PATH + "' " + aArguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, {}};
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ZqrpTool, CallsRunInOrderAndTheLastStatusDecides) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zqrp_tool";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "name.txt") << "X\n";
  std::ofstream(dir / "status.xml") << "<r><Handle>{{HANDLE}}</Handle></r>";
  const ToolRun failing = RunTool("call VERSION '" + (dir / "name.txt").string() + "' GETSTATUS '" +
                                  (dir / "status.xml").string() + "'");
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_NE(failing.output.find("== VERSION: status 0"), std::string::npos);
  EXPECT_NE(failing.output.find("== GETSTATUS: status -1"), std::string::npos);
  EXPECT_NE(failing.output.find("-- error: Fiscal Printer has not previously opened"),
            std::string::npos);
  EXPECT_LT(failing.output.find("VERSION"), failing.output.find("GETSTATUS"));

  const ToolRun passing = RunTool("call GETSTATUS '" + (dir / "status.xml").string() +
                                  "' VERSION '" + (dir / "name.txt").string() + "'");
  EXPECT_EQ(passing.exitCode, 0);

  const ToolRun stdinRun = RunTool("call GETSTATUS - < '" + (dir / "status.xml").string() + "'");
  EXPECT_EQ(stdinRun.exitCode, 1);
  EXPECT_NE(stdinRun.output.find("<DayOpened>False</DayOpened>"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(ZqrpTool, HelpAndUsageErrors) {
  const ToolRun help = RunTool("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("zqrp call EXPORT FILE"), std::string::npos);
  EXPECT_EQ(RunTool("call").exitCode, 2);
  EXPECT_EQ(RunTool("call OPEN").exitCode, 2);
  EXPECT_EQ(RunTool("call OPEN /no/such/file.xml").exitCode, 2);
}

}  // namespace
