#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/Registry.h"
#include "api/Wrappers.h"
#include "base/Exception.h"

namespace zqrp {
namespace {

// A stand-in driver: answers every operation, records what it saw and fails on request through
// its parameters ("FailOpen", "ThrowInit", "ThrowOperation").
class FakeDevice : public kFiscalPrinterDevice {
 public:
  static inline std::atomic<int> sAlive{0};
  static inline std::vector<std::string> sLoggedErrors;

  explicit FakeDevice(kReceiptPrinterHandler& aHandler)
      : fFailOpen(aHandler.GetBooleanParameter("FailOpen")),
        fThrowInit(aHandler.GetBooleanParameter("ThrowInit")) {
    ++sAlive;
  }
  ~FakeDevice() override { --sAlive; }

  std::string GetLogFileName() const override {
    return "/logs/Fake_<" + std::to_string(fHandle) + ">.log";
  }
  void ResetCustomError() override { ++fResets; }
  void LogError(std::string_view aMessage) override { sLoggedErrors.emplace_back(aMessage); }
  void Init() override {
    ++fInits;
    if (fThrowInit) throw Exception("Init failed");
  }

  void Operation(kReceiptPrinterHandler& aHandler) {
    fLastRequest = fXmlString;
    if (aHandler.GetBooleanParameter("ThrowOperation")) throw Exception("Printer <offline>");
  }
  void Pub_PrintReceipt(kReceiptPrinterHandler& h, _int_PRINTFR_result& r) override {
    Operation(h);
    r.ReceiptNumber = "A&B";
    r.ReceiptText = h.GetParameter("Text");
  }
  void Pub_RePrintReceipt(kReceiptPrinterHandler& h, _int_REPRINTFR_result&) override {
    Operation(h);
  }
  void Pub_PrintXReport(kReceiptPrinterHandler& h, _int_PRINTXR_result&) override { Operation(h); }
  void Pub_PrintZReport(kReceiptPrinterHandler& h, _int_PRINTZR_result&) override { Operation(h); }
  void Pub_PrintNFReceipt(kReceiptPrinterHandler& h, _int_PRINTNFR_result&) override {
    Operation(h);
  }
  void Pub_WriteDisplay(kReceiptPrinterHandler& h, _int_DISPLAY_result&) override { Operation(h); }
  void Pub_OpenDrawer(kReceiptPrinterHandler& h, _int_OPENDR_result&) override { Operation(h); }
  void Pub_GetStatus(kReceiptPrinterHandler& h, _int_GETSTATUS_result& r) override {
    Operation(h);
    ++fStatusQueries;
    r.SerialNumber = "SN1";
  }
  void Pub_SetDateTime(kReceiptPrinterHandler& h, _int_SETDATETIME_result&) override {
    Operation(h);
  }
  void Pub_Open(kReceiptPrinterHandler& h, _int_OPEN_result& r) override {
    Operation(h);
    ++fOpens;
    if (fFailOpen) {
      r.Error = true;
      r.ErrorText = "Connection refused";
      r.LogFileName = GetLogFileName();
    }
  }
  void Pub_Close(kReceiptPrinterHandler& h, _int_CLOSE_result&) override { Operation(h); }
  void Pub_GetDrawerStatus(kReceiptPrinterHandler& h, _int_GETDRSTATUS_result& r) override {
    Operation(h);
    r.IsOpen = true;
  }
  void Pub_Set(kReceiptPrinterHandler& h, _int_SET_result&) override { Operation(h); }
  void Pub_EJReport(kReceiptPrinterHandler& h, _int_EJREPORT_result&) override { Operation(h); }
  void Pub_GetVatTable(kReceiptPrinterHandler& h, _int_GETVATTABLE_result&) override {
    Operation(h);
    ++fVatQueries;
  }
  void Pub_SetVatTable(kReceiptPrinterHandler& h, _int_SETVATTABLE_result&) override {
    Operation(h);
  }
  void Pub_GetDeptTable(kReceiptPrinterHandler& h, _int_GETDEPTTABLE_result&) override {
    Operation(h);
  }
  void Pub_SetDeptTable(kReceiptPrinterHandler& h, _int_SETDEPTTABLE_result&) override {
    Operation(h);
  }
  void Pub_Pay(kReceiptPrinterHandler& h, _int_PAY_result& r) override {
    Operation(h);
    r.TransactionType = ptt_Manual;
    r.PaymentNetwork = zqPaymentNetwork::Other;
  }
  void Pub_GetLotteryReceiptStatus(kReceiptPrinterHandler& h,
                                   _int_GETLOTTERYRCPTSTATUS_result&) override {
    Operation(h);
  }
  void Pub_GetEJFiles(kReceiptPrinterHandler& h, _int_GETEJFILES_result&) override { Operation(h); }

