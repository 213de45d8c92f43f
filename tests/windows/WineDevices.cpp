// The Windows build's devices under Wine, driven from Linux: zqrp.exe prints through the
// Windows spooler on the queues of a CUPS scheduler of the test (Wine's spooler lists them), and
// through COM ports that the Wine prefix maps to pseudo-terminals of the test. What the printers
// receive is compared with what the Linux build makes of the same request.
//
// Run by the Windows build's tests, with WINEPREFIX and WINEARCH set and:
//   ZQRP_WINE           the wine program
//   ZQRP_WINDOWS_ZQRP   zqrp.exe of the Windows build
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CupsServer.h"
#include "PseudoTerminal.h"
#include "ShellCommand.h"

namespace zqrp::test {
namespace {

namespace fs = std::filesystem;

std::string Setting(const char* aName) {
  const char* value = std::getenv(aName);
  return value ? value : "";
}

std::string ReadBytes(const fs::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command with its error output joined to its output.
CommandResult Shell(const std::string& aCommand) {
  return RunCommand(aCommand + " 2>&1");
}

class WineDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fWine.empty() || fWindowsTool.empty() || Setting("WINEPREFIX").empty()) {
      GTEST_SKIP() << "ZQRP_WINE, ZQRP_WINDOWS_ZQRP and WINEPREFIX name the Windows build";
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fFolder = fs::temp_directory_path() /
              ("wine_devices_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fFolder);
    fs::create_directories(fFolder / "home");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(fFolder, ignored);
  }

  // zqrp.exe OPEN with aConnection and aProtocol, aExport with the request file aRequest, then
  // CLOSE, in one process with aEnvironment (NAME=VALUE words) before it.
  CommandResult WindowsTill(const std::string& aConnection, const std::string& aProtocol,
                            const std::string& aExport, const std::string& aRequest,
                            const std::string& aEnvironment = "") {
    std::ofstream(fFolder / "open.xml")
        << "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>W</LogId><Connection>" << aConnection
        << "</Connection><Parameters><Protocol>" << aProtocol << "</Protocol></Parameters></r>";
    std::ofstream(fFolder / "close.xml") << "<r><Handle>{{HANDLE}}</Handle></r>";
    fs::copy_file(aRequest, fFolder / "request.xml", fs::copy_options::overwrite_existing);
    return Shell("cd " + Quoted(fFolder.string()) + " && " + aEnvironment +
                 " ZQRP_HOME=" + Quoted((fFolder / "home").string()) + " " + Quoted(fWine) + " " +
                 Quoted(fWindowsTool) + " call OPEN open.xml " + aExport +
                 " request.xml CLOSE close.xml");
  }

