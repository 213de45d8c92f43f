// Devices whose fiscal printer is reached through an OPOS control (connection type OPOS),
// through the built library: a stand-in control library built by the tests records its calls
// and answers scripted results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Library.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;

class OposDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove(fTrace);
    setenv("ZQRP_STANDIN_OPOS_TRACE", PathUtf8(fTrace).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZQRP_STANDIN_OPOS_TRACE");
    unsetenv("ZQRP_STANDIN_OPOS_SCRIPT");
    fs::remove(fTrace);
  }
  // OPEN on device FP1 with the control library aControl (none when empty) and the script.
  Result Open(const std::string& aControl, const std::string& aScript = "") {
    setenv("ZQRP_STANDIN_OPOS_SCRIPT", aScript.c_str(), 1);
    return Call("OPEN",
                "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Opos</LogId><Connection><Type>OPOS"
                "</Type><DeviceName>FP1</DeviceName><ConnectTimeout>3000</ConnectTimeout>"
                "</Connection><Parameters><Protocol>escpos</Protocol>" +
                    (aControl.empty() ? "" : "<OPOSControl>" + aControl + "</OPOSControl>") +
                    "</Parameters></r>");
  }
  std::string Trace() const { return ReadFileBytes(fTrace); }

  const std::string fControl = std::string(ZQRP_PLUGIN_DIR) + "/StandInOposControl" + kPluginSuffix;
  const fs::path fTrace =
      fs::temp_directory_path() / ("opos_trace_" + std::to_string(::getpid()) + ".txt");
};

TEST_F(OposDevice, OpenClaimsAndEnablesAndCloseUndoesIt) {
  const Result opened = Open(fControl);
  ASSERT_EQ(opened.status, 0) << opened.error;
  EXPECT_EQ(Trace(),
            "Create\nOpen('FP1')\nClaimDevice(3000)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n");
  const std::string handle = Between(opened.output, "<Handle>", "</Handle>");
  const std::string logFile = Between(opened.output, "<LogFileName>", "</LogFileName>");
  const Result closed = Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>");
  EXPECT_EQ(closed.status, 0) << closed.error;
  EXPECT_EQ(Trace(),
            "Create\nOpen('FP1')\nClaimDevice(3000)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n"
            "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\nDestroy\n");
  const std::string log = ReadFileBytes(logFile);
  for (const char* entry :
       {" - kIOHandler_OPOS\r\n", " - DeviceName=FP1\r\n", " - [Connect]->Open(FP1)\r\n",
        " - [Connect]->ClaimDevice(3000)\r\n", " - [Connect]->DeviceEnabled:=true\r\n",
        " - [Disconnect]->DeviceEnabled:=false\r\n", " - [Disconnect]->ReleaseDevice\r\n",
        " - [Disconnect]->Close\r\n"}) {
    EXPECT_NE(log.find(entry), std::string::npos) << entry << log;
  }
}

TEST_F(OposDevice, FailuresOfOpen) {
  struct Case {
    std::string control, script, trace, error;
  };
  // A device whose OPEN failed is freed with the call: its transport disables, releases and
  // closes the control, which is then destroyed.
  const std::string freed =
      "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\nDestroy\n";
  const Case cases[] = {
      // Claimed elsewhere: open but not enabled.
      {fControl, "ClaimDevice=112;ErrorString=Device claimed by another application",
       "Create\nOpen('FP1')\nClaimDevice(3000)\n" + freed,
       "[112] OPOS_E_TIMEOUT - Device claimed by another application"},
      {fControl, "Open=114;Extended=203;ErrorString=Paper out", "Create\nOpen('FP1')\n" + freed,
       "[114] OPOS_E_EXTENDED [203] OPOS_EFPTR_REC_EMPTY - Paper out"},
      {"", "", "", "[104] OPOS_E_NOSERVICE - No OPOS control is installed for device [FP1]"},
  };
  for (const Case& c : cases) {
    fs::remove(fTrace);
    const Result opened = Open(c.control, c.script);
    EXPECT_EQ(opened.status, -1) << c.script;
    EXPECT_EQ(opened.error, c.error);
    EXPECT_EQ(Trace(), c.trace);
  }
}

TEST_F(OposDevice, ControlLibrariesThatCannotBeUsed) {
  const std::string missing = PathUtf8(fs::temp_directory_path() /
                                       ("opos_none_" + std::to_string(::getpid()) + kPluginSuffix));
  const std::string transport = std::string(ZQRP_PLUGIN_DIR) + "/StandInTransport" + kPluginSuffix;
  struct Case {
    std::string control, error;
  };
  const Case cases[] = {
#ifdef _WIN32
      {missing, "Unable to Load Library " + missing + ". No such file or directory [126]"},
#else
      {missing, "Unable to Load Library " + missing + ". " + missing +
                    ": cannot open shared object file: No such file or directory [126]"},
#endif
      {transport, "Unable to get address for procedure ZQRP_OPOS_Create"},
  };
  for (const Case& c : cases) {
    const Result opened = Open(c.control);
    EXPECT_EQ(opened.status, -1) << c.control;
    EXPECT_EQ(opened.error, c.error);
  }
}

}  // namespace
}  // namespace zqrp_abi