  bool fFailOpen;
  bool fThrowInit;
  int fResets = 0, fInits = 0, fOpens = 0, fStatusQueries = 0, fVatQueries = 0;
  std::string fLastRequest;
};

constexpr const char* kDriver = "FAKE_FRAME_DRIVER";

class CallFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kDriverRegistry::Instance().Register(
        kDriver, {[](kReceiptPrinterHandler& h) { return std::make_unique<FakeDevice>(h); }});
  }

  static CallOutcome Call(const char* aExport, const std::string& aXml) {
    const ExportInfo* info = FindExport(aExport);
    EXPECT_NE(info, nullptr) << aExport;
    return RunExport(*info, [&] { return aXml; });
  }

  static std::string Open(const std::string& aParameters = "") {
    return "<r><Driver>" + std::string(kDriver) + "</Driver><Parameters>" + aParameters +
           "</Parameters></r>";
  }
  // A request for the device with every document the exports under test need.
  static std::string WithHandle(int aHandle, const std::string& aParameters = "") {
    return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters>" + aParameters +
           "</Parameters><Receipt><Type>Sale</Type><Lines/><Taxes/><Payments/></Receipt>"
           "<Payment/><Drawer/><Display/></r>";
  }
  static int HandleOf(const CallOutcome& aOutcome) {
    const auto start = aOutcome.fOutput.find("<Handle>") + 8;
    return std::stoi(aOutcome.fOutput.substr(start, aOutcome.fOutput.find('<', start) - start));
  }
  static FakeDevice& Device(int aHandle) {
    return static_cast<FakeDevice&>(*kDeviceRegistry::Instance().Find(aHandle));
  }
};

TEST_F(CallFrame, OpenRegistersDevicesUnderIncreasingHandles) {
  const CallOutcome first = Call("OPEN", Open());
  ASSERT_EQ(first.fStatus, 0) << first.fErrorMessage;
  const int handle = HandleOf(first);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(first.fOutput, "<Handle>" + std::to_string(handle) +
                               "</Handle>\r\n<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
                               "<LogFileName></LogFileName>");
  FakeDevice& device = Device(handle);
  EXPECT_EQ(device.fOpens, 1);
  EXPECT_EQ(device.fInits, 1);
  EXPECT_EQ(device.fStatusQueries, 1);
  EXPECT_EQ(device.fVatQueries, 1);
  EXPECT_EQ(device.fLastRequest, Open());  // OPEN keeps its request

  const int alive = FakeDevice::sAlive;
  ASSERT_EQ(Call("CLOSE", WithHandle(handle)).fStatus, 0);
  EXPECT_EQ(FakeDevice::sAlive, alive - 1);
  const CallOutcome after = Call("GETSTATUS", WithHandle(handle));
  EXPECT_EQ(after.fStatus, -1);
  EXPECT_EQ(after.fErrorMessage, "Printer Handle not found");

  // Handles are never reused, also after CLOSE.
  const CallOutcome second = Call("OPEN", Open());
  EXPECT_EQ(HandleOf(second), handle + 1);
  Call("CLOSE", WithHandle(handle + 1));
}

