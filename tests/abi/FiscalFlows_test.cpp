/*
 * Drives the library's exported calls (OPEN, PRINTFR, PRINTXR, PRINTZR, REPRINTFR, GETSTATUS,
 * CLOSE) against the test driver, with an RT server or processor plug-in named in OPEN's
 * parameters. SetUp gives each test its own temporary folder and writes an empty script for both
 * plug-ins, pointing ZQRP_STANDIN_RT and ZQRP_STANDIN_PROCESSOR at those scripts; a test rewrites
 * a script between calls to change how the plug-in answers. The checks read four records: the
 * result XML of each call, the plug-in calls file, the driver's trace file passed as TraceFile,
 * and the log file OPEN reports. Open must come first, because every later Request is built from
 * the handle it parses.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Library.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

// A single sale line of 2.5, paid with 5 in cash and 2.5 in change, and no TotalAmount, so the
// total the driver prints has to be worked out from the lines (the trace shows
// BeginFiscalReceipt:2.5).
const char* const kSale =
    "<Receipt><Type>Sale</Type><Lines><ProductSale><Description>PANE</Description><Quantity>1"
    "</Quantity><Price>2.5</Price><Amount>2.5</Amount><TaxCode>0400</TaxCode></ProductSale>"
    "</Lines><Taxes/><Payments><Payment><Type>Cash</Type><Amount>5</Amount></Payment><Payment>"
    "<Type>Change</Type><Amount>2.5</Amount></Payment></Payments></Receipt>";

// Fiscal receipts and reports of devices of the recording driver, with the stand-in plug-ins.
class FiscalFlows : public ::testing::Test {
 protected:
  // Runs before every test, so the folder and both environment variables are always set before any
  // call reaches a plug-in.
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests from sharing
    // scripts, traces or logs.
    fFolder = std::filesystem::path(::testing::TempDir()) /
              ("flows_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a crashed earlier run with the same pid and test name may have left, so files
    // only hold this test's calls.
    std::filesystem::remove_all(fFolder);
    std::filesystem::create_directories(fFolder);
    // Both plug-ins start with a script holding only the record line, so they answer with their
    // default values; setenv's last argument 1 overwrites whatever a previous test set.
    Script("ZQRP_STANDIN_RT", "");
    Script("ZQRP_STANDIN_PROCESSOR", "");
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  // Writes the script of a stand-in plug-in; every script records the plug-in's calls.
  void Script(const char* aVariable, const std::string& aLines) {
    // Scripts live in the test folder, named after the variable that points at them, e.g.
    // ZQRP_STANDIN_RT.txt.
    const std::string path = (fFolder / (std::string(aVariable) + ".txt")).string();
    // The temporary ofstream is flushed and closed at the end of this statement, before setenv
    // runs and before any plug-in can read the file. The first line names the shared calls file;
    // aLines follow, one rule per line such as sign=fail.
    std::ofstream(path) << "record=" << Plugins() << "\n" << aLines;
    setenv(aVariable, path.c_str(), 1);
  }
  // Both plug-ins append to this one file, so its lines give the order of calls across plug-ins
  // and handles.
  std::string Plugins() const { return (fFolder / "plugin-calls.txt").string(); }
  // Every device opened through Open writes its driver calls here, so a test's trace covers all of
  // its handles.
  std::string Trace() const { return (fFolder / "driver-calls.txt").string(); }

  // Each export goes to the library loaded with the test driver; the Result carries status, error
  // and output XML.
  static Result Do(const char* aExport, const std::string& aXml) {
    return Call(Library::WithTestDriver(), aExport, aXml);
  }
  // Opens a device with the parameters; aPort 9 is a port where nothing listens.
  int Open(const std::string& aParameters, int aPort = 9) {
    // TraceFile always comes first in Parameters, followed by the caller's own parameters (RT
    // server or processor settings, IOError, and so on).
    const Result result =
        Do("OPEN",
           "<r><Driver>ZQRP_TEST_DRIVER</Driver><Connection><Type>TCP</Type><Address>"
           "127.0.0.1</Address><Port>" +
               std::to_string(aPort) + "</Port></Connection><Parameters><TraceFile>" + Trace() +
               "</TraceFile>" + aParameters + "</Parameters></r>");
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning int; a failed
    // OPEN still reaches the parse below.
    EXPECT_EQ(result.status, 0) << result.error;
    // Overwritten by every Open, so a test that opens two devices reads the log of the last one.
    fLogFile = Between(result.output, "<LogFileName>", "</LogFileName>");
    return std::stoi(Between(result.output, "<Handle>", "</Handle>"));
  }
  // Parameters for an RT server plug-in. The library path has no suffix (RTServerLibraryMustLoad
  // shows ".dll" added to it), and host, port, user, password and till serial come back in that
  // order in the OPENTILL line the plug-in records.
  static std::string RTServer(const char* aLibrary = "StandInRT") {
    return std::string("<RTServer>True</RTServer><RTServerDriver>") + ZQRP_PLUGIN_DIR + "/" +
           aLibrary +
           "</RTServerDriver><RTServerHost>10.0.0.9</RTServerHost><RTServerPort>8080"
           "</RTServerPort><RTServerUser>cassiere</RTServerUser><RTServerPassword>s3cr3t"
           "</RTServerPassword><RTServerTillSerial>99MEY012345</RTServerTillSerial>";
  }
  // Unlike RTServer, the processor path carries kPluginSuffix itself, so the loader error for a
  // missing processor shows the path exactly as given.
  static std::string Processor(const char* aLibrary = "StandInProcessor") {
    return std::string("<Processor>") + ZQRP_PLUGIN_DIR + "/" + aLibrary + kPluginSuffix +
           "</Processor>";
  }
  // aParameters go inside Parameters and aBody sits beside it under r, so a Receipt, ZReport or
  // ReceiptReference node is a direct child of the request.
  static std::string Request(int aHandle, const std::string& aBody = "",
                             const std::string& aParameters = "") {
    return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters>" + aParameters +
           "</Parameters>" + aBody + "</r>";
  }

  // Per-test folder holding the scripts, the calls file and the trace, removed in TearDown.
  std::filesystem::path fFolder;
  // Log file name parsed from the last OPEN's output.
  std::string fLogFile;
};

// With an empty script the RT plug-in signs with its default answers: receipt 42, closing 7,
// server serial 99SEY000111. The till serial comes back as DeviceSerialNumber.
TEST_F(FiscalFlows, RTServerSignsAndThePasswordStaysOutOfTheLog) {
  const int handle = Open(RTServer());
  const Result result = Do("PRINTFR", Request(handle, kSale));
  ASSERT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Between(result.output, "<ReceiptNumber>", "</ReceiptNumber>"), "42");
  EXPECT_EQ(Between(result.output, "<EJNumber>", "</EJNumber>"), "0");
  EXPECT_EQ(Between(result.output, "<EJClosingNumber>", "</EJClosingNumber>"), "7");
  EXPECT_EQ(Between(result.output, "<DeviceSerialNumber>", "</DeviceSerialNumber>"), "99MEY012345");
  EXPECT_EQ(Between(result.output, "<ServerSerialNumber>", "</ServerSerialNumber>"), "99SEY000111");
  // A signed and printed receipt leaves MessageText empty; RTServerFailuresAndOfflinePrinter shows
  // when it is filled.
  EXPECT_EQ(Between(result.output, "<MessageText>", "</MessageText>"), "");
  Do("CLOSE", Request(handle));
  const std::string calls = ReadFileBytes(Plugins());
  // The till is opened at OPEN with the login from RTServer(), fields separated by single spaces.
  EXPECT_NE(calls.find("OPENTILL 10.0.0.9 8080 cassiere s3cr3t 99MEY012345\n"), std::string::npos);
  // The signing request lists the printer methods the receipt will use, each followed by a comma,
  // including the last.
  EXPECT_NE(
      calls.find("SIGNRECEIPT beginFiscalReceipt,printRecItem,printRecTotal,endFiscalReceipt,\n"),
      std::string::npos)
      << calls;
  // The till was open from OPEN: the receipt did not open it again.
  EXPECT_EQ(calls.find("OPENTILL"), calls.rfind("OPENTILL"));
  // The total was completed before the receipt was printed.
  EXPECT_NE(ReadFileBytes(Trace()).find("BeginFiscalReceipt:2.5\n"), std::string::npos);
  // The log names every plug-in call but never holds the password, checked by the absence of its
  // text.
  const std::string log = ReadFileBytes(fLogFile);
  EXPECT_NE(log.find("RTServer:OpenTill"), std::string::npos);
  EXPECT_NE(log.find("RTServer:SignReceipt"), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

// Two independent failures at once: the plug-in refuses to sign (sign=fail), and the driver fails
// EndFiscalReceipt (IOError) whenever it gets that far.
TEST_F(FiscalFlows, RTServerFailuresAndOfflinePrinter) {
  Script("ZQRP_STANDIN_RT", "sign=fail\n");
  const int handle = Open(RTServer() + "<IOError>EndFiscalReceipt</IOError>");
  // Repeating the refused receipt shows a refusal leaves nothing behind that changes the next
  // attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result refused = Do("PRINTFR", Request(handle, kSale));
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.error, "Errore nella generazione del documento commerciale.");
    EXPECT_EQ(Between(refused.output, "<ReceiptNumber>", "</ReceiptNumber>"), "");
  }
  // Signing comes before printing, so a refused signing leaves no fiscal receipt in the trace.
  EXPECT_EQ(ReadFileBytes(Trace()).find("BeginFiscalReceipt"),
            std::string::npos);  // nothing printed

  // Once signing works, the printer failure no longer fails the call: status 0, the signed number
  // 43, the printer's reason in error and a MessageText saying the sale was recorded but could not
  // be printed.
  Script("ZQRP_STANDIN_RT", "ndoc=43\n");
  const Result offline = Do("PRINTFR", Request(handle, kSale));
  EXPECT_EQ(offline.status, 0);
  EXPECT_EQ(offline.error, "EndFiscalReceipt failed");
  EXPECT_EQ(Between(offline.output, "<ReceiptNumber>", "</ReceiptNumber>"), "43");
  EXPECT_EQ(Between(offline.output, "<MessageText>", "</MessageText>"),
            "La transazione di vendita \xC3\xA8 stata registrata correttamente ma non \xC3\xA8 "
            "stato possibile stamparla.");

  // Signing succeeds with document number 0: no document.
  Script("ZQRP_STANDIN_RT", "ndoc=0\n");
  // A zero document number gets the same error text as a refused signing.
  EXPECT_EQ(Do("PRINTFR", Request(handle, kSale)).error,
            "Errore nella generazione del documento commerciale.");
  Do("CLOSE", Request(handle));
}

// Every till and report call of the RT plug-in fails here, so each failure path writes its own log
// line.
TEST_F(FiscalFlows, RTServerRefusalsWithoutAnAnswerAreLogged) {
  // A signing refused with an empty answer, as failing libraries give it.
  Script("ZQRP_STANDIN_RT", "opentill=fail\nsign=refuse\nxreport=fail\nclosetill=fail\n");
  const int handle = Open(RTServer());
  const Result refused = Do("PRINTFR", Request(handle, kSale));
  EXPECT_EQ(refused.status, -1);
  EXPECT_EQ(refused.error, "Errore nella generazione del documento commerciale.");
  EXPECT_EQ(Between(refused.output, "<ReceiptNumber>", "</ReceiptNumber>"), "");
  // X and Z reports refused by the plug-in return an empty error; their reasons only reach the
  // log, checked below.
  EXPECT_EQ(Do("PRINTXR", Request(handle)).error, "");
  EXPECT_EQ(Do("PRINTZR", Request(handle)).error, "");
  Do("CLOSE", Request(handle));
  EXPECT_EQ(ReadFileBytes(Trace()).find("BeginFiscalReceipt"), std::string::npos);
  const std::string log = ReadFileBytes(fLogFile);
  // Each failure is logged as "RTServer:<call> failed with status N: <text>"; the refused signing
  // adds a second line because its empty answer cannot be parsed as XML.
  for (const char* line : {"RTServer:OpenTill failed with status 1: till error",
                           "RTServer:SignReceipt failed with status 3: signing refused",
                           "RTServer:SignReceipt answer not read: XML parse error: No document "
                           "element found (line 1, column 1)",
                           "RTServer:XReport failed with status 2: XREPORT refused",
                           "RTServer:CloseTill failed with status 2: CLOSETILL refused"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

TEST_F(FiscalFlows, RTServerTillOpenedAgainWithTheLoginOfOpen) {
  // The till cannot be opened at OPEN; the receipt opens it, with the login OPEN gave.
  Script("ZQRP_STANDIN_RT", "opentill=fail\n");
  // OPEN still succeeds with opentill=fail; the script is emptied straight afterwards so every
  // later OPENTILL succeeds.
  const int handle = Open(RTServer());
  Script("ZQRP_STANDIN_RT", "");
  ASSERT_EQ(Do("PRINTFR", Request(handle, kSale)).status, 0);
  ASSERT_EQ(Do("PRINTXR", Request(handle)).status, 0);
  ASSERT_EQ(Do("PRINTFR", Request(handle, kSale)).status, 0);
  ASSERT_EQ(Do("PRINTXR", Request(handle)).status, 0);
  // A request that carries a login of its own opens the till with it.
  ASSERT_EQ(Do("PRINTFR", Request(handle, kSale,
                                  "<RTServerHost>10.0.0.10</RTServerHost><RTServerPort>81"
                                  "</RTServerPort><RTServerTillSerial>T2</RTServerTillSerial>"))
                .status,
            0);
  Do("CLOSE", Request(handle));
  std::string opened;
  std::istringstream lines(ReadFileBytes(Plugins()));
  // rfind with position 0 is a prefix test: only OPENTILL lines are collected, in call order.
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("OPENTILL", 0) == 0) opened += line + "\n";
  }
  const std::string ofOpen = "OPENTILL 10.0.0.9 8080 cassiere s3cr3t 99MEY012345\n";
  // Four openings: the failed one at OPEN, one before the first receipt, one before the second
  // (the X report closed the till), then the last receipt's own login. Its empty user and password
  // leave three spaces between 81 and T2.
  EXPECT_EQ(opened, ofOpen + ofOpen + ofOpen + "OPENTILL 10.0.0.10 81   T2\n");
}

// The headers rule gives the plug-in header lines for the reports, separated by "|".
TEST_F(FiscalFlows, RTServerReportsAndTheTillOpenedAgain) {
  Script("ZQRP_STANDIN_RT", "headers=NEGOZIO SPA|VIA ROMA 1\n");
  const int handle = Open(RTServer());
  ASSERT_EQ(Do("PRINTFR", Request(handle, kSale)).status, 0);
  const Result x = Do("PRINTXR", Request(handle));
  ASSERT_EQ(x.status, 0) << x.error;
  // The X report takes closing number 8, one after the receipt's closing 7.
  EXPECT_EQ(Between(x.output, "<XReportNumber>", "</XReportNumber>"), "1");
  EXPECT_EQ(Between(x.output, "<EJClosingNumber>", "</EJClosingNumber>"), "8");
  EXPECT_EQ(Between(x.output, "<DeviceSerialNumber>", "</DeviceSerialNumber>"), "99MEY012345");
  // The X report closed the till: the next receipt opens it again before signing.
  ASSERT_EQ(Do("PRINTFR", Request(handle, kSale)).status, 0);
  const Result z = Do("PRINTZR", Request(handle));
  ASSERT_EQ(z.status, 0) << z.error;
  // The Z report's number, date and day totals come from the plug-in's answer as given.
  EXPECT_EQ(Between(z.output, "<ZReportNumber>", "</ZReportNumber>"), "8");
  EXPECT_EQ(Between(z.output, "<ZReportDateTime>", "</ZReportDateTime>"), "2025-03-07T22:05:00");
  EXPECT_EQ(Between(z.output, "<DayTotalAmount>", "</DayTotalAmount>"), "1234.5");
  EXPECT_EQ(Between(z.output, "<DayRefundsAmount>", "</DayRefundsAmount>"), "50");
  EXPECT_EQ(Between(z.output, "<DayVoidsAmount>", "</DayVoidsAmount>"), "15.5");
  EXPECT_EQ(Between(z.output, "<DayReceiptsNumber>", "</DayReceiptsNumber>"), "12");
  EXPECT_EQ(Between(z.output, "<GrandTotalAmount>", "</GrandTotalAmount>"), "0");
  const std::string text = Between(z.output, "<Text>", "</Text>");
  // The report text opens with these lines; 2025-03-07T22:05:00 becomes 07-03-2025 22:05.
  EXPECT_EQ(text.rfind("<Line></Line><Line>Z-REPORT</Line><Line></Line><Line>Data Chiusura:    "
                       "07-03-2025 22:05</Line><Line>Numero Chiusura:  8</Line>",
                       0),
            0u)
      << text;
  // 1234.5 is shown as 1234.50, right-aligned in the total line.
  EXPECT_NE(text.find("<Line>Totale Giorno                    1234.50</Line>"), std::string::npos)
      << text;
  Do("CLOSE", Request(handle));
  const std::string calls = ReadFileBytes(Plugins());
  const auto xreport = calls.find("XREPORT\n");
  ASSERT_NE(xreport, std::string::npos);
  // Searching from the XREPORT position finds an OPENTILL only if the till was opened again after
  // the report.
  EXPECT_NE(calls.find("OPENTILL", xreport), std::string::npos);
  EXPECT_NE(calls.find("CLOSETILL\n"), std::string::npos);
  const std::string trace = ReadFileBytes(Trace());
  // The driver prints the RT reports as non-fiscal text, one PrintNonFiscalText per line.
  EXPECT_NE(trace.find("PrintNonFiscalText:X-REPORT\n"), std::string::npos);
  EXPECT_NE(trace.find("PrintNonFiscalText:EURO\n"), std::string::npos);
}

TEST_F(FiscalFlows, RTServerWithoutXReportAndFailedReports) {
  // StandInRTNoX lacks the X report entry point, so PRINTXR returns -1 with an empty error, while
  // receipts still work.
  const int handle = Open(RTServer("StandInRTNoX"));
  const Result x = Do("PRINTXR", Request(handle));
  EXPECT_EQ(x.status, -1);
  EXPECT_EQ(x.error, "");
  EXPECT_EQ(Do("PRINTFR", Request(handle, kSale)).status, 0);
  // A failed CLOSETILL fails the Z report; once the script is emptied, the next Z report succeeds.
  Script("ZQRP_STANDIN_RT", "closetill=fail\n");
  const Result z = Do("PRINTZR", Request(handle));
  EXPECT_EQ(z.status, -1);
  EXPECT_EQ(z.error, "");
  Script("ZQRP_STANDIN_RT", "");
  EXPECT_EQ(Do("PRINTZR", Request(handle)).status, 0);
  Do("CLOSE", Request(handle));
}

TEST_F(FiscalFlows, RTServerLibraryMustLoad) {
  // The library does not exist; OPEN must fail rather than run without its RT server.
  const Result missing =
      Do("OPEN",
         "<r><Driver>ZQRP_TEST_DRIVER</Driver><Connection><Type>TCP</Type><Address>127.0.0.1"
         "</Address><Port>9</Port></Connection><Parameters><RTServer>true</RTServer>"
         "<RTServerDriver>" +
             (fFolder / "NoSuchRT").string() + "</RTServerDriver></Parameters></r>");
  EXPECT_EQ(missing.status, -1);
  // Only the prefix is checked: what follows "Error code: [" is the loader's own reason and
  // differs between systems.
  EXPECT_EQ(
      missing.error.rfind(
          "Unable to load library " + (fFolder / "NoSuchRT").string() + ".dll. Error code: [", 0),
      0u)
      << missing.error;
  // A library without the signing entry point.
  const Result wrong =
      Do("OPEN",
         "<r><Driver>ZQRP_TEST_DRIVER</Driver><Connection><Type>TCP</Type><Address>127.0.0.1"
         "</Address><Port>9</Port></Connection><Parameters><RTServer>true</RTServer>"
         "<RTServerDriver>" +
             std::string(ZQRP_PLUGIN_DIR) + "/StandInProcessor</RTServerDriver></Parameters></r>");
  // The processor library loads but lacks OPENTILL; the error names ZQRS_EPSRT90_20.dll, not the
  // path given in RTServerDriver.
  EXPECT_EQ(wrong.error, "OPENTILL function not found in ZQRS_EPSRT90_20.dll");
}

TEST_F(FiscalFlows, ProcessorRewritesReceiptsAndAnswersReports) {
  // With a processor and an empty script, every answer below is the processor's default.
  const int handle = Open(Processor());
  const Result receipt = Do("PRINTFR", Request(handle, kSale));
  ASSERT_EQ(receipt.status, 0) << receipt.error;
  const Result x = Do("PRINTXR", Request(handle));
  ASSERT_EQ(x.status, 0) << x.error;
  // The X report's number, date and serial come from the processor, not from the driver.
  EXPECT_EQ(Between(x.output, "<XReportNumber>", "</XReportNumber>"), "12");
  EXPECT_EQ(Between(x.output, "<XReportDateTime>", "</XReportDateTime>"), "2025-03-07T21:00:00");
  EXPECT_EQ(Between(x.output, "<DeviceSerialNumber>", "</DeviceSerialNumber>"), "PSN1");
  // The Z request carries its own Layout node, passed to PROCESSZREPORT with the rest of the
  // request.
  const Result z = Do("PRINTZR", Request(handle, "<ZReport><Layout>ZL</Layout></ZReport>"));
  ASSERT_EQ(z.status, 0) << z.error;
  EXPECT_EQ(Between(z.output, "<ZReportNumber>", "</ZReportNumber>"), "12");
  EXPECT_EQ(Between(z.output, "<EJClosingNumber>", "</EJClosingNumber>"), "12");
  EXPECT_EQ(Between(z.output, "<DayReturnsAmount>", "</DayReturnsAmount>"), "3.5");
  EXPECT_EQ(Between(z.output, "<GrandTotalAmount>", "</GrandTotalAmount>"), "10000");
  EXPECT_EQ(Between(z.output, "<Text>", "</Text>"), "<Line>REPORT</Line><Line>LINE 2</Line>");
  const Result status = Do("GETSTATUS", Request(handle));
  // GETSTATUS reports the mode the processor puts the device in.
  EXPECT_EQ(Between(status.output, "<FiscalMode>", "</FiscalMode>"), "PROCESSOR");
  Do("CLOSE", Request(handle));
  const std::string trace = ReadFileBytes(Trace());
  // The rewritten request has no total either: the sale's is printed and counted.
  EXPECT_NE(trace.find("BeginFiscalReceipt:2.5\nPrintTextLine:PROCESSED\nPrintProductSale:PANE 1 "
                       "2.5\n"),
            std::string::npos)
      << trace;
  // The processor's report text is printed as one non-fiscal document, one line per Line node.
  EXPECT_NE(trace.find("BeginNonFiscal\nPrintNonFiscalText:REPORT\nPrintNonFiscalText:LINE 2\n"
                       "EndNonFiscal\n"),
            std::string::npos);
  const std::string calls = ReadFileBytes(Plugins());
  // Every call of the processor, in order (each line also tells the length of the text it was
  // given, which depends on the test's folder).
  std::string names;
  // The one PROCESSGETSTATUS before PROCESSRECEIPT comes from OPEN itself; the second is the
  // explicit GETSTATUS.
  std::istringstream lines(calls);
  // Keeps each line's first word: the call name, without the folder-dependent lengths.
  for (std::string line; std::getline(lines, line);) names += line.substr(0, line.find(' ')) + "\n";
  EXPECT_EQ(names,
            "OPEN\nPROCESSGETSTATUS\nPROCESSRECEIPT\nPROCESSXREPORT\nPROCESSZREPORT\n"
            "PROCESSGETSTATUS\n")
      << calls;
}

TEST_F(FiscalFlows, ProcessorRewritesReprints) {
  // The reprint body puts the ReceiptReference in front of the receipt itself, both under r.
  const int handle = Open(Processor());
  const std::string reprint =
      "<ReceiptReference><ReceiptType>Sale</ReceiptType><ReceiptNumber>0042</ReceiptNumber>"
      "</ReceiptReference>" +
      std::string(kSale);
  EXPECT_EQ(Do("REPRINTFR", Request(handle, reprint)).status, 0);
  Script("ZQRP_STANDIN_PROCESSOR", "reprint=fail\n");
  const Result refused = Do("REPRINTFR", Request(handle, reprint));
  EXPECT_EQ(refused.status, -1);
  EXPECT_EQ(refused.error, "PROCESSREPRINTRECEIPT refused");
  Do("CLOSE", Request(handle));
  const std::string trace = ReadFileBytes(Trace());
  // find equal to rfind means the line occurs at most once; with the next check, exactly once, so
  // the refused reprint printed nothing.
  EXPECT_EQ(trace.find("ReprintReceipt:0042\n"), trace.rfind("ReprintReceipt:0042\n"));
  EXPECT_NE(trace.find("ReprintReceipt:0042\n"), std::string::npos);
  EXPECT_NE(ReadFileBytes(Plugins()).find("PROCESSREPRINTRECEIPT"), std::string::npos);
}

TEST_F(FiscalFlows, ProcessorFailuresAndMissingEntryPoints) {
  // Both the receipt and the Z report are refused by the processor; its refusal text becomes the
  // call's error.
  Script("ZQRP_STANDIN_PROCESSOR", "receipt=fail\nzreport=fail\n");
  const int handle = Open(Processor());
  const Result receipt = Do("PRINTFR", Request(handle, kSale));
  EXPECT_EQ(receipt.status, -1);
  EXPECT_EQ(receipt.error, "PROCESSRECEIPT refused");
  EXPECT_EQ(Do("PRINTZR", Request(handle)).error, "PROCESSZREPORT refused");
  Do("CLOSE", Request(handle));
  // A refused receipt is never passed on to the printer.
  EXPECT_EQ(ReadFileBytes(Trace()).find("BeginFiscalReceipt"), std::string::npos);

  Script("ZQRP_STANDIN_PROCESSOR", "");
  // StandInProcessorMinimal has no receipt rewriting or X report entry points.
  const int minimal = Open(Processor("StandInProcessorMinimal"));
  const Result printed = Do("PRINTFR", Request(minimal, kSale));
  EXPECT_EQ(printed.status, 0) << printed.error;  // printed as sent
  const Result x = Do("PRINTXR", Request(minimal));
  EXPECT_EQ(x.status, -1);
  EXPECT_EQ(x.error, "");
  Do("CLOSE", Request(minimal));
  // No PROCESSED line on any handle: the minimal processor did not rewrite the receipt.
  EXPECT_EQ(ReadFileBytes(Trace()).find("PROCESSED"), std::string::npos);

  // The processor path already ends in a suffix, so unlike RTServerDriver no ".dll" is added to
  // it.
  const Result missing =
      Do("OPEN",
         "<r><Driver>ZQRP_TEST_DRIVER</Driver><Connection><Type>TCP</Type><Address>127.0.0.1"
         "</Address><Port>9</Port></Connection><Parameters><Processor>" +
             (fFolder / "none.so").string() + "</Processor></Parameters></r>");
  const std::string none = (fFolder / "none.so").string();
  // The loader's own reason: the system's text on Linux, its code on Windows.
#ifdef _WIN32
  EXPECT_EQ(missing.error, "Unable to load library " + none + ". Error code: [126]");
#else
  EXPECT_EQ(missing.error, "Unable to load library " + none + ". Error code: [" + none +
                               ": cannot open shared object file: No such file or directory]");
#endif
}

TEST_F(FiscalFlows, ReceiptTextAndImageOnRequest) {
  // No plug-in: the test driver prints by itself.
  const int handle = Open("");
  // GetReceiptImage TRUE returns both the receipt text and an image of it.
  const Result both =
      Do("PRINTFR", Request(handle, kSale, "<GetReceiptImage>TRUE</GetReceiptImage>"));
  ASSERT_EQ(both.status, 0) << both.error;
  // The text comes back XML-escaped inside ReceiptText.
  EXPECT_EQ(Between(both.output, "<ReceiptText>", "</ReceiptText>"), "RECEIPT 1 &lt;A&amp;B&gt;");
  const std::string image = Between(both.output, "<ReceiptImage>", "</ReceiptImage>");
  EXPECT_EQ(image.rfind("/9j/", 0), 0u);  // Base64 of a JPEG start
  // The Base64 image is a single line with no line breaks.
  EXPECT_EQ(image.find_first_of("\r\n"), std::string::npos);
  // Without the parameter, the result carries neither text nor image.
  const Result plain = Do("PRINTFR", Request(handle, kSale));
  EXPECT_EQ(Between(plain.output, "<ReceiptText>", "</ReceiptText>"), "");
  EXPECT_EQ(Between(plain.output, "<ReceiptImage>", "</ReceiptImage>"), "");
  Do("CLOSE", Request(handle));
}

}  // namespace
}  // namespace zqrp_abi