  // What the Linux build's zqrp renders of the request.
  std::string LinuxRendered(const std::string& aExport, const std::string& aRequest,
                            const std::string& aProtocol) {
    const fs::path out = fFolder / "rendered";
    const CommandResult run =
        Shell("ZQRP_HOME=" + Quoted((fFolder / "home").string()) + " " + Quoted(ZQRP_ZQRP_PATH) +
              " render " + aExport + " " + Quoted(aRequest) + " --protocol " + aProtocol +
              " --out " + Quoted(out.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadBytes(out);
  }

  // The device's log of the day.
  std::string Log() const {
    std::string log;
    for (const auto& file :
         fs::directory_iterator(fFolder / "home" / "LogFiles" / "FiscalPrinter")) {
      log += ReadBytes(file.path());
    }
    return log;
  }

  const std::string fWine = Setting("ZQRP_WINE");
  const std::string fWindowsTool = Setting("ZQRP_WINDOWS_ZQRP");
  const std::string fNFReceipt = std::string(ZQRP_SOURCE_DIR) + "/samples/demo-nfreceipt.xml";
  fs::path fFolder;
};

// Printers installed in Windows: the queues of a CUPS scheduler of the test, which Wine's
// spooler lists when every Wine process of the prefix names it in CUPS_SERVER.
class WineSpooler : public WineDevices {
 protected:
  void SetUp() override {
    WineDevices::SetUp();
    if (IsSkipped()) return;
    const std::string reason = CupsServer::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    fServer = std::make_unique<CupsServer>();
  }
  void TearDown() override {
    fServer.reset();
    WineDevices::TearDown();
  }
  CommandResult Till(const std::string& aPrinter, const std::string& aProtocol) {
    return WindowsTill("<Type>Spool</Type><PrinterName>" + aPrinter + "</PrinterName>", aProtocol,
                       "PRINTNFR", fNFReceipt, "CUPS_SERVER=" + Quoted(fServer->Address()));
  }

  std::unique_ptr<CupsServer> fServer;
};

TEST_F(WineSpooler, RawJobsArriveByteForByteAsOnLinux) {
  JobListener printer;
  fServer->AddRawQueue("Receipts", printer.DeviceUri());
  const CommandResult till = Till("Receipts", "escpos");
  EXPECT_EQ(till.status, 0) << till.output;
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u) << till.output;
  EXPECT_EQ(jobs[0], LinuxRendered("PRINTNFR", fNFReceipt, "escpos"));
  const auto completed = fServer->WaitForCompletedJobs(1, "Receipts");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].title, "Velto Receipt");
}

TEST_F(WineSpooler, APageJobFollowsTheQueuesPageAndItsCodesRead) {
  JobListener printer;
  CupsPageMedia media;
  media.postscript = true;
  fServer->AddPageQueue("Receipts203", printer.DeviceUri(), media);
  // The name in another letter case is found.
  const CommandResult till = Till("RECEIPTS203", "image");
  EXPECT_EQ(till.status, 0) << till.output;
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u) << till.output;
  std::ofstream(fFolder / "job.ps", std::ios::binary) << jobs[0];
  EXPECT_EQ(jobs[0].rfind("%!PS-Adobe-3.0", 0), 0u) << jobs[0].substr(0, 40);
  // The page as the printer would print it: the queue's sheet at its resolution.
  const CommandResult rendered =
      Shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r203 -sOutputFile=" +
            Quoted((fFolder / "job.png").string()) + " " + Quoted((fFolder / "job.ps").string()) +
            " && file -b " + Quoted((fFolder / "job.png").string()));
  EXPECT_EQ(rendered.output, "PNG image data, 914 x 1726, 8-bit grayscale, non-interlaced\n");
  const CommandResult codes =
      Shell("zbarimg --nodbus -q " + Quoted((fFolder / "job.png").string()));
  EXPECT_NE(codes.output.find("EAN-13:"), std::string::npos) << codes.output;
  EXPECT_NE(codes.output.find("QR-Code:https://example.org/promo/42"), std::string::npos)
      << codes.output;
  // Centred on the printable area of the queue's sheet: 4 x 8 inches at 203 dpi, a quarter inch
  // from its edges; the page drawn for 300 dpi at 203/300 of its size.
  const std::string log = Log();
  for (const char* line :
       {" - Printer=Receipts203\r\n", " - Resolution=203 dpi\r\n",
        " - Printable area=812x1624 at 50,51\r\n", " - Page=944x1121 drawn 638x758 at 87,433\r\n",
        " on Receipts203: a page of 638x758 pixels\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
  const auto completed = fServer->WaitForCompletedJobs(1, "Receipts203");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].title, "Tillora Spool Output");
}

TEST_F(WineSpooler, AMissingPrinterFailsThePrint) {
  const CommandResult image = Till("NoSuchQueue", "image");
  EXPECT_NE(image.output.find("== PRINTNFR: status -1\n"), std::string::npos) << image.output;
  EXPECT_NE(image.output.find(
                "\n-- error: kIOHandler_Spool.WriteNormal: Printer NoSuchQueue not found\n"),
            std::string::npos)
      << image.output;
  const CommandResult raw = Till("NoSuchQueue", "escpos");
  EXPECT_NE(raw.output.find("== PRINTNFR: status -1\n"), std::string::npos) << raw.output;
  EXPECT_NE(raw.output.find("\n-- error: Invalid printer name\n"), std::string::npos) << raw.output;
}

