/*
 * Starts a CUPS scheduler of the tests' own as a child process, configured entirely under a
 * temporary folder and listening only on a Unix socket. It then adds a queue that sends jobs over
 * TCP to a test::RecordingPrinter. CUPS_SERVER names that socket, so the drivers print through the
 * queue. The tests compare the bytes the recording printer receives with the bytes each driver
 * built. The fixture skips unless the tests run as root with /usr/sbin/cupsd present, and TearDown
 * stops the scheduler and removes the folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RecordingPrinter.h"
#include "printdrivers/PrintDriverEscPos.h"
#include "printdrivers/PrintDriverText.h"

// posix_spawn passes this on, so cupsd runs with the test's environment.
extern char** environ;

namespace zqrp {
namespace {

namespace fs = std::filesystem;

// A CUPS scheduler of the tests' own, with its configuration in a temporary folder and a raw
// queue "Receipts" that sends jobs to a loopback printer.
class CupsPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || !fs::exists("/usr/sbin/cupsd")) {
      GTEST_SKIP() << "cupsd needs root and the cups package";
    }
    fFolder = fs::path(::testing::TempDir()) / ("cups_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id left behind.
    fs::remove_all(fFolder);
    for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log"}) {
      fs::create_directories(fFolder / sub);
      fs::permissions(fFolder / sub, fs::perms::all);
    }
    fs::permissions(fFolder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fSocket = (fFolder / "cups.sock").string();
    // The scheduler listens only on the socket and lets every request through without
    // authentication, so lpadmin can add queues without a password.
    std::ofstream(fFolder / "etc" / "cupsd.conf")
        << "LogLevel warn\nListen " << fSocket
        << "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
           "</Policy>\n";
    // Every file and folder the scheduler uses lies under fFolder, so no system configuration,
    // spool or log is touched.
    std::ofstream(fFolder / "etc" / "cups-files.conf")
        << "ServerRoot " << (fFolder / "etc").string() << "\nRequestRoot "
        << (fFolder / "spool").string() << "\nCacheDir " << (fFolder / "cache").string()
        << "\nStateDir " << (fFolder / "state").string() << "\nTempDir "
        << (fFolder / "tmp").string() << "\nErrorLog " << (fFolder / "log" / "error_log").string()
        << "\nAccessLog " << (fFolder / "log" / "access_log").string() << "\nPageLog "
        << (fFolder / "log" / "page_log").string() << "\nSystemGroup root\n";
    const std::string conf = (fFolder / "etc" / "cupsd.conf").string();
    const std::string files = (fFolder / "etc" / "cups-files.conf").string();
    // -f keeps cupsd in the foreground, so fScheduler is the scheduler itself and TearDown's kill
    // and waitpid reach it.
    const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&fScheduler, "/usr/sbin/cupsd", nullptr, nullptr,
                          const_cast<char**>(argv), environ),
              0);
    // The socket file appears when cupsd binds it; the scheduler answers once it listens.
    const auto answers = [this] {
      // The socket file can exist before cupsd accepts connections, so only a successful connect
      // counts as ready.
      const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", fSocket.c_str());
      const bool ok = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(probe);
      return ok;
    };
    // Up to 500 tries 10 ms apart, about 5 seconds, before the final check fails the setup.
    for (int i = 0; i < 500 && !answers(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(answers()) << "cupsd did not start";
    // Overwrites any earlier value, so every CUPS call of this process goes to this scheduler.
    setenv("CUPS_SERVER", fSocket.c_str(), 1);
  }
  void TearDown() override {
    // Stays 0 when the test was skipped before the spawn, so nothing is killed.
    if (fScheduler > 0) {
      kill(fScheduler, SIGTERM);
      waitpid(fScheduler, nullptr, 0);
    }
    if (!fFolder.empty()) fs::remove_all(fFolder);
  }
  void AddQueue(const std::string& aName, int aPort) {
    // -E enables the queue and lets it accept jobs; with only a device URI and no model, the queue
    // passes jobs to the printer unchanged.
    const std::string command = "/usr/sbin/lpadmin -h '" + fSocket + "' -p " + aName +
                                " -E -v socket://127.0.0.1:" + std::to_string(aPort) +
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  fs::path fFolder;
  std::string fSocket;
  pid_t fScheduler = 0;
};

TEST_F(CupsPrint, RawJobsReachThePrinterExactly) {
  test::RecordingPrinter printer;
  AddQueue("Receipts", printer.Port());
  kPrintDriverEscPos driver;
  driver.BeginDocument();
  driver.BeginPage();
  driver.AddText(0, 0, pdl_mm, "SCONTRINO \xE2\x82\xAC", "A", 1, 1, 0, pdc_Black, pdj_left, {},
                 true);
  driver.SetPrintMode(pdpm_cutter);
  driver.EndPage();
  // Queue names compare without regard to case.
  ASSERT_TRUE(driver.Print("receipts", "Receipt 1")) << driver.ErrorMessage();
  // The last five bytes of the job mark its end, so the whole stream is compared only after the
  // printer has received all of it.
  ASSERT_TRUE(printer.WaitFor(driver.RawBytes().substr(driver.RawBytes().size() - 5)));
  EXPECT_EQ(printer.Received(), driver.RawBytes());

  kPrintDriverText text;
  text.SetOutputMode(omString);
  text.SetCharsEncoding(pdce_ANSI);
  text.SetCharacterSet("gr");
  text.RawCommand("\xCE\x91");  // Greek capital alpha: 0xC1 in code page 1253
  // The recording printer keeps every byte since it started, so the second job's bytes are those
  // after this count.
  const std::size_t before = printer.Received().size();
  ASSERT_TRUE(text.Print("Receipts", "Text"));
  // The text driver ends its line with "\r\n".
  ASSERT_TRUE(printer.WaitFor(std::string("\xC1\r\n")));
  EXPECT_EQ(printer.Received().substr(before), "\xC1\r\n");
}

TEST_F(CupsPrint, MissingQueueAnswersFalse) {
  kPrintDriverText text;
  text.SetOutputMode(omString);
  text.RawCommand("x");
  EXPECT_FALSE(text.Print("NoSuchQueue", "Title"));
  // rfind from position 0 only matches at the start, so this checks that the message begins with
  // the text.
  EXPECT_EQ(text.ErrorMessage().rfind("Printer [NoSuchQueue] not found", 0), 0u)
      << text.ErrorMessage();
}

}  // namespace
}  // namespace zqrp