TEST_F(CallFrame, FrameMessages) {
  struct Case {
    const char* exportName;
    std::string xml;
    std::string message;
  };
  const Case cases[] = {
      {"PRINTXR", "<r/>", "Fiscal Printer has not previously opened"},
      {"PRINTFR", "<r/>", "Receipt node not found"},
      {"GETSTATUS", "<r><Handle>-3</Handle></r>", "Fiscal Printer has not previously opened"},
      {"OPEN", "<r><Handle>999999</Handle></r>", "Printer Handle not found"},
      {"CLOSE", "<r><Handle>999999</Handle></r>", "Printer Handle not found"},
      {"OPEN", "<r><Driver>fake_frame_driver</Driver></r>",
       "Fiscal Printer Driver [fake_frame_driver] not registered."},
      {"PAY", "<r><Payment/></r>", "Fiscal Printer Driver [] not registered."},
  };
  for (const Case& c : cases) {
    const CallOutcome outcome = Call(c.exportName, c.xml);
    EXPECT_EQ(outcome.fStatus, -1) << c.exportName;
    EXPECT_EQ(outcome.fErrorMessage, c.message) << c.exportName;
  }
}

TEST_F(CallFrame, OperationResultsAndExceptions) {
  const int handle = HandleOf(Call("OPEN", Open()));
  const CallOutcome printed = Call("PRINTFR", WithHandle(handle, "<Text>x &lt; y</Text>"));
  EXPECT_EQ(printed.fStatus, 0);
  EXPECT_NE(printed.fOutput.find("<ReceiptNumber>A&B</ReceiptNumber>"), std::string::npos);
  EXPECT_NE(printed.fOutput.find("<ReceiptText>x &lt; y</ReceiptText>"), std::string::npos);
  EXPECT_GE(Device(handle).fResets, 1);  // a found device has its error state cleared

  // An exception keeps the reset record and names the device log.
  const CallOutcome failed =
      Call("PRINTFR", WithHandle(handle, "<ThrowOperation>true</ThrowOperation>"));
  EXPECT_EQ(failed.fStatus, -1);
  EXPECT_EQ(failed.fErrorMessage, "Printer <offline>");
  EXPECT_NE(failed.fOutput.find("<ReceiptNumber></ReceiptNumber>"), std::string::npos);
  EXPECT_NE(failed.fOutput.find("<ErrorText>Printer &lt;offline&gt;</ErrorText>\r\n"
                                "<LogFileName>/logs/Fake_&lt;" +
                                std::to_string(handle) + "&gt;.log</LogFileName>"),
            std::string::npos);

  // PAY after the operation ran answers MANUAL; after an exception OTHER.
  const CallOutcome paid = Call("PAY", WithHandle(handle));
  EXPECT_NE(paid.fOutput.find("<TransactionType>MANUAL</TransactionType>"), std::string::npos);
  const CallOutcome payFailed =
      Call("PAY", WithHandle(handle, "<ThrowOperation>true</ThrowOperation>"));
  EXPECT_NE(payFailed.fOutput.find("<TransactionType>OTHER</TransactionType>"), std::string::npos);

  const CallOutcome drawer = Call("GETDRSTATUS", WithHandle(handle));
  EXPECT_EQ(drawer.fOutput.substr(0, 21), "<IsOpen>True</IsOpen>");

  // Only some exports keep their request in the device.
  Device(handle).fXmlString = "before";
  Call("DISPLAY", WithHandle(handle));
  EXPECT_EQ(Device(handle).fLastRequest, "before");
  Call("PRINTXR", WithHandle(handle));
  EXPECT_EQ(Device(handle).fLastRequest, WithHandle(handle));
  Call("CLOSE", WithHandle(handle));
}

TEST_F(CallFrame, FailedOpenAndFailuresAfterOpen) {
  const CallOutcome refused = Call("OPEN", Open("<FailOpen>true</FailOpen>"));
  EXPECT_EQ(refused.fStatus, -1);
  EXPECT_EQ(refused.fErrorMessage, "Connection refused");
  EXPECT_EQ(refused.fOutput.substr(0, 19), "<Handle>0</Handle>\r");

  // An exception after a successful open still answers status 0 with the handle.
  FakeDevice::sLoggedErrors.clear();
  const CallOutcome late = Call("OPEN", Open("<ThrowInit>true</ThrowInit>"));
  EXPECT_EQ(late.fStatus, 0);
  EXPECT_GT(HandleOf(late), 0);
  EXPECT_EQ(late.fErrorMessage, "Init failed");
  ASSERT_EQ(FakeDevice::sLoggedErrors.size(), 1u);
  EXPECT_EQ(FakeDevice::sLoggedErrors[0], "Init failed");
  Call("CLOSE", WithHandle(HandleOf(late)));
}