// Serial printers on COM ports: the prefix's dosdevices/comN is a pseudo-terminal of the test.
class WineComPorts : public WineDevices {
 protected:
  void TearDown() override {
    for (const fs::path& link : fLinks) fs::remove(link);
    WineDevices::TearDown();
  }
  // Makes COMn of the prefix the pseudo-terminal aLine.
  void MapPort(int aNumber, const PseudoTerminal& aLine) {
    const fs::path link =
        fs::path(Setting("WINEPREFIX")) / "dosdevices" / ("com" + std::to_string(aNumber));
    fs::remove(link);
    fs::create_symlink(aLine.Path(), link);
    fLinks.push_back(link);
  }
  // Prints the receipt on COMn with the line aLine, while the printer at the other end of aPort
  // takes what arrives; answers the till's output, the bytes in aReceived.
  CommandResult Print(PseudoTerminal& aPort, int aNumber, const std::string& aLine,
                      std::string& aReceived) {
    std::atomic<bool> done{false};
    std::thread printer([&] {
      while (!done) {
        aReceived += aPort.Pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      aReceived += aPort.Pending();
    });
    const CommandResult till = WindowsTill(
        "<Type>SERIAL</Type><SerialPort>COM" + std::to_string(aNumber) + "</SerialPort>" + aLine,
        "escpos", "PRINTNFR", fNFReceipt);
    done = true;
    printer.join();
    return till;
  }

  std::vector<fs::path> fLinks;
};

TEST_F(WineComPorts, AReceiptArrivesByteForByteOnTheLineAsSet) {
  struct Case {
    std::string line;
    speed_t speed;
    tcflag_t control;  // odd parity and stop bits
  };
  const Case cases[] = {
      {"<Speed>19200</Speed><DataBits>8</DataBits><Parity>NONE</Parity><StopBits>1</StopBits>",
       B19200, 0},
      {"<Speed>9600</Speed><DataBits>7</DataBits><Parity>EVEN</Parity><StopBits>2</StopBits>",
       B9600, CSTOPB},
      {"<Speed>115200</Speed><DataBits>8</DataBits><Parity>ODD</Parity><StopBits>1</StopBits>",
       B115200, PARODD},
  };
  const std::string expected = LinuxRendered("PRINTNFR", fNFReceipt, "escpos");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PseudoTerminal port;
    MapPort(21, port);
    std::string received;
    const CommandResult till = Print(port, 21, c.line, received);
    EXPECT_EQ(till.status, 0) << till.output;
    EXPECT_EQ(received, expected);
    // Raw, without flow control, as asked. (A pseudo-terminal keeps 8 data bits and no PARENB:
    // the data bits and whether parity is on are not seen here, which parity is; the unit tests
    // of the port check the whole line the port asks for.)
    const termios line = port.Settings();
    EXPECT_EQ(cfgetospeed(&line), c.speed);
    EXPECT_EQ(line.c_cflag & (PARODD | CSTOPB | CRTSCTS), c.control);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), tcflag_t{0});
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{0});
    EXPECT_EQ(line.c_oflag & OPOST, tcflag_t{0});
  }
}

TEST_F(WineComPorts, AMissingPortFailsTheOpen) {
  const CommandResult till = WindowsTill(
      "<Type>SERIAL</Type><SerialPort>COM33</SerialPort><Speed>9600</Speed><DataBits>8</DataBits>"
      "<Parity>NONE</Parity><StopBits>1</StopBits>",
      "escpos", "PRINTNFR", fNFReceipt);
  EXPECT_NE(till.output.find("== OPEN: status -1\n"), std::string::npos) << till.output;
  EXPECT_NE(till.output.find("\n-- error: COM33 is not a valid COM port.\n"), std::string::npos)
      << till.output;
}

}  // namespace
}  // namespace zqrp::test
