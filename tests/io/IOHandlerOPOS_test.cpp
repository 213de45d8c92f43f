#include "io/IOHandlerOPOS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "OposControlForms.h"
#include "PortableEnvironment.h"
#include "TestSupport.h"

namespace zqrp {
namespace {

#ifdef _WIN32
const std::string kStandIn = std::string(ZQRP_PLUGIN_DIR) + "/StandInOposControl.dll";
#else
const std::string kStandIn = std::string(ZQRP_PLUGIN_DIR) + "/StandInOposControl.so";
#endif

// A transport on the stand-in control with the given script; the control's calls go to
// Trace() and the transport's log to Log().
class OposTransport : public ::testing::Test {
 protected:
  // The control is the library aLibrary, else the one of aProgId (on Windows; the default one
  // when empty).
  void Open(const std::string& aScript, const std::string& aLibrary = kStandIn,
            const std::string& aProgId = "") {
    std::filesystem::create_directories(fFolder.Path());
    setenv("ZQRP_STANDIN_OPOS_TRACE", PathText(TracePath()).c_str(), 1);
    setenv("ZQRP_STANDIN_OPOS_SCRIPT", aScript.c_str(), 1);
    kConnection connection;
    connection.fDeviceName = "FP1";
    connection.fOposControl = aLibrary;
    connection.fProgId = aProgId;
    connection.SetConnectTimeout(2500);
    fHandler = std::make_unique<kIOHandler_OPOS>(connection, fFolder.Path().string(), "opos");
    fLogFile = fHandler->GetLogFileName();
  }
  void TearDown() override {
    fHandler.reset();
    unsetenv("ZQRP_STANDIN_OPOS_TRACE");
    unsetenv("ZQRP_STANDIN_OPOS_SCRIPT");
  }
  std::filesystem::path TracePath() const { return fFolder.Path() / "trace.txt"; }
  std::string Trace() const { return test::ReadFile(TracePath()); }
  void ClearTrace() const { std::filesystem::remove(TracePath()); }
  // The log is written by a thread of its own: it is complete once the transport is gone, so
  // reading it ends the transport.
  std::string Log() {
    fHandler.reset();
    return test::ReadFile(fLogFile);
  }
  bool Logged(const std::string& aEntry) {
    return Log().find(aEntry + "\r\n") != std::string::npos;
  }

  static std::string PathText(const std::filesystem::path& aPath) {
    const std::u8string text = aPath.u8string();
    return std::string(text.begin(), text.end());
  }

