// Devices whose fiscal printer is reached through an OPOS control (connection type OPOS),
// through the built library: a stand-in control built by the tests records its calls and
// answers scripted results, as a control library and, on Windows, as an automation object (a
// COM server registered for the test). Both forms meet the same expectations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "Library.h"
#include "OposControlForms.h"
#ifdef _WIN32
#include "ComClassRegistry.h"
#endif

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;

class OposRequests : public ::testing::Test {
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
  // OPEN on device FP1 with aConnection added to its connection, aParameters to its
  // parameters, and the script.
  Result OpenWith(const std::string& aConnection, const std::string& aParameters,
                  const std::string& aScript) {
    setenv("ZQRP_STANDIN_OPOS_SCRIPT", aScript.c_str(), 1);
    return Call("OPEN",
                "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Opos</LogId><Connection><Type>OPOS"
                "</Type><DeviceName>FP1</DeviceName><ConnectTimeout>3000</ConnectTimeout>" +
                    aConnection + "</Connection><Parameters><Protocol>escpos</Protocol>" +
                    aParameters + "</Parameters></r>");
  }
  // OPEN with the control library aControl (none when empty).
  Result OpenLibrary(const std::string& aControl, const std::string& aScript = "") {
    return OpenWith("", aControl.empty() ? "" : "<OPOSControl>" + aControl + "</OPOSControl>",
                    aScript);
  }
  std::string Trace() const { return ReadFileBytes(fTrace); }

  const std::string fControl = std::string(ZQRP_PLUGIN_DIR) + "/StandInOposControl" + kPluginSuffix;
  const fs::path fTrace =
      fs::temp_directory_path() / ("opos_trace_" + std::to_string(::getpid()) + ".txt");
};

// The stand-in control in each of its forms: the control library named by the parameter
// OPOSControl, and on Windows the automation object named by the connection's ProgID.
class OposDevice : public OposRequests, public ::testing::WithParamInterface<standin::ControlForm> {
 protected:
  void SetUp() override {
    OposRequests::SetUp();
    fForm.Register(GetParam());
  }
  void TearDown() override {
    OposRequests::TearDown();
    fForm.Release();
  }
  // OPEN with the stand-in control (none when !aWithControl) and the script.
  Result Open(bool aWithControl, const std::string& aScript = "") {
    if (!aWithControl) return OpenWith("", "", aScript);
    if (GetParam() == standin::ControlForm::kLibrary) return OpenLibrary(fControl, aScript);
    return OpenWith("<ProgID>ZQRP.StandInOpos</ProgID>", "", aScript);
  }

  standin::ControlFormRegistration fForm;
};

INSTANTIATE_TEST_SUITE_P(, OposDevice, ::testing::ValuesIn(standin::kControlForms),
                         standin::ControlFormName);

TEST_P(OposDevice, OpenClaimsAndEnablesAndCloseUndoesIt) {
  const Result opened = Open(true);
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

TEST_P(OposDevice, FailuresOfOpen) {
  struct Case {
    bool control;
    std::string script, trace, error;
  };
  // A device whose OPEN failed is freed with the call: its transport disables, releases and
  // closes the control, which is then destroyed.
  const std::string freed =
      "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\nDestroy\n";
  const Case cases[] = {
      // Claimed elsewhere: open but not enabled.
      {true, "ClaimDevice=112;ErrorString=Device claimed by another application",
       "Create\nOpen('FP1')\nClaimDevice(3000)\n" + freed,
       "[112] OPOS_E_TIMEOUT - Device claimed by another application"},
      {true, "Open=114;Extended=203;ErrorString=Paper out", "Create\nOpen('FP1')\n" + freed,
       "[114] OPOS_E_EXTENDED [203] OPOS_EFPTR_REC_EMPTY - Paper out"},
      {false, "", "", "[104] OPOS_E_NOSERVICE - No OPOS control is installed for device [FP1]"},
  };
  for (const Case& c : cases) {
    fs::remove(fTrace);
    const Result opened = Open(c.control, c.script);
    EXPECT_EQ(opened.status, -1) << c.script;
    EXPECT_EQ(opened.error, c.error);
    EXPECT_EQ(Trace(), c.trace);
  }
}

TEST_F(OposRequests, ControlLibrariesThatCannotBeUsed) {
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
    const Result opened = OpenLibrary(c.control);
    EXPECT_EQ(opened.status, -1) << c.control;
    EXPECT_EQ(opened.error, c.error);
  }
}

#ifdef _WIN32
// The log of the device an OPEN made.
std::string LogOf(const Result& aOpened) {
  return ReadFileBytes(Utf8Path(Between(aOpened.output, "<LogFileName>", "</LogFileName>")));
}