TEST_F(CallFrame, PayCreatesADeviceWithoutOpeningIt) {
  const int before = FakeDevice::sAlive;
  const CallOutcome paid =
      Call("PAY", "<r><Driver>" + std::string(kDriver) + "</Driver><Payment/></r>");
  EXPECT_EQ(paid.fStatus, 0);
  EXPECT_EQ(FakeDevice::sAlive, before + 1);
  EXPECT_EQ(paid.fOutput.find("<Handle>"), std::string::npos);
}

TEST_F(CallFrame, MalformedRequestsAnswerTheFullResetDocument) {
  const CallOutcome outcome = Call("GETVATTABLE", "<r><Handle>1</Handle>");
  EXPECT_EQ(outcome.fStatus, -1);
  EXPECT_EQ(outcome.fErrorMessage.rfind("XML parse error", 0), 0u);
  EXPECT_EQ(outcome.fOutput.rfind("<VATTable>\r\n</VATTable>\r\n<Error>True</Error>", 0), 0u);

  const ExportInfo* info = FindExport("SET");
  const CallOutcome unreadable =
      RunExport(*info, []() -> std::string { throw Exception("The request text is not valid"); });
  EXPECT_EQ(unreadable.fStatus, -1);
  EXPECT_EQ(unreadable.fErrorMessage, "The request text is not valid");
}

TEST_F(CallFrame, CallsFromSeveralThreadsKeepTheRegistriesWhole) {
  std::vector<std::thread> threads;
  std::vector<int> handles(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const int handle = HandleOf(Call("OPEN", Open()));
      for (int i = 0; i < 20; ++i) Call("GETSTATUS", WithHandle(handle));
      handles[static_cast<std::size_t>(t)] = handle;
      Call("CLOSE", WithHandle(handle));
    });
  }
  for (auto& thread : threads) thread.join();
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
  for (const int handle : handles) EXPECT_EQ(kDeviceRegistry::Instance().Find(handle), nullptr);
}

TEST(RequestCodePage, GreekConversionOnlyWhenCpIsGiven) {
  const std::string western =
      "<r><Parameters><CP>GR</CP></Parameters><T>\xC3\x81\xC3\xA8\xC3\xA7\xC3\xAD\xC3\xA1</T></r>";
  EXPECT_EQ(
      ApplyRequestCodePage(western, 1252),
      "<r><Parameters><CP>GR</CP></Parameters><T>\xCE\x91\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1</T></r>");
  const std::string noCp = "<r><Parameters/><T>\xC3\x81</T></r>";
  EXPECT_EQ(ApplyRequestCodePage(noCp, 1252), noCp);
  const std::string emptyCp = "<r>  <Parameters><CP/></Parameters><T>\xC3\x81</T></r>";
  EXPECT_EQ(ApplyRequestCodePage(emptyCp, 1252), emptyCp);
  // CP must sit directly in Parameters of the document element.
  const std::string nested = "<r><X><Parameters><CP>gr</CP></Parameters></X><T>\xC3\x81</T></r>";
  EXPECT_EQ(ApplyRequestCodePage(nested, 1252), nested);
  // Deep nesting is walked without recursion.
  std::string deep = "<r><Parameters><CP>gr</CP></Parameters>";
  for (int i = 0; i < 200000; ++i) deep += "<n>";
  deep += "\xC3\x81";
  for (int i = 0; i < 200000; ++i) deep += "</n>";
  deep += "</r>";
  EXPECT_NE(ApplyRequestCodePage(deep, 1252).find("<n>\xCE\x91</n>"), std::string::npos);
  // Another code page changes only the serialisation.
  EXPECT_EQ(
      ApplyRequestCodePage("<r> <Parameters><CP>it</CP></Parameters><T>\xC3\x81</T></r>", 1252),
      "<r><Parameters><CP>it</CP></Parameters><T>\xC3\x81</T></r>");
}

}  // namespace
}  // namespace zqrp
