#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "RecordingDevice.h"
#include "api/Registry.h"
#include "api/Wrappers.h"
#include "base/Exception.h"
#include "platform/DynamicLibrary.h"

namespace zqrp {
namespace {

constexpr const char* kDriver = "ZQRP_TEST_DRIVER";
// A printer address where nothing listens: connecting fails at once and is only logged.
constexpr const char* kConnection =
    "<Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>9</Port></Connection>";

class CallFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterRecordingDriver(); }

  static CallOutcome Call(const char* aExport, const std::string& aXml) {
    const ExportInfo* info = FindExport(aExport);
    EXPECT_NE(info, nullptr) << aExport;
    return RunExport(*info, [&] { return aXml; });
  }

  static std::string Open(const std::string& aParameters = "") {
    return "<r><Driver>" + std::string(kDriver) + "</Driver>" + kConnection + "<Parameters>" +
           aParameters + "</Parameters></r>";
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
  static test::RecordingDevice& Device(int aHandle) {
    return static_cast<test::RecordingDevice&>(*kDeviceRegistry::Instance().Find(aHandle));
  }
  static int Count(const test::RecordingDevice& aDevice, const std::string& aCall) {
    return static_cast<int>(std::count(aDevice.fCalls.begin(), aDevice.fCalls.end(), aCall));
  }
};

TEST_F(CallFrame, OpenRegistersDevicesUnderIncreasingHandles) {
  const CallOutcome first = Call("OPEN", Open());
  ASSERT_EQ(first.fStatus, 0) << first.fErrorMessage;
  const int handle = HandleOf(first);
  EXPECT_GT(handle, 0);
  auto& device = Device(handle);
  const std::string logFile = device.GetLogFileName();
  EXPECT_EQ(first.fOutput, "<Handle>" + std::to_string(handle) +
                               "</Handle>\r\n<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
                               "<LogFileName>" +
                               logFile + "</LogFileName>");
  // Open, then the driver's set-up, one status and one VAT query.
  EXPECT_EQ(device.fCalls, (std::vector<std::string>{"Init", "GetDeviceStatus", "ReadVatTable"}));
  EXPECT_EQ(device.fXmlString, Open());  // OPEN keeps its request
  EXPECT_EQ(device.fSerialNumber, "TESTSN");

  const std::weak_ptr<kFiscalPrinterDevice> watch = kDeviceRegistry::Instance().Find(handle);
  ASSERT_EQ(Call("CLOSE", WithHandle(handle)).fStatus, 0);
  EXPECT_TRUE(watch.expired());  // freed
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
      {"OPEN", "<r><Driver>zqrp_test_driver</Driver></r>",
       "Fiscal Printer Driver [zqrp_test_driver] not registered."},
      {"PAY", "<r><Payment/></r>", "Fiscal Printer Driver [] not registered."},
      {"OPEN", "<r><Driver>ZQRP_TEST_DRIVER</Driver></r>",
       "[104] OPOS_E_NOSERVICE - No OPOS control is installed for device []"},
      {"OPEN",
       "<r><Driver>ZQRP_TEST_DRIVER</Driver><LogId>../x</LogId>" + std::string(kConnection) +
           "</r>",
       "Log file name [ZQRP_TEST_DRIVER_../x] is not valid: Driver and LogId must not contain "
       "\"/\", \"\\\", \"..\" or control characters"},
  };
  for (const Case& c : cases) {
    const CallOutcome outcome = Call(c.exportName, c.xml);
    EXPECT_EQ(outcome.fStatus, -1) << c.exportName;
    EXPECT_EQ(outcome.fErrorMessage, c.message) << c.exportName;
  }
}

TEST_F(CallFrame, OperationResultsAndExceptions) {
  const int handle = HandleOf(Call("OPEN", Open("<GetReceiptText>true</GetReceiptText>")));
  const CallOutcome printed =
      Call("PRINTFR", WithHandle(handle, "<GetReceiptText>true</GetReceiptText>"));
  EXPECT_EQ(printed.fStatus, 0) << printed.fErrorMessage;
  EXPECT_NE(printed.fOutput.find("<ReceiptNumber>1</ReceiptNumber>"), std::string::npos);
  EXPECT_NE(printed.fOutput.find("<ReceiptText>RECEIPT 1 &lt;A&amp;B&gt;</ReceiptText>"),
            std::string::npos);

  // An exception keeps the reset record and names the device log.
  const int throwing = HandleOf(Call("OPEN", Open("<Throw>BeginFiscalReceipt</Throw>")));
  const CallOutcome failed = Call("PRINTFR", WithHandle(throwing));
  EXPECT_EQ(failed.fStatus, -1);
  EXPECT_EQ(failed.fErrorMessage, "BeginFiscalReceipt raised");
  EXPECT_NE(failed.fOutput.find("<ReceiptNumber></ReceiptNumber>"), std::string::npos);
  EXPECT_NE(
      failed.fOutput.find("<LogFileName>" + Device(throwing).GetLogFileName() + "</LogFileName>"),
      std::string::npos);
  Call("CLOSE", WithHandle(throwing));

  // Only some exports keep their request in the device.
  Device(handle).fXmlString = "before";
  Call("DISPLAY", WithHandle(handle));
  EXPECT_EQ(Device(handle).fXmlString, "before");
  Call("PRINTXR", WithHandle(handle));
  EXPECT_EQ(Device(handle).fXmlString, WithHandle(handle));
  Call("CLOSE", WithHandle(handle));
}

TEST_F(CallFrame, FailedOpenAndFailuresAfterOpen) {
  // A device that cannot be built answers the reset document.
  const CallOutcome refused =
      Call("OPEN", Open("<RTServer>true</RTServer><RTServerDriver>/no/such/rt</RTServerDriver>"));
  EXPECT_EQ(refused.fStatus, -1);
  EXPECT_EQ(refused.fErrorMessage.rfind("Unable to load library " +
                                            platform::LibraryPathFor("/no/such/rt.dll") +
                                            ". Error code: [",
                                        0),
            0u)
      << refused.fErrorMessage;
  EXPECT_EQ(refused.fOutput.substr(0, 19), "<Handle>0</Handle>\r");

  // An exception after a successful open still answers status 0 with the handle, and is logged.
  const CallOutcome late = Call("OPEN", Open("<Throw>Init</Throw>"));
  EXPECT_EQ(late.fStatus, 0);
  const int handle = HandleOf(late);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(late.fErrorMessage, "Init raised");
  const std::string logFile = Device(handle).GetLogFileName();
  Call("CLOSE", WithHandle(handle));  // the log is complete once the device is freed
  std::ifstream log(logFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" - ERROR - Init raised\r\n"), std::string::npos) << text;
}

TEST_F(CallFrame, PayCreatesADeviceWithoutOpeningIt) {
  const CallOutcome paid =
      Call("PAY", "<r><Driver>ZQRP_TEST_DRIVER</Driver>" + std::string(kConnection) +
                      "<Payment><Amount>5</Amount></Payment></r>");
  EXPECT_EQ(paid.fStatus, 0) << paid.fErrorMessage;
  EXPECT_EQ(paid.fOutput.find("<Handle>"), std::string::npos);
  EXPECT_NE(paid.fOutput.find("<RawResponse>RAW&lt;5&gt;</RawResponse>"), std::string::npos);
  EXPECT_NE(paid.fOutput.find("<ReceiptText>PAGAMENTO\r\nOK\r\n</ReceiptText>"), std::string::npos);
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
