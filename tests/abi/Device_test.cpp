/*
 * Drives devices of the recording test driver through the library's exported functions, sending
 * XML requests and checking each result's status, error and output, the device log and, where
 * asked, a trace of the driver calls. Open sends OPEN to a TCP address, by default port 9 where
 * nothing listens or else a RecordingPrinter's port, and keeps the returned handle and log file
 * name. Request wraps that handle, parameters and a body for the other exports. A device must be
 * closed before its log is read, and before its trace file is read. Trace files are named per test
 * and removed in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Library.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

using zqrp::test::RecordingPrinter;

// Devices of the recording test driver, driven through the exported functions.
class DeviceThroughLibrary : public ::testing::Test {
 protected:
  // Every export call in the fixture goes to the library loaded with the test driver;
  // DevicesOfFailedOpensAreFreed alone calls Library::Instance() itself.
  static Result Do(const char* aExport, const std::string& aXml) {
    return Call(Library::WithTestDriver(), aExport, aXml);
  }
  // Opens a device on the printer (or on a port where nothing listens) with extra parameters.
  int Open(const std::string& aParameters = "", int aPort = 9) {
    // The LogId is "T" plus the port, so the default port 9 gives LogId T9; aParameters is pasted
    // raw between the Parameters tags, so callers pass well-formed XML.
    const Result result =
        Do("OPEN", "<r><Driver>ZQRP_TEST_DRIVER</Driver><LogId>T" + std::to_string(aPort) +
                       "</LogId><Connection><Type>TCP</Type><Address>127.0.0.1"
                       "</Address><Port>" +
                       std::to_string(aPort) +
                       "</Port><ConnectTimeout>2000</ConnectTimeout>"
                       "</Connection><Parameters>" +
                       aParameters + "</Parameters></r>");
    EXPECT_EQ(result.status, 0) << result.error;
    // 8 is the length of "<Handle>"; stoi reads the digits and stops at the closing tag, so
    // "<Handle>3</Handle>" gives 3.
    const auto start = result.output.find("<Handle>") + 8;
    const int handle = std::stoi(result.output.substr(start));
    // Each Open replaces the remembered log file name; later checks compare outputs and the log
    // against it.
    fLogFile = Between(result.output, "<LogFileName>", "</LogFileName>");
    return handle;
  }
  static std::string Request(int aHandle, const std::string& aBody = "",
                             const std::string& aParameters = "") {
    // The body follows the Parameters element, so Request(2) gives
    // "<r><Handle>2</Handle><Parameters></Parameters></r>".
    return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters>" + aParameters +
           "</Parameters>" + aBody + "</r>";
  }
  // The device log, complete once the device is closed.
  std::string Log() const {
    // Read in binary mode so the "\r\n" line ends the log checks look for arrive unchanged.
    std::ifstream in(fLogFile, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::string Trace(const std::string& aFile) {
    // Read in text mode; trace entries are matched with "\n" line ends.
    std::ifstream in(aFile);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A trace file of the test, removed when the test ends.
  std::string TraceFile() {
    // The process id and test name keep concurrent processes and different tests from sharing a
    // trace file.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("trace_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    // A trace left by an earlier run is removed first, so checks see only this test's calls.
    std::filesystem::remove(path);
    fTraceFiles.push_back(path);
    return path.string();
  }
  void TearDown() override {
    // The error_code overload makes a file that was never created no cause for an exception.
    std::error_code ignored;
    for (const auto& file : fTraceFiles) std::filesystem::remove(file, ignored);
  }

  std::string fLogFile;
  // Every path handed out by TraceFile, for TearDown to remove.
  std::vector<std::filesystem::path> fTraceFiles;
};

TEST_F(DeviceThroughLibrary, HandlesCountUpAndClosedDevicesAreGone) {
  const int first = Open();
  // The handle is closed before the next Open, so the test shows numbers are not reused: the
  // second open gets first + 1.
  ASSERT_EQ(Do("CLOSE", Request(first)).status, 0);
  const int second = Open();
  EXPECT_EQ(second, first + 1);
  // A closed handle is unknown to the library, not merely idle.
  EXPECT_EQ(Do("GETSTATUS", Request(first)).error, "Printer Handle not found");
  EXPECT_EQ(Do("CLOSE", Request(second)).status, 0);
  // Under CTest every test runs in a process of its own, where the first handle is 1.
  if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
    EXPECT_EQ(first, 1);
  }
}

TEST_F(DeviceThroughLibrary, EveryOperationLogsItsBannerAndNamesTheLog) {
  const int handle = Open();
  // Each export paired with a body it accepts and the banner it must write into the log.
  struct Case {
    const char* exportName;
    std::string body;
    const char* banner;
  };
  const std::string receipt = "<Receipt><Type>Sale</Type><Lines/><Taxes/><Payments/></Receipt>";
  const std::string reference =
      "<ReceiptReference><ReceiptType>Sale</ReceiptType></ReceiptReference>";
  const Case cases[] = {
      {"PRINTFR", receipt, "PrintReceipt"},
      {"REPRINTFR", reference, "ReprintReceipt"},
      {"PRINTXR", "", "PrintXReport"},
      {"PRINTZR", "", "PrintZReport"},
      {"PRINTNFR", "<NFReceipt/>", "PrintNFReceipt"},
      {"DISPLAY", "<Display/>", "WriteDisplay"},
      {"OPENDR", "<Drawer/>", "OpenDrawer"},
      {"GETSTATUS", "", "GetStatus"},
      {"GETDRSTATUS", "<Drawer/>", "GetDrawerStatus"},
      {"SET", "", "Set"},
      {"EJREPORT",
       "<EJReport><ReportType>ZReport</ReportType><ReportDestination>Memory</ReportDestination>"
       "<StartDate>2025-01-01T00:00:00</StartDate><EndDate>2025-01-31T00:00:00</EndDate></"
       "EJReport>",
       "EJReport"},
      {"GETVATTABLE", "", "GetVATTable"},
      {"SETVATTABLE", "<VATTable/>", "SetVATTable"},
      {"GETDEPTTABLE", "", "GetDeptTable"},
      {"SETDEPTTABLE", "<DeptTable/>", "SetDeptTable"},
      {"PAY", "<Payment/>", "Pay"},
      {"GETLOTTERYRCPTSTATUS", reference, "GetLotteryRcptStatus"},
      {"GETEJFILES", "<EJRequest><RequestType>XML</RequestType></EJRequest>", "GetEJFiles"},
  };
  for (const Case& c : cases) {
    const Result result = Do(c.exportName, Request(handle, c.body));
    EXPECT_EQ(result.status, 0) << c.exportName << ": " << result.error;
    // Every output names the same log file that OPEN reported.
    EXPECT_NE(result.output.find("<LogFileName>" + fLogFile + "</LogFileName>"), std::string::npos)
        << c.exportName;
  }
  // The log is read only after CLOSE, once the device has written all of it.
  ASSERT_EQ(Do("CLOSE", Request(handle)).status, 0);
  const std::string log = Log();
  for (const Case& c : cases) {
    // Operation banners are " - ", 60 dashes, a space and the name, so GETSTATUS must leave " -
    // ------…------ GetStatus\r\n".
    EXPECT_NE(log.find(" - " + std::string(60, '-') + " " + c.banner + "\r\n"), std::string::npos)
        << c.banner;
  }
  // Open and Close banners are matched without the " - " prefix.
  for (const char* banner : {"Open", "Close"}) {
    EXPECT_NE(log.find(std::string(60, '-') + " " + banner + "\r\n"), std::string::npos) << banner;
  }
  EXPECT_NE(log.find("*************************** START ***************************"),
            std::string::npos);
  EXPECT_NE(log.find("*************************** STOP ****************************"),
            std::string::npos);
  EXPECT_NE(log.find("kIOHandler_TCP\r\n"), std::string::npos);
  EXPECT_NE(log.find(" - " + ExpectedVersionText() + "\r\n"), std::string::npos) << log;
  // The log sits in a directory named FiscalPrinter.
  EXPECT_EQ(std::filesystem::path(fLogFile).parent_path().filename(), "FiscalPrinter");
}

TEST_F(DeviceThroughLibrary, TransportErrorsBecomeTheResult) {
  // The IOError parameter names driver operations whose transport fails, here the VAT table read
  // and the drawer opening.
  const int handle = Open("<IOError>ReadVatTable,OpenDrawer</IOError>");
  const Result vat = Do("GETVATTABLE", Request(handle));
  EXPECT_EQ(vat.status, -1);
  EXPECT_EQ(vat.error, "ReadVatTable failed");
  // A failed read still yields the empty table, followed by the error flag, its text and the log
  // file name.
  EXPECT_EQ(vat.output,
            "<VATTable>\r\n</VATTable>\r\n<Error>True</Error>\r\n<ErrorText>ReadVatTable failed"
            "</ErrorText>\r\n<LogFileName>" +
                fLogFile + "</LogFileName>");
  const Result drawer = Do("OPENDR", Request(handle, "<Drawer><Number>1</Number></Drawer>"));
  EXPECT_EQ(drawer.error, "OpenDrawer failed");
  // The error state is cleared before the next operation.
  const Result status = Do("GETSTATUS", Request(handle));
  // The failure of OPENDR leaves no trace on GETSTATUS, which returns the driver's serial number.
  EXPECT_EQ(status.status, 0) << status.error;
  EXPECT_NE(status.output.find("<SerialNumber>TESTSN</SerialNumber>"), std::string::npos);
  Do("CLOSE", Request(handle));
}

TEST_F(DeviceThroughLibrary, OpenFailuresAfterTheDeviceWasOpened) {
  // No LogId is sent here; Throw makes the driver raise during Init.
  const Result result =
      Do("OPEN",
         "<r><Driver>ZQRP_TEST_DRIVER</Driver><Connection><Type>TCP</Type><Address>127.0.0.1"
         "</Address><Port>9</Port></Connection><Parameters><Throw>Init</Throw></Parameters></r>");
  // The open still reports status 0 with the raised error text, and a handle above zero that must
  // be closed like any other.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "Init raised");
  const int handle = std::stoi(Between(result.output, "<Handle>", "</Handle>"));
  EXPECT_GT(handle, 0);
  EXPECT_EQ(Do("CLOSE", Request(handle)).status, 0);
}

// The threads of this process.
std::size_t ThreadCount() {
  // Each entry of /proc/self/task is one thread of this process.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

TEST_F(DeviceThroughLibrary, PayCreatesADeviceItDoesNotReport) {
  const auto pay = [] {
    // PAY without a handle: the driver and connection in the request itself open a device for this
    // call.
    return Do("PAY",
              "<r><Driver>ZQRP_TEST_DRIVER</Driver><Connection><Type>TCP</Type><Address>127.0.0.1"
              "</Address><Port>9</Port></Connection><Payment><Amount>12.5</Amount></Payment></r>");
  };
  const Result paid = pay();
  EXPECT_EQ(paid.status, 0) << paid.error;
  // The output names no handle, so that device cannot be reached by later calls.
  EXPECT_EQ(paid.output.find("<Handle>"), std::string::npos);
  EXPECT_NE(paid.output.find("<TransactionType>MANUAL</TransactionType>"), std::string::npos);
  EXPECT_NE(paid.output.find("<PaymentNetwork>other</PaymentNetwork>"), std::string::npos);
  // The amount comes back inside the raw response, escaped for XML.
  EXPECT_NE(paid.output.find("<RawResponse>RAW&lt;12.5&gt;</RawResponse>"), std::string::npos);
  // Nobody can reach that device again: it is gone with the call, its log closed (counted once
  // the library has started what it keeps for the process).
  const std::size_t threads = ThreadCount();
  EXPECT_EQ(pay().status, 0);
  // A second PAY leaves the thread count where it was, so the device created for the call takes
  // its threads with it.
  EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(DeviceThroughLibrary, DevicesOfFailedOpensAreFreed) {
  std::size_t threads = 0;
  // Three attempts; the count taken before the second is compared after the third, so each failed
  // open must leave no thread behind.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Counted once the library is loaded and has started what it keeps for the process.
    if (attempt == 1) threads = ThreadCount();
    // ZQRP_GENERIC_10 with no connection finds no service and fails the open.
    const Result result =
        Call(Library::Instance(), "OPEN",
             "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Failed</LogId><Parameters>"
             "<Protocol>escpos</Protocol></Parameters></r>");
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.error, "[104] OPOS_E_NOSERVICE - No OPOS control is installed for device []");
    // A failed open reports handle 0 yet still names its log file.
    EXPECT_EQ(Between(result.output, "<Handle>", "</Handle>"), "0");
    // The log is complete: the device wrote its last line when it was freed.
    const std::string log =
        ReadFileBytes(Between(result.output, "<LogFileName>", "</LogFileName>"));
    const std::string stop = "*************************** STOP ****************************\r\n";
    ASSERT_GE(log.size(), stop.size());
    // The log ends exactly with the STOP line, with nothing written after it.
    EXPECT_EQ(log.substr(log.size() - stop.size()), stop);
  }
  EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(DeviceThroughLibrary, ConversionsOfSetAndSetDateTime) {
  const std::string trace = TraceFile();
  // The TraceFile parameter makes the driver write one line per call it receives.
  const int handle = Open("<TraceFile>" + trace + "</TraceFile>");
  struct Case {
    const char* exportName;
    std::string parameters;
    int status;
    std::string error;
  };
  // An absent DateTime shows empty brackets in the error; February 30 fails the date check,
  // February 28 passes. An absent TrainingMode is accepted, "yes" is refused and "1" is taken as
  // true.
  const Case cases[] = {
      {"SETDATETIME", "", -1, "DateTime Format invalid: []"},
      {"SETDATETIME", "<DateTime>2024-02-30T10:00:00</DateTime>", -1,
       "DateTime Format invalid: [2024-02-30T10:00:00]"},
      {"SETDATETIME", "<DateTime>2024-02-28T10:00:00</DateTime>", 0, ""},
      {"SET", "", 0, ""},
      {"SET", "<TrainingMode>yes</TrainingMode>", -1, "'yes' is not a valid boolean value"},
      {"SET", "<TrainingMode>1</TrainingMode>", 0, ""},
  };
  for (const Case& c : cases) {
    const Result result = Do(c.exportName, Request(handle, "", c.parameters));
    EXPECT_EQ(result.status, c.status) << c.exportName << c.parameters;
    EXPECT_EQ(result.error, c.error) << c.exportName << c.parameters;
  }
  const Result date =
      Do("SETDATETIME", Request(handle, "", "<DateTime>2025-05-06T07:08:09.5</DateTime>"));
  // The fraction is dropped, not rounded: 07:08:09.5 is echoed as 07:08:09.
  EXPECT_EQ(date.output,
            "<DateTime>2025-05-06T07:08:09</DateTime>\r\n<Error>False</Error>\r\n<ErrorText>"
            "</ErrorText>\r\n<LogFileName>" +
                fLogFile + "</LogFileName>");
  Do("CLOSE", Request(handle));
  const std::string calls = Trace(trace);
  EXPECT_NE(calls.find("SetDateTime:2024-02-28T10:00:00\n"), std::string::npos);
  // SET without TrainingMode calls nothing on the driver rather than switching training mode off.
  EXPECT_EQ(calls.find("SetTrainingMode:off"), std::string::npos);
  EXPECT_NE(calls.find("SetTrainingMode:on\n"), std::string::npos);
}

TEST_F(DeviceThroughLibrary, ReceiptsReportsAndNonFiscalReceiptsReachThePrinter) {
  RecordingPrinter printer;
  // The device connects to the recording printer, and the GetReceiptText parameter at open asks
  // for receipt text back.
  const int handle = Open("<GetReceiptText>TRUE</GetReceiptText>", printer.Port());
  const Result receipt =
      Do("PRINTFR",
         Request(
             handle,
             "<Receipt><Type>Sale</Type><Lines><ProductSale><Description>Caff\xC3\xA8</Description>"
             "<Quantity>1</Quantity><Amount>1.2</Amount></ProductSale><WeightedProductSale>"
             "<Description>MELE</Description><Quantity>1.25</Quantity><UOM>KG</UOM><Price>2</Price>"
             "<Amount>2.5</Amount></WeightedProductSale></Lines><Taxes/><Payments><Payment><Type>"
             "Cash</Type><Amount>5</Amount></Payment></Payments><TrailerMessages><Text><Value>"
             "GRAZIE</Value><Alignment>center</Alignment></Text><Image><Alignment>left</Alignment>"
             "</Image></TrailerMessages></Receipt>",
             "<GetReceiptText>TRUE</GetReceiptText>"));
  ASSERT_EQ(receipt.status, 0) << receipt.error;
  EXPECT_EQ(Between(receipt.output, "<ReceiptNumber>", "</ReceiptNumber>"), "1");
  // The receipt text from the driver comes back with its angle brackets and ampersand escaped.
  EXPECT_EQ(Between(receipt.output, "<ReceiptText>", "</ReceiptText>"),
            "RECEIPT 1 &lt;A&amp;B&gt;");
  // Lines arrive on the printer's connection; WaitFor holds until the receipt's last line before
  // Received is read.
  ASSERT_TRUE(printer.WaitFor("EndFiscalReceipt\n")) << printer.Received();
  // The receipt total is 1.2 + 2.5 = 3.7. A weighted sale sends a text line first, quantity 1.25
  // as 1.250 kg and price 2 as 2.00/kg. The trailer image adds no line between the trailer text
  // and EndFiscalReceipt.
  EXPECT_NE(printer.Received().find("BeginFiscalReceipt:3.7\nPrintProductSale:Caff  1 1.2\n"
                                    "PrintTextLine: 1.250 kg x  2.00/kg\n"
                                    "PrintProductSale:MELE 1 2.5\nPrintPayment:5\n"
                                    "PrintTrailerText:GRAZIE\nEndFiscalReceipt\n"),
            std::string::npos)
      << printer.Received();

  const Result z = Do("PRINTZR", Request(handle));
  EXPECT_EQ(z.status, 0) << z.error;
  // Day total, report text and report number 7 are values of the test driver.
  EXPECT_NE(z.output.find("<DayTotalAmount>123.45</DayTotalAmount>"), std::string::npos);
  EXPECT_NE(z.output.find("<Text><Line>Z REPORT</Line><Line>TOTAL 123.45</Line></Text>"),
            std::string::npos);
  EXPECT_EQ(Between(z.output, "<ZReportNumber>", "</ZReportNumber>"), "7");

  const Result nf =
      Do("PRINTNFR", Request(handle,
                             "<NFReceipt><Lines><Text><Value>UNO</Value><Alignment>left"
                             "</Alignment></Text><Barcode><Value>123</Value><Type>ean8"
                             "</Type></Barcode></Lines></NFReceipt>"));
  EXPECT_EQ(nf.status, 0) << nf.error;
  // The date and time of the non-fiscal receipt come from the driver.
  EXPECT_EQ(Between(nf.output, "<NFReceiptDateTime>", "</NFReceiptDateTime>"),
            "2025-03-07T10:15:00");
  ASSERT_TRUE(printer.WaitFor("EndNonFiscal\n"));
  EXPECT_NE(printer.Received().find("BeginNonFiscal\nPrintNonFiscalText:UNO\n"
                                    "PrintNonFiscalBarcode:123\nEndNonFiscal\n"),
            std::string::npos);
  Do("CLOSE", Request(handle));
}

TEST_F(DeviceThroughLibrary, RefusalsStopTheRest) {
  const std::string trace = TraceFile();
  // The Refuse parameter lists driver operations that answer with a refusal.
  const int handle = Open("<TraceFile>" + trace +
                          "</TraceFile><Refuse>PrintNonFiscalText,"
                          "ClearDisplay</Refuse>");
  const std::string text = "<Text><Value>X</Value><Alignment>left</Alignment></Text>";
  // Three text lines are sent; the first refusal must stop the other two.
  Do("PRINTNFR",
     Request(handle, "<NFReceipt><Lines>" + text + text + text + "</Lines></NFReceipt>"));
  const Result display = Do("DISPLAY", Request(handle, "<Display><Clear>true</Clear><Lines>" +
                                                           text + "</Lines></Display>"));
  // The display request still succeeds although its clear was refused.
  EXPECT_EQ(display.status, 0);
  Do("CLOSE", Request(handle));
  const std::string calls = Trace(trace);
  const auto nf = calls.find("BeginNonFiscal\n");
  ASSERT_NE(nf, std::string::npos);
  // The sequence begins at the first BeginNonFiscal: one text line, then only GetDateTime, and no
  // EndNonFiscal after it.
  EXPECT_EQ(calls.find("BeginNonFiscal\nPrintNonFiscalText:X\nGetDateTime\n"), nf);
  EXPECT_EQ(calls.find("EndNonFiscal"), std::string::npos);
  EXPECT_NE(calls.find("ClearDisplay\n"), std::string::npos);
  // After the refused clear no display lines are written.
  EXPECT_EQ(calls.find("WriteDisplayLines"), std::string::npos);
}

TEST_F(DeviceThroughLibrary, PaymentRefusalFailsTheReceipt) {
  const int handle = Open("<Refuse>PrintPayment</Refuse>");
  const Result result =
      Do("PRINTFR", Request(handle,
                            "<Receipt><Type>Sale</Type><Lines/><Taxes/><Payments><Payment>"
                            "<Type>Cash</Type><Amount>1</Amount></Payment></Payments></Receipt>"));
  // A refused payment fails the whole receipt with a message about the payments.
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.error, "Error while processing Payments");
  Do("CLOSE", Request(handle));
}

TEST_F(DeviceThroughLibrary, DepartmentTableCarriesTheActivities) {
  const int handle = Open();
  const Result result = Do("GETDEPTTABLE", Request(handle));
  EXPECT_EQ(result.status, 0) << result.error;
  // A product department carries its activity code, description and VAT mode.
  EXPECT_NE(result.output.find("<Code>R1</Code>\r\n<Description>Reparto R1</Description>\r\n"
                               "<VATCode>A</VATCode>\r\n<SalesType>Product</SalesType>\r\n"
                               "<EACode>461000</EACode>\r\n<EADescription>Commercio</EADescription>"
                               "\r\n<EAVATMode>1</EAVATMode>"),
            std::string::npos);
  // A service department has empty activity fields.
  EXPECT_NE(result.output.find("<SalesType>Service</SalesType>\r\n<EACode></EACode>\r\n"
                               "<EADescription></EADescription>\r\n<EAVATMode></EAVATMode>"),
            std::string::npos);
  // An activity code can come with an empty description and VAT mode.
  EXPECT_NE(result.output.find("<EACode>999999</EACode>\r\n<EADescription></EADescription>\r\n"
                               "<EAVATMode></EAVATMode>"),
            std::string::npos);
  Do("CLOSE", Request(handle));
}

}  // namespace
}  // namespace zqrp_abi