TEST_F(OposRequests, WithoutAProgIdTheControlOfOposFiscalPrinterIsUsed) {
  const standin::AutomationRegistration registration("OPOS.FiscalPrinter");
  ASSERT_EQ(registration.Result(), S_OK);
  const Result opened = OpenWith("", "", "");
  ASSERT_EQ(opened.status, 0) << opened.error;
  const std::string handle = Between(opened.output, "<Handle>", "</Handle>");
  EXPECT_EQ(Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>").status, 0);
  EXPECT_EQ(Trace(),
            "Create\nOpen('FP1')\nClaimDevice(3000)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n"
            "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\nDestroy\n");
  const std::string log = LogOf(opened);
  EXPECT_NE(log.find(" - ProgID=OPOS.FiscalPrinter\r\n"), std::string::npos) << log;
}

TEST_F(OposRequests, AProgIdWithoutAControlGivesTheBuiltInControl) {
  const Result opened = OpenWith("<ProgID>ZQRP.NotRegistered</ProgID>", "", "");
  EXPECT_EQ(opened.status, -1);
  EXPECT_EQ(opened.error, "[104] OPOS_E_NOSERVICE - No OPOS control is installed for device [FP1]");
  EXPECT_EQ(Trace(), "");
  const std::string log = LogOf(opened);
  EXPECT_NE(log.find(" - No OPOS control is registered as ZQRP.NotRegistered: Invalid class "
                     "string [0x800401F3]\r\n"),
            std::string::npos)
      << log;
}

TEST_F(OposRequests, RegisteredControlsThatCannotBeCreated) {
  // A control whose class refuses to make the object.
  {
    const standin::AutomationRegistration registration;
    ASSERT_EQ(registration.Result(), S_OK);
    const Result opened =
        OpenWith("<ProgID>ZQRP.StandInOpos</ProgID>", "", "CreateInstance=0x80070005");
    EXPECT_EQ(opened.status, -1);
    EXPECT_EQ(opened.error,
              "Unable to create the automation object ZQRP.StandInOpos: Permission denied "
              "[0x80070005]");
  }
  // A control whose server was removed after it was registered.
  const std::wstring classId = L"{6F1D2A43-8B0E-4C57-9A31-2D5E7B90C4E2}";
  const fs::path server =
      fs::temp_directory_path() / ("opos_removed_" + std::to_string(::getpid()) + ".dll");
  ASSERT_EQ(standin::RegisterComClass(L"ZQRP.StandInOposRemoved", classId, server.wstring(),
                                      L"Removed control"),
            S_OK);
  const Result opened = OpenWith("<ProgID>ZQRP.StandInOposRemoved</ProgID>", "", "");
  standin::UnregisterComClass(L"ZQRP.StandInOposRemoved", classId);
  EXPECT_EQ(opened.status, -1);
  // Windows tells that the server's file is missing; Wine that the class is not registered.
  EXPECT_EQ(opened.error, "Unable to create the automation object ZQRP.StandInOposRemoved: " +
                              std::string(UnderWine() ? "Class not registered [0x80040154]"
                                                      : "No such file or directory [0x8007007E]"));
  EXPECT_EQ(Trace(), "");
}

TEST_F(OposRequests, AutomationCallsThatFailGiveAClearError) {
  const standin::AutomationRegistration registration;
  ASSERT_EQ(registration.Result(), S_OK);
  struct Case {
    std::string script, trace, error;
  };
  const std::string control = "[111] OPOS_E_FAILURE - OPOS control ZQRP.StandInOpos: ";
  const Case cases[] = {
      // The control raises an exception: the device is freed as after any failed OPEN.
      {"Raise=ClaimDevice;RaiseText=The printer does not answer",
       "Create\nOpen('FP1')\nSetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\n"
       "Destroy\n",
       control + "ClaimDevice failed: Exception occurred: The printer does not answer "
                 "[0x80020009]"},
      // The control lacks a property: whether the device is enabled cannot be told, so it is not
      // released or closed before it is freed.
      {"Unknown=DeviceEnabled", "Create\nOpen('FP1')\nClaimDevice(3000)\nDestroy\n",
       control + "Reading DeviceEnabled failed: Unknown name [0x80020006]"},
  };
  for (const Case& c : cases) {
    fs::remove(fTrace);
    const Result opened = OpenWith("<ProgID>ZQRP.StandInOpos</ProgID>", "", c.script);
    EXPECT_EQ(opened.status, -1) << c.script;
    EXPECT_EQ(opened.error, c.error);
    EXPECT_EQ(Trace(), c.trace);
  }
}
#endif

}  // namespace
}  // namespace zqrp_abi
