/*
 * Checks the logging and state kept by the kIOHandler base class through QuietHandler, a subclass
 * whose transport does nothing and whose Write only logs. The fixture gives each test a folder
 * that does not yet exist, so a test can see whether the handler created it; LogText reads the
 * first file found there. Handlers are scoped so their destruction writes the closing STOP line
 * before the log is read.
 */
#include "io/IOHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zqrp {
namespace {

// The base handler with a transport that does nothing.
class QuietHandler : public kIOHandler {
 public:
  using kIOHandler::kIOHandler;
  bool GetConnected() override { return false; }
  bool Disconnect() override { return true; }
  void ClearBuffers() override {}
  // Goes through WriteLog so the base class formats the line, including the hex dump once hex
  // logging is on.
  bool Write(const std::string& aMessage) override {
    WriteLog(let_info, "Write", aMessage);
    return true;
  }
  std::string ReadUpTo(const std::vector<unsigned char>&) override { return {}; }
  std::string ReadChars(std::int32_t) override { return {}; }
  std::string ReadAll() override { return {}; }
  std::string DecodeError(std::int32_t) override { return {}; }
  bool InputBufferContainsData() override { return false; }
  void SetParameter(const std::string&, const std::string&) override {}
  std::string ClassName() const override { return "QuietHandler"; }
};

class IOHandlerBase : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = std::filesystem::path(::testing::TempDir()) /
              ("iohandler_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is removed, not created, so the handler must make it, and the no-log test can
    // check that it stays absent.
    std::filesystem::remove_all(fFolder);
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  // The text of the only log file of the folder.
  std::string LogText() const {
    // Returns the text of the first entry, which relies on the handler writing just one file.
    for (const auto& entry : std::filesystem::directory_iterator(fFolder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return {};
  }

  std::filesystem::path fFolder;
};

TEST_F(IOHandlerBase, LogsStartConnectWritesAndStop) {
  kConnection connection;
  connection.SetConnectTimeout(2500);
  connection.SetReadTimeout(700);
  std::string logName;
  {
    // The handler takes its time-outs from this connection, as the two checks below show.
    QuietHandler handler(&connection, fFolder.string(), "Driver_Till1");
    EXPECT_EQ(handler.ConnectTimeout(), 2500);
    EXPECT_EQ(handler.ReadTimeout(), 700);
    logName = handler.GetLogFileName();
    handler.SetVersion("Version 1.46");
    handler.Connect();
    handler.Write("A");
    handler.SetHexLog(true);
    handler.Write("Ab\xC3\xA8");
    handler.Debug(let_error, "Print Error 500");
  }
  EXPECT_EQ(std::filesystem::path(logName).parent_path(), fFolder);
  // rfind from position 0 answers 0 only when the file name starts with "Driver_Till1_".
  EXPECT_EQ(std::filesystem::path(logName).filename().string().rfind("Driver_Till1_", 0), 0u);
  const std::string log = LogText();
  // The hex dump lists three values for the four input bytes, because the two-byte UTF-8 sequence
  // becomes one value.
  const char* expected[] = {
      " - *************************** START ***************************\r\n",
      " - *************************************************************\r\n",
      " - QuietHandler\r\n",
      " - Version 1.46\r\n",
      " - ConnectTimeout=2500\r\n",
      " - ReadTimeout=700\r\n",
      " - Write:A\r\n",
      " - Write:Ab\xC3\xA8 [41 62 e8]\r\n",
      " - ERROR - Print Error 500\r\n",
      " - *************************** STOP ****************************\r\n",
  };
  // Each search starts at the previous match, so the lines must appear in this order.
  std::size_t position = 0;
  for (const char* line : expected) {
    const auto found = log.find(line, position);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    position = found;
  }
}

TEST_F(IOHandlerBase, WithoutFolderOrNameThereIsNoLog) {
  // An empty name or an empty folder turns logging off for that handler.
  QuietHandler noName(nullptr, fFolder.string(), "");
  QuietHandler noFolder(nullptr, "", "Name");
  noName.Debug(let_info, "x");
  noFolder.WriteLog(let_info, "Write", "x");
  EXPECT_EQ(noName.GetLogFileName(), "");
  // Neither handler created the folder.
  EXPECT_FALSE(std::filesystem::exists(fFolder));
  // Without a connection, the connect time-out defaults to 1000 ms.
  EXPECT_EQ(noFolder.ConnectTimeout(), 1000);
}

TEST_F(IOHandlerBase, ErrorStateAndTemporaryReadTimeouts) {
  QuietHandler handler(nullptr, fFolder.string(), "T");
  handler.SetCustomError(999, "Printer off line");
  EXPECT_TRUE(handler.ErrorFound());
  EXPECT_EQ(handler.ErrorCode(), 999);
  EXPECT_EQ(handler.ErrorMessage(), "Printer off line");
  handler.ResetCustomError();
  EXPECT_FALSE(handler.ErrorFound());
  EXPECT_EQ(handler.ErrorCode(), 0);
  EXPECT_EQ(handler.ErrorMessage(), "");

  handler.ResetTemporaryReadTimeout();  // nothing saved: unchanged
  EXPECT_EQ(handler.ReadTimeout(), 1000);
  handler.SetTemporaryReadTimeout(0);  // only logged
  EXPECT_EQ(handler.ReadTimeout(), 1000);
  handler.SetTemporaryReadTimeout(5000);
  EXPECT_EQ(handler.ReadTimeout(), 5000);
  handler.ResetTemporaryReadTimeout();
  EXPECT_EQ(handler.ReadTimeout(), 1000);
  // Each value is given in lowercase hex, separated by spaces.
  EXPECT_EQ(kIOHandler::HexForm("ab"), "61 62");
  EXPECT_EQ(kIOHandler::HexForm(std::string("\0\x1f", 2)), "00 1f");
  // Three UTF-8 bytes give one four-digit value, so HexForm works per decoded character, not per
  // byte.
  EXPECT_EQ(kIOHandler::HexForm("\xE2\x82\xAC"), "20ac");
}

}  // namespace
}  // namespace zqrp