  test::TemporaryFolder fFolder{"opos_"};
  std::unique_ptr<kIOHandler_OPOS> fHandler;
  std::string fLogFile;
};

// The stand-in control in each of its forms: the control library, and on Windows the automation
// object (registered for the test under its own ProgID). Both record and answer alike, so the
// expectations are the same.
class OposControls : public OposTransport,
                     public ::testing::WithParamInterface<standin::ControlForm> {
 protected:
  void SetUp() override { fForm.Register(GetParam()); }
  void TearDown() override {
    OposTransport::TearDown();
    fForm.Release();
  }
  void Open(const std::string& aScript) {
    if (GetParam() == standin::ControlForm::kLibrary) {
      OposTransport::Open(aScript);
    } else {
      OposTransport::Open(aScript, "", "ZQRP.StandInOpos");
    }
  }

  standin::ControlFormRegistration fForm;
};

INSTANTIATE_TEST_SUITE_P(, OposControls, ::testing::ValuesIn(standin::kControlForms),
                         standin::ControlFormName);

TEST(OposResultCodes, EveryUnifiedPosNameAndUnknownOtherwise) {
  const char* const results[] = {"OPOS_E_CLOSED",     "OPOS_E_CLAIMED",  "OPOS_E_NOTCLAIMED",
                                 "OPOS_E_NOSERVICE",  "OPOS_E_DISABLED", "OPOS_E_ILLEGAL",
                                 "OPOS_E_NOHARDWARE", "OPOS_E_OFFLINE",  "OPOS_E_NOEXIST",
                                 "OPOS_E_EXISTS",     "OPOS_E_FAILURE",  "OPOS_E_TIMEOUT",
                                 "OPOS_E_BUSY",       "OPOS_E_EXTENDED", "OPOS_E_DEPRECATED"};
  for (int code = 101; code <= 115; ++code) {
    EXPECT_STREQ(kIOHandler_OPOS::ResultCodeName(code), results[code - 101]);
  }
  const char* const extended[] = {"OPOS_EFPTR_COVER_OPEN",
                                  "OPOS_EFPTR_JRN_EMPTY",
                                  "OPOS_EFPTR_REC_EMPTY",
                                  "OPOS_EFPTR_SLP_EMPTY",
                                  "OPOS_EFPTR_SLP_FORM",
                                  "OPOS_EFPTR_MISSING_DEVICES",
                                  "OPOS_EFPTR_WRONG_STATE",
                                  "OPOS_EFPTR_TECHNICAL_ASSISTANCE",
                                  "OPOS_EFPTR_CLOCK_ERROR",
                                  "OPOS_EFPTR_FISCAL_MEMORY_FULL",
                                  "OPOS_EFPTR_FISCAL_MEMORY_DISCONNECTED",
                                  "OPOS_EFPTR_FISCAL_TOTALS_ERROR",
                                  "OPOS_EFPTR_BAD_ITEM_QUANTITY",
                                  "OPOS_EFPTR_BAD_ITEM_AMOUNT",
                                  "OPOS_EFPTR_BAD_ITEM_DESCRIPTION",
                                  "OPOS_EFPTR_RECEIPT_TOTAL_OVERFLOW",
                                  "OPOS_EFPTR_BAD_VAT",
                                  "OPOS_EFPTR_BAD_PRICE",
                                  "OPOS_EFPTR_BAD_DATE",
                                  "OPOS_EFPTR_NEGATIVE_TOTAL",
                                  "OPOS_EFPTR_WORD_NOT_ALLOWED",
                                  "OPOS_EFPTR_BAD_LENGTH",
                                  "OPOS_EFPTR_MISSING_SET_CURRENCY",
                                  "OPOS_EFPTR_DAY_END_REQUIRED"};
  for (int code = 201; code <= 224; ++code) {
    EXPECT_STREQ(kIOHandler_OPOS::ResultCodeName(code), extended[code - 201]);
  }
  for (const int code : {-1, 0, 1, 100, 116, 200, 225, 1000}) {
    EXPECT_STREQ(kIOHandler_OPOS::ResultCodeName(code), "UNKNOWN") << code;
  }
}

TEST_P(OposControls, CheckResultBuildsTheErrorState) {
  Open("Extended=203;ErrorString=Carta esaurita;PrintRecSubtotal=114");
  struct Case {
    std::int32_t code;
    std::string text;
  };
  // The extended code is added to OPOS_E_EXTENDED only.
  const Case cases[] = {
      {112, "[112] OPOS_E_TIMEOUT - Carta esaurita"},
      {114, "[114] OPOS_E_EXTENDED [203] OPOS_EFPTR_REC_EMPTY - Carta esaurita"},
      {999, "[999] UNKNOWN - Carta esaurita"},
  };
  for (const Case& c : cases) {
    fHandler->PrintRecSubtotal(0);  // makes the control's error text current
    EXPECT_FALSE(fHandler->CheckResult(c.code));
    EXPECT_TRUE(fHandler->ErrorFound());
    EXPECT_EQ(fHandler->ErrorCode(), c.code);
    EXPECT_EQ(fHandler->ErrorMessage(), c.text);
  }
  EXPECT_TRUE(fHandler->CheckResult(0));
  EXPECT_FALSE(fHandler->ErrorFound());
  EXPECT_EQ(fHandler->ErrorCode(), 0);
  EXPECT_EQ(fHandler->ErrorMessage(), "");
  for (const Case& c : cases) EXPECT_TRUE(Logged(" - ERROR - " + c.text)) << c.text;
}

TEST_P(OposControls, ConnectOpensClaimsAndEnablesAndDisconnectUndoesIt) {
  Open("");
  EXPECT_TRUE(fHandler->Connect());
  EXPECT_TRUE(fHandler->GetConnected());
  EXPECT_FALSE(fHandler->ErrorFound());
  EXPECT_EQ(Trace(),
            "Create\nOpen('FP1')\nClaimDevice(2500)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n");
  ClearTrace();
  EXPECT_TRUE(fHandler->Disconnect());
  EXPECT_FALSE(fHandler->GetConnected());
  EXPECT_EQ(Trace(), "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\n");
  // A second connect of a connected transport disconnects first.
  EXPECT_TRUE(fHandler->Connect());
  ClearTrace();
  EXPECT_TRUE(fHandler->Connect());
  EXPECT_EQ(Trace(),
            "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\nOpen('FP1')\n"
            "ClaimDevice(2500)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n");
  // Destruction disconnects and frees the control.
  ClearTrace();
  fHandler.reset();
  EXPECT_EQ(Trace(), "SetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\nClose\nDestroy\n");
  for (const char* entry :
       {" - DeviceName=FP1", " - [Connect]->Open(FP1)", " - [Connect]->ClaimDevice(2500)",
        " - [Connect]->DeviceEnabled:=true", " - [Disconnect]->DeviceEnabled:=false",
        " - [Disconnect]->ReleaseDevice", " - [Disconnect]->Close"}) {
    EXPECT_TRUE(Logged(entry)) << entry;
  }
}

TEST_P(OposControls, FailedStepsOfConnect) {
  struct Case {
    std::string script, trace, error;
  };
  const Case cases[] = {
      {"Open=109;ErrorString=Unknown device", "Create\nOpen('FP1')\n",
       "[109] OPOS_E_NOEXIST - Unknown device"},
      {"ClaimDevice=112;ErrorString=Claimed by another process",
       "Create\nOpen('FP1')\nClaimDevice(2500)\n",
       "[112] OPOS_E_TIMEOUT - Claimed by another process"},
      {"SetDeviceEnabled=108;ErrorString=Printer off line",
       "Create\nOpen('FP1')\nClaimDevice(2500)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n",
       "[108] OPOS_E_OFFLINE - Printer off line"},
  };
  for (const Case& c : cases) {
    fHandler.reset();
    std::filesystem::remove_all(fFolder.Path());
    Open(c.script);
    // The device is left open but not enabled, the failure in the error state.
    EXPECT_FALSE(fHandler->Connect()) << c.script;
    EXPECT_TRUE(fHandler->GetConnected());
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(fHandler->ErrorMessage(), c.error);
  }
}

TEST_P(OposControls, FiscalWrappersPassTheirArgumentsAndLogTheCall) {
  Open("");
  ClearTrace();
  struct Case {
    std::function<bool()> call;
    std::string trace, log;
  };
  const Case cases[] = {
      {[&] { return fHandler->PrintRecItem("C1", "Caffe' d'orzo", 15000, "pz", 2, 12000, 18000); },
       "PrintRecItem('Caffe' d'orzo', 18000, 1500, 2, 12000, 'pz')",
       "[PrintRecItem]->PrintRecItem('Caffe'' d''orzo', 1.8, 1500, 2, 1.2, 'pz')"},
      {[&] { return fHandler->PrintRecItemVoid("C1", "Pane", 1234567, "kg", 1, 125000, -99999); },
       "PrintRecItemVoid('Pane', -99999, 123456, 1, 125000, 'kg')",
       "[PrintRecItemVoid]->PrintRecItemVoid('Pane', -9.9999, 123456, 1, 12.5, 'kg')"},
      {[&] { return fHandler->PrintRecRefund("C1", "Reso", 10000, "", 3, 50000, 50000); },
       "PrintRecRefund('Reso', 50000, 3)", "[PrintRecRefund]->PrintRecRefund('Reso', 5, 3)"},
      {[&] { return fHandler->PrintRecSubtotal(1234567890); }, "PrintRecSubtotal(1234567890)",
       "[PrintRecSubtotal]->PrintRecSubtotal(123456.789)"},
      {[&] { return fHandler->PrintRecMessage("Grazie"); }, "PrintRecMessage('Grazie')",
       "[PrintRecMessage]->PrintRecMessage('Grazie')"},
      {[&] { return fHandler->PrintRecItemAdjustment(1, "Sconto", 5000, 2); },
       "PrintRecItemAdjustment(1, 'Sconto', 5000, 2)",
       "[PrintRecItemAdjustment]->PrintRecItemAdjustment(1, 'Sconto', 0.5, 2)"},
      {[&] { return fHandler->PrintRecSubtotalAdjustment(2, "Sconto", 10000); },
       "PrintRecSubtotalAdjustment(2, 'Sconto', 10000)",
       "[PrintRecSubtotalAdjustment]->PrintRecSubtotalAdjustment(2, 'Sconto', 1)"},
      {[&] { return fHandler->PrintRecTotal(180000, 200000, "Contanti"); },
       "PrintRecTotal(180000, 200000, 'Contanti')",
       "[PrintRecTotal]->PrintRecTotal(18, 20, 'Contanti')"},
      {[&] { return fHandler->PrintRecNotPaid(25000, "Ticket"); },
       "PrintRecNotPaid('Ticket', 25000)", "[PrintRecNotPaid]->PrintRecNotPaid('Ticket', 2.5)"},
      {[&] { return fHandler->PrintRecTaxid("IT01234567890"); }, "PrintRecTaxID('IT01234567890')",
       "[PrintRecTaxid]->PrintRecTaxID('IT01234567890')"},
      {[&] { return fHandler->PrintNormal("Riga"); }, "PrintNormal(2, 'Riga')",
       "[PrintNormal]->PrintNormal(2, 'Riga')"},
      {[&] { return fHandler->BeginFiscalReceipt(); }, "BeginFiscalReceipt(1)",
       "[BeginFiscalReceipt]->BeginFiscalReceipt(True)"},
      {[&] { return fHandler->EndFiscalReceipt(); }, "EndFiscalReceipt(0)",
       "[EndFiscalReceipt]->EndFiscalReceipt(False)"},
      {[&] { return fHandler->BeginNonFiscal(); }, "BeginNonFiscal",
       "[BeginNonFiscal]->BeginNonFiscal"},
      {[&] { return fHandler->EndNonFiscal(); }, "EndNonFiscal", "[EndNonFiscal]->EndNonFiscal"},
      {[&] { return fHandler->ResetPrinter(); }, "ResetPrinter", "[ResetPrinter]->ResetPrinter"},
      {[&] { return fHandler->BeginTraining(); }, "BeginTraining",
       "[BeginTraining]->BeginTraining"},
      {[&] { return fHandler->EndTraining(); }, "EndTraining", "[EndTraining]->EndTraining"},
      {[&] { return fHandler->PrintXReport(); }, "PrintXReport", "[PrintXReport]->PrintXReport"},
      {[&] { return fHandler->PrintZReport(); }, "PrintZReport", "[PrintZReport]->PrintZReport"},
      {[&] {
         return fHandler->SetDate(DateTime::FromParts({2026, 3, 7, 9, 5, 59, 0}));
       },
       "SetDate('070320260905')", "[SetDate]->SetDate('070320260905')"},
      {[&] { return fHandler->SetPreLine("Reparto 1"); }, "SetPreLine('Reparto 1')",
       "[SetPreLine]->PreLine:='Reparto 1'"},
      {[&] { return fHandler->SetFiscalReceiptType(4); }, "SetFiscalReceiptType(4)",
       "[SetFiscalReceiptType]->FiscalReceiptType:=4"},
  };
  for (const Case& c : cases) {
    ClearTrace();
    EXPECT_TRUE(c.call()) << c.trace;
    EXPECT_EQ(Trace(), c.trace + "\n");
  }
  // A quantity whose thousandths do not fit the control's argument is refused before the call.
  ClearTrace();
  EXPECT_EQ(test::ErrorOf(
                [&] { fHandler->PrintRecItem("", "X", 100000000000000LL, "", 1, 10000, 10000); }),
            "Quantity 10000000000 is out of range");
  EXPECT_EQ(Trace(), "");
  for (const Case& c : cases) EXPECT_TRUE(Logged(" - " + c.log)) << c.log;
}

TEST_P(OposControls, WrapperFailuresGoToTheErrorState) {
  Open("PrintRecTotal=114;Extended=220;ErrorString=Totale negativo;GetData=106");
  EXPECT_FALSE(fHandler->PrintRecTotal(-10000, 0, "Contanti"));
  EXPECT_EQ(fHandler->ErrorMessage(),
            "[114] OPOS_E_EXTENDED [220] OPOS_EFPTR_NEGATIVE_TOTAL - Totale negativo");
  std::int32_t optArgs = 7;
  std::string data = "old";
  EXPECT_FALSE(fHandler->GetData(3, optArgs, data));
  EXPECT_EQ(data, "");
  EXPECT_EQ(fHandler->ErrorMessage(), "[106] OPOS_E_ILLEGAL - Totale negativo");
}

TEST_P(OposControls, InOutValuesOfGetDataAndDirectIO) {
  Open("");
  std::int32_t optArgs = 7;
  std::string data;
  EXPECT_TRUE(fHandler->GetData(3, optArgs, data));
  EXPECT_EQ(data, "data3");
  EXPECT_EQ(optArgs, 8);
  std::int32_t value = 21;
  std::string text = "it's";
  EXPECT_TRUE(fHandler->DirectIO(9, value, text));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(text, "it's-done");
  EXPECT_TRUE(Logged(" - [GetData]->GetData(3, 7)"));
  EXPECT_TRUE(Logged(" - [DirectIO]->DirectIO(9, 21, 'it''s')"));
  EXPECT_TRUE(Logged(" - [DirectIO]->Output(Data:=42, Obj:='it''s-done')"));
}

TEST_P(OposControls, AdditionalTrailerLinesAccumulate) {
  Open("");
  ClearTrace();
  EXPECT_TRUE(fHandler->SetAdditionalTrailerLine("A", true));
  EXPECT_TRUE(fHandler->SetAdditionalTrailerLine("B", false));
  EXPECT_EQ(Trace(), "SetAdditionalTrailer('A')\nSetAdditionalTrailer('AB\r\n')\n");
  EXPECT_TRUE(Logged(" - [SetAdditionalTrailerLine]->AdditionalTrailer:='A'"));
}

TEST_P(OposControls, PrinterDate) {
  struct Case {
    std::string script;
    bool ok;
    DateTime date;  // zero: now
    std::string error;
  };
  const Case cases[] = {
      {"Date=311220262359", true, DateTime::FromParts({2026, 12, 31, 23, 59, 0, 0}), ""},
      {"Date=010120260000", true, DateTime::FromParts({2026, 1, 1, 0, 0, 0, 0}), ""},
      {"GetDate=111;ErrorString=Clock error", false, {}, "[111] OPOS_E_FAILURE - Clock error"},
      {"Date=310220261200",
       false,
       {},
       "[GetDate] The control's date '310220261200' is not a valid date in the form ddmmyyyyhhnn"},
      {"Date=2026-12-31",
       false,
       {},
       "[GetDate] The control's date '2026-12-31' is not a valid date in the form ddmmyyyyhhnn"},
  };
  for (const Case& c : cases) {
    fHandler.reset();
    std::filesystem::remove_all(fFolder.Path());
    Open(c.script);
    DateTime date;
    const DateTime before = DateTime::Now();
    EXPECT_EQ(fHandler->GetDate(date), c.ok) << c.script;
    const DateTime after = DateTime::Now();
    if (c.date.IsZero()) {
      EXPECT_GE(date, before) << c.script;
      EXPECT_LE(date, after) << c.script;
    } else {
      EXPECT_EQ(date, c.date) << c.script;
    }
    EXPECT_EQ(fHandler->ErrorMessage(), c.error);
  }
}

TEST_P(OposControls, PropertiesAreReadAndLogged) {
  Open("");
  bool value = false;
  EXPECT_TRUE(fHandler->GetRecEmpty(value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(fHandler->GetRecNearEnd(value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(fHandler->GetTrainingModeActive(value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(fHandler->GetCoverOpen(value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(fHandler->GetDayOpened(value));
  EXPECT_TRUE(value);
  std::int32_t state = 0;
  EXPECT_TRUE(fHandler->PrinterState(state));
  EXPECT_EQ(state, 4);
  EXPECT_TRUE(fHandler->RemainingFiscalMemory());
  for (const char* entry :
       {" - [GetRecEmpty]->RecEmpty=True", " - [GetRecNearEnd]->RecNearEnd=False",
        " - [GetTrainingModeActive]->TrainingModeActive=True", " - [GetCoverOpen]->CoverOpen=False",
        " - [GetDayOpened]->DayOpened=True", " - [PrinterState]->PrinterState=4",
        " - [RemainingFiscalMemory]->RemainingFiscalMemory=3650"}) {
    EXPECT_TRUE(Logged(entry)) << entry;
  }
}

TEST_P(OposControls, TextOperationsAreUnsupported) {
  Open("");
  EXPECT_EQ(test::ErrorOf([&] { fHandler->Write("x"); }), "Write Unsupported");
  EXPECT_EQ(test::ErrorOf([&] { fHandler->ReadUpTo({'\n'}); }), "ReadUpto Unsupported");
  EXPECT_EQ(test::ErrorOf([&] { fHandler->ReadChars(1); }), "ReadChars Unsupported");
  EXPECT_EQ(test::ErrorOf([&] { fHandler->ReadAll(); }), "ReadAll Unsupported");
  EXPECT_EQ(test::ErrorOf([&] { fHandler->InputBufferContainsData(); }),
            "InputBufferContainsData Unsupported");
  EXPECT_EQ(fHandler->DecodeError(114), "");
  fHandler->ClearBuffers();
  fHandler->SetParameter("a", "b");
  EXPECT_FALSE(fHandler->ErrorFound());
}

TEST_F(OposTransport, TheBuiltInControlReachesNoService) {
  // No control library, and no control registered under the ProgID (Windows looks it up, the
  // default one when none is named; other systems accept the ProgID and leave it unused).
  struct Case {
    std::string progId, note;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"",
       " - No OPOS control is registered as OPOS.FiscalPrinter: Invalid class string "
       "[0x800401F3]"},
      {"ZQRP.NotRegistered",
       " - No OPOS control is registered as ZQRP.NotRegistered: Invalid class string "
       "[0x800401F3]"},
  };
#else
  const Case cases[] = {{"", ""}, {"ZQRP.NotRegistered", ""}};
#endif
  for (const Case& c : cases) {
    fHandler.reset();
    std::filesystem::remove_all(fFolder.Path());
    Open("", "", c.progId);
    EXPECT_FALSE(fHandler->Connect());
    EXPECT_TRUE(fHandler->GetConnected());
    const std::string error =
        "[104] OPOS_E_NOSERVICE - No OPOS control is installed for device [FP1]";
    EXPECT_EQ(fHandler->ErrorMessage(), error);
    EXPECT_EQ(fHandler->ErrorCode(), 104);
    EXPECT_FALSE(fHandler->BeginFiscalReceipt());
    EXPECT_EQ(fHandler->ErrorMessage(), error);
    EXPECT_FALSE(fHandler->SetAdditionalTrailerLine("A", true));
    EXPECT_EQ(Trace(), "");
    const std::string log = Log();
    if (c.note.empty()) {
      EXPECT_EQ(log.find("registered"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(c.note + "\r\n"), std::string::npos) << log;
    }
  }
}

TEST_F(OposTransport, ControlLibrariesThatCannotBeUsed) {
#ifdef _WIN32
  const std::string missing = (fFolder.Path() / "none.dll").string();
  const std::string notFound =
      "Unable to Load Library " + missing + ". No such file or directory [126]";
  const std::string transport = std::string(ZQRP_PLUGIN_DIR) + "/StandInTransport.dll";
#else
  const std::string missing = (fFolder.Path() / "none.so").string();
  const std::string notFound = "Unable to Load Library " + missing + ". " + missing +
                               ": cannot open shared object file: No such file or directory [126]";
  const std::string transport = std::string(ZQRP_PLUGIN_DIR) + "/StandInTransport.so";
#endif
  EXPECT_EQ(test::ErrorOf([&] { Open("", missing); }), notFound);
  // A library that is not a control lacks the entry points.
  EXPECT_EQ(test::ErrorOf([&] { Open("", transport); }),
            "Unable to get address for procedure ZQRP_OPOS_Create");
}

#ifdef _WIN32
// The automation object's own failures and its thread (Windows).
class OposAutomation : public OposTransport {
 protected:
  void SetUp() override { ASSERT_EQ(fRegistration.Result(), S_OK); }
  void Open(const std::string& aScript) {
    OposTransport::Open(aScript, "", standin::kStandInProgId);
  }
  standin::AutomationRegistration fRegistration;
};

TEST_F(OposAutomation, FailedAutomationCallsAnswerOposFailure) {
  struct Case {
    std::string script;
    std::function<bool()> call;
    std::string trace;
    std::int32_t code;
    std::string error;
    std::string log;  // the error's line, when it is not the error itself
  };
  const std::string control = "OPOS control ZQRP.StandInOpos: ";
  const std::string failure = "[111] OPOS_E_FAILURE - " + control;
  const Case cases[] = {
      // An exception the object raises, with its description.
      {"Raise=PrintRecTotal;RaiseText=Paper jam",
       [&] { return fHandler->PrintRecTotal(180000, 200000, "Contanti"); }, "", 111,
       failure + "PrintRecTotal failed: Exception occurred: Paper jam [0x80020009]", ""},
      // A member the object does not know.
      {"Unknown=PrintRecTaxID", [&] { return fHandler->PrintRecTaxid("IT01234567890"); }, "", 111,
       failure + "PrintRecTaxID failed: Unknown name [0x80020006]", ""},
      // A property the object refuses to take, or to give.
      {"Raise=PreLine;RaiseText=Not now", [&] { return fHandler->SetPreLine("Reparto 1"); }, "",
       111, failure + "Setting PreLine failed: Exception occurred: Not now [0x80020009]", ""},
      {"Unknown=ResultCode", [&] { return fHandler->SetFiscalReceiptType(4); },
       "SetFiscalReceiptType(4)\n", 111,
       failure + "Reading ResultCode failed: Unknown name [0x80020006]", ""},
      {"Raise=RecEmpty;RaiseText=Sensor fault",
       [&] {
         bool empty = false;
         return fHandler->GetRecEmpty(empty);
       },
       "", 111, failure + "Reading RecEmpty failed: Exception occurred: Sensor fault [0x80020009]",
       "[GetRecEmpty]:" + control +
           "Reading RecEmpty failed: Exception occurred: Sensor fault [0x80020009]"},
      {"Unknown=RemainingFiscalMemory", [&] { return fHandler->RemainingFiscalMemory(); }, "", 111,
       failure + "Reading RemainingFiscalMemory failed: Unknown name [0x80020006]",
       "[RemainingFiscalMemory]:" + control +
           "Reading RemainingFiscalMemory failed: Unknown name [0x80020006]"},
      // The reading of the failure's details fails: its reason is the error text.
      {"PrintRecSubtotal=114;Raise=ResultCodeExtended;RaiseText=Lost",
       [&] { return fHandler->PrintRecSubtotal(10000); }, "PrintRecSubtotal(10000)\n", 114,
       "[114] OPOS_E_EXTENDED - " + control +
           "Reading ResultCodeExtended failed: Exception occurred: Lost [0x80020009]",
       ""},
      {"PrintRecSubtotal=106;Unknown=ErrorString",
       [&] { return fHandler->PrintRecSubtotal(10000); }, "PrintRecSubtotal(10000)\n", 106,
       "[106] OPOS_E_ILLEGAL - " + control +
           "Reading ErrorString failed: Unknown name [0x80020006]",
       ""},
  };
  for (const Case& c : cases) {
    fHandler.reset();
    std::filesystem::remove_all(fFolder.Path());
    Open(c.script);
    ClearTrace();
    EXPECT_FALSE(c.call()) << c.script;
    EXPECT_EQ(fHandler->ErrorCode(), c.code);
    EXPECT_EQ(fHandler->ErrorMessage(), c.error);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_TRUE(Logged(" - ERROR - " + (c.log.empty() ? c.error : c.log))) << c.script;
  }
}

TEST_F(OposAutomation, OutputsOfAFailedCallAreLeftAsTheyWere) {
  Open("Raise=GetData,DirectIO;RaiseText=Busy");
  std::int32_t optArgs = 7;
  std::string data = "old";
  EXPECT_FALSE(fHandler->GetData(3, optArgs, data));
  EXPECT_EQ(optArgs, 7);
  EXPECT_EQ(data, "");
  std::int32_t value = 21;
  std::string text = "it's";
  EXPECT_FALSE(fHandler->DirectIO(9, value, text));
  EXPECT_EQ(value, 21);
  EXPECT_EQ(text, "it's");
  EXPECT_EQ(fHandler->ErrorMessage(),
            "[111] OPOS_E_FAILURE - OPOS control ZQRP.StandInOpos: "
            "DirectIO failed: Exception occurred: Busy [0x80020009]");
}

TEST_F(OposAutomation, CallsFromAnyThreadRunOnTheControlsOwnThread) {
  // The stand-in, like an apartment-threaded control, answers RPC_E_WRONG_THREAD to a call from
  // a thread other than the one that made it.
  std::thread([&] { Open(""); }).join();
  std::thread([&] { EXPECT_TRUE(fHandler->Connect()) << fHandler->ErrorMessage(); }).join();
  std::thread([&] {
    EXPECT_TRUE(fHandler->PrintRecMessage("Grazie")) << fHandler->ErrorMessage();
  }).join();
  EXPECT_TRUE(fHandler->Disconnect()) << fHandler->ErrorMessage();
  fHandler.reset();
  EXPECT_EQ(Trace(),
            "Create\nOpen('FP1')\nClaimDevice(2500)\nSetDeviceEnabled(1)\nGetDeviceEnabled\n"
            "PrintRecMessage('Grazie')\nSetDeviceEnabled(0)\nGetDeviceEnabled\nReleaseDevice\n"
            "Close\nDestroy\n");
}

TEST_F(OposAutomation, TheControlsWindowMessagesAreDispatchedBetweenCalls) {
  // The stand-in posts a message to its window after BeginFiscalReceipt; it is handled before
  // the next call runs.
  Open("Post=BeginFiscalReceipt");
  ClearTrace();
  EXPECT_TRUE(fHandler->BeginFiscalReceipt());
  EXPECT_TRUE(fHandler->EndFiscalReceipt());
  EXPECT_EQ(Trace(), "BeginFiscalReceipt(1)\nMessage\nEndFiscalReceipt(0)\n");
}

TEST_F(OposAutomation, ARegisteredControlThatCannotBeCreated) {
  EXPECT_EQ(test::ErrorOf([&] { Open("CreateInstance=0x80070005"); }),
            "Unable to create the automation object ZQRP.StandInOpos: Permission denied "
            "[0x80070005]");
  EXPECT_EQ(Trace(), "");
}
#endif

}  // namespace
}  // namespace zqrp
