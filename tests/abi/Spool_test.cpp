// Printing on print queues through the built library: a private CUPS scheduler of the test with
// queues whose devices are loopback listeners. The tills run in processes of their own, so that
// CUPS_SERVER reaches the library before it first talks to CUPS.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "CupsServer.h"
#include "Library.h"
#include "ShellCommand.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;
using zqrp::test::CupsServer;
using zqrp::test::JobListener;

using CommandRun = zqrp::test::CommandResult;

// Runs a shell command with its error output joined to its output.
CommandRun RunCommand(const std::string& aCommand) {
  return zqrp::test::RunCommand(aCommand + " 2>&1");
}

// The width and height of a PNG file, "WxH".
std::string PngSize(const std::string& aPng) {
  if (aPng.size() < 24 || aPng.compare(1, 3, "PNG") != 0) return "(not a PNG)";
  const auto number = [&](std::size_t aAt) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(aPng[aAt + i]);
    return value;
  };
  return std::to_string(number(16)) + "x" + std::to_string(number(20));
}

class SpoolQueues : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = CupsServer::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    fServer = std::make_unique<CupsServer>();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fFolder =
        fs::temp_directory_path() / ("spool_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fFolder);
    fs::create_directories(fFolder);
  }
  void TearDown() override {
    fServer.reset();
    std::error_code ignored;
    fs::remove_all(fFolder, ignored);
  }

  // A till printing the request file aRequest with aExport on the queue aQueue.
  CommandRun Till(const std::string& aQueue, const std::string& aProtocol,
                  const std::string& aExport, const std::string& aRequest) {
    std::ofstream(fFolder / "open.xml")
        << "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>S</LogId><Connection><Type>Spool</Type>"
           "<PrinterName>"
        << aQueue << "</PrinterName></Connection><Parameters><Protocol>" << aProtocol
        << "</Protocol></Parameters></r>";
    std::string request = ReadFileBytes(aRequest);
    for (auto at = request.find("{{HANDLE}}"); at != std::string::npos;
         at = request.find("{{HANDLE}}")) {
      request.replace(at, 10, "@HANDLE@");
    }
    std::ofstream(fFolder / "request.xml") << request;
    std::ofstream(fFolder / "close.xml") << "<r><Handle>@HANDLE@</Handle></r>";
    return RunCommand("cd '" + fFolder.string() + "' && CUPS_SERVER='" + fServer->Address() +
                      "' ZQRP_HOME='" + fFolder.string() + "' ZQRP_MAILQUEUE='" +
                      (fFolder / "queue").string() + "' '" + ZQRP_MAIL_WORKER + "' '" +
                      ZQRP_LIBRARY_PATH + "' OPEN=open.xml " + aExport +
                      "=request.xml CLOSE=close.xml");
  }
  // What `zqrp render` makes of the same request.
  std::string Rendered(const std::string& aExport, const std::string& aRequest,
                       const std::string& aProtocol) {
    const fs::path out = fFolder / "rendered";
    const CommandRun run = RunCommand("ZQRP_HOME='" + fFolder.string() + "' '" + ZQRP_ZQRP_PATH +
                                      "' render " + aExport + " '" + aRequest + "' --protocol " +
                                      aProtocol + " --out '" + out.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadFileBytes(out);
  }

  std::unique_ptr<CupsServer> fServer;
  fs::path fFolder;
  const std::string fNFReceipt = std::string(ZQRP_SOURCE_DIR) + "/samples/demo-nfreceipt.xml";
};

TEST_F(SpoolQueues, EscPosBytesArriveAsTheyAre) {
  JobListener printer;
  fServer->AddRawQueue("Receipts", printer.DeviceUri());
  const CommandRun till = Till("Receipts", "escpos", "PRINTNFR", fNFReceipt);
  EXPECT_EQ(till.status, 0) << till.output;
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], Rendered("PRINTNFR", fNFReceipt, "escpos"));
  const auto completed = fServer->WaitForCompletedJobs(1, "Receipts");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].title, "Velto Receipt");
}

TEST_F(SpoolQueues, ImageReceiptArrivesAsAPngScaledToTheQueue) {
  JobListener printer;
  fServer->AddPageQueue("Receipts203", printer.DeviceUri());
  // The name in another letter case is found.
  const CommandRun till = Till("RECEIPTS203", "image", "PRINTNFR", fNFReceipt);
  EXPECT_EQ(till.status, 0) << till.output;
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  // The printable area of the 203-dpi queue: 4 x 8 inches.
  EXPECT_EQ(PngSize(jobs[0]), "812x1624");
  std::ofstream(fFolder / "job.png", std::ios::binary) << jobs[0];
  // The codes of the receipt, drawn at 300 dpi and printed at 203, still read.
  const CommandRun codes =
      RunCommand("zbarimg --nodbus -q '" + (fFolder / "job.png").string() + "'");
  EXPECT_NE(codes.output.find("EAN-13:"), std::string::npos) << codes.output;
  EXPECT_NE(codes.output.find("QR-Code:https://example.org/promo/42"), std::string::npos)
      << codes.output;
  const auto completed = fServer->WaitForCompletedJobs(1, "Receipts203");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].title, "Tillora Spool Output");
}

TEST_F(SpoolQueues, MissingQueueAndStoppedSchedulerAreErrors) {
  const CommandRun image = Till("NoSuchQueue", "image", "PRINTNFR", fNFReceipt);
  EXPECT_NE(image.output.find("== PRINTNFR -1\n"), std::string::npos) << image.output;
  EXPECT_NE(image.output.find("\nkIOHandler_Spool.WriteNormal: Printer NoSuchQueue not found\n"),
            std::string::npos)
      << image.output;
  const CommandRun raw = Till("NoSuchQueue", "escpos", "PRINTNFR", fNFReceipt);
  EXPECT_NE(raw.output.find("== PRINTNFR -1\n"), std::string::npos) << raw.output;

  JobListener printer;
  fServer->AddRawQueue("Receipts", printer.DeviceUri());
  fServer->Stop();
  const CommandRun stopped = Till("Receipts", "escpos", "PRINTNFR", fNFReceipt);
  EXPECT_NE(stopped.output.find("== PRINTNFR -1\n"), std::string::npos) << stopped.output;
}

}  // namespace
}  // namespace zqrp_abi
