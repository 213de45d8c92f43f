/*
 * Tests the background mail sender. Each test queues receipts into a folder tree under its own
 * temporary folder, starts one or more kReceiptSendMailThread senders against a local e-receipt
 * test server, and then checks what the server received, which files ended up in the Sent, Failed,
 * ToSend and Temp folders, and what the log says. A sender works only while its object is alive,
 * so most tests build it in an inner block and look at the results after that block ends.
 * FastTiming keeps idle and retry waits to a few milliseconds, so dozens of rounds fit in one
 * test.
 */
#include "generic/ReceiptSendMailThread.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "EReceiptServer.h"
#include "TestSupport.h"
#include "base/Xml.h"
#include "receipt/Receipt.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::EReceiptServer;
using test::ReadFile;

// Short waits, so that many rounds fit in a test.
kMailSenderTiming FastTiming() {
  kMailSenderTiming timing;
  // With waits this short, even 35 failed attempts finish well inside WaitForLog's limit of about
  // 30 seconds.
  timing.fIdleWait = 20ms;
  timing.fFirstRetryWait = 1ms;
  timing.fLongestRetryWait = 8ms;
  timing.fLockPoll = 5ms;
  return timing;
}

// Each test gets its own "mailsender_" temporary folder; the queue folders are derived from its
// "queue" subfolder, so fFolder must be declared before fFolders.
class MailSender : public ::testing::Test {
 protected:
  MailSender()
      : fFolder("mailsender_"), fFolders(kMailQueueFolders::FromRoot(fFolder.Path() / "queue")) {}

  // Builds a minimal sale receipt with the given number, one e-mail recipient and a customer name,
  // and queues it with two printed text lines. It returns the queued base name, which the tests
  // combine with the .pdf, .txt, .rcpt and .xml extensions.
  std::string Queue(const std::string& aNumber) {
    kReceipt receipt;
    receipt.Deserialize(*ParseXmlDocument(
        "<Receipt><Type>Sale</Type><StoreCode>S1</StoreCode><TillCode>T1</TillCode><Number>" +
        aNumber +
        "</Number><DateTime>2026-03-04T05:06:07</DateTime><TotalAmount>3</TotalAmount>"
        "<EmailRecipients>anna@example.com</EmailRecipients><CustomerName>Anna</CustomerName>"
        "<Lines/><Taxes/><Payments/></Receipt>"));
    return QueueMailReceipt(receipt, {"SCONTRINO " + aNumber, "TOTALE 3,00"}, fFolders);
  }
  std::string Log() const {
    std::string all;
    // Returns empty when the log folder does not exist yet, so the log can be polled before the
    // sender has written anything.
    if (!fs::exists(fFolders.fLogs)) return all;
    for (const auto& entry : fs::directory_iterator(fFolders.fLogs)) all += ReadFile(entry.path());
    return all;
  }
  // Polls every 20 ms, up to 1500 times (about 30 seconds), and returns true as soon as aText
  // appears.
  bool WaitForLog(const std::string& aText) const {
    for (int i = 0; i < 1500; ++i) {
      if (Log().find(aText) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  fs::path SentFolder() const {
    const DateTime::Parts p = DateTime::Now().Decode();
    char date[16];
    // Sent files go in a zero-padded year/month/day subfolder of fSent, computed from the current
    // date when this is called.
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", p.year, p.month, p.day);
    return fFolders.fSent / date;
  }
  static std::string RecNumber(const test::FormPost& aPost) {
    const test::FormPart* xml = aPost.Part("xml");
    // A post without an xml part yields a marker string, so the comparison fails with a readable
    // value instead of dereferencing null.
    if (!xml) return "(no xml part)";
    const auto document = ParseXmlDocument(xml->data);
    return document->child("eDocumentRequest").child("document").child_value("recNumber");
  }

  test::TemporaryFolder fFolder;
  kMailQueueFolders fFolders;
};

TEST_F(MailSender, KeepsTryingUntilTheServerAnswersAndSendsOnce) {
  // The server answers the first post with 500, so exactly two posts are expected: the failed one
  // and the accepted one.
  EReceiptServer server({500});
  const std::string name = Queue("1");
  {
    kReceiptSendMailThread sender(fFolders, server.Url(), FastTiming());
    // The block ends only after the accepted post, so the checks below see the files the sender
    // moved after sending.
    ASSERT_TRUE(server.WaitForAccepted(1));
  }
  ASSERT_EQ(server.Posts().size(), 2u);
  const test::FormPost post = server.Accepted()[0];
  EXPECT_EQ(RecNumber(post), "1");
  const test::FormPart* document = post.Part("document");
  const test::FormPart* xml = post.Part("xml");
  ASSERT_NE(document, nullptr);
  ASSERT_NE(xml, nullptr);
  // The post carries only the PDF and the XML, both named after the queued base name.
  EXPECT_EQ(post.parts.size(), 2u);
  EXPECT_EQ(document->fileName, name + ".pdf");
  EXPECT_EQ(document->contentType, "application/pdf");
  EXPECT_EQ(document->data.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(xml->fileName, name + ".xml");
  EXPECT_EQ(xml->contentType, "application/xml");
  // The PDF kept in Sent is byte for byte what was posted.
  EXPECT_EQ(ReadFile(SentFolder() / (name + ".pdf")), document->data);
  EXPECT_TRUE(fs::exists(SentFolder() / (name + ".txt")));
  EXPECT_TRUE(fs::exists(SentFolder() / (name + ".rcpt")));
  EXPECT_TRUE(fs::is_empty(fFolders.fToSend));
  EXPECT_TRUE(fs::is_empty(fFolders.fTemp));
  const std::string log = Log();
  EXPECT_NE(log.find(" - ERROR - Attempt 1: HTTP error 500 Server Error\r\n"), std::string::npos)
      << log;
  // After a failed attempt, the log gives the XML path in Temp, the PDF path in ToSend and the
  // endpoint, each on its own CRLF-ended line.
  EXPECT_NE(log.find(" - ERROR - XmlFileName=" + (fFolders.fTemp / (name + ".xml")).string() +
                     "\r\nDocFileName=" + (fFolders.fToSend / (name + ".pdf")).string() +
                     "\r\nEndPoint:" + server.Url() + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" - Sending receipt 1 to anna@example.com\r\n"), std::string::npos) << log;
  // The customer's data appear nowhere else.
  std::string others = log;
  // Erases every occurrence of the one permitted sentence (37 characters, its exact length), so
  // any other mention of the address is caught.
  for (auto at = others.find("Sending receipt 1 to anna@example.com"); at != std::string::npos;
       at = others.find("Sending receipt 1 to anna@example.com")) {
    others.erase(at, 37);
  }
  EXPECT_EQ(others.find("anna@example.com"), std::string::npos);
  // Neither the customer's name nor the printed receipt text may reach the log.
  EXPECT_EQ(log.find("Anna"), std::string::npos);
  EXPECT_EQ(log.find("SCONTRINO"), std::string::npos);
}

// A name used again in ToSend once the first receipt of that name has been sent (two tills in
// the same second) must not replace the first receipt's files in Sent.
TEST_F(MailSender, SentFilesAreNeverReplaced) {
  EReceiptServer server;
  const std::string name = Queue("1");
  // Files with content "first" already sit in Sent under the name the queued receipt will get.
  fs::create_directories(SentFolder());
  test::WriteFile(SentFolder() / (name + ".rcpt"), "first");
  test::WriteFile(SentFolder() / (name + ".txt"), "first");
  test::WriteFile(SentFolder() / (name + ".pdf"), "first");
  {
    kReceiptSendMailThread sender(fFolders, server.Url(), FastTiming());
    ASSERT_TRUE(server.WaitForAccepted(1));
    // Waits up to about 5 seconds for ToSend to empty, because the accepted post comes before the
    // sender moves the files.
    for (int i = 0; i < 250 && !fs::is_empty(fFolders.fToSend); ++i) {
      std::this_thread::sleep_for(20ms);
    }
  }
  for (const char* extension : {".rcpt", ".txt", ".pdf"}) {
    EXPECT_EQ(ReadFile(SentFolder() / (name + extension)), "first") << extension;
    // The second receipt's files get "_2" before the extension.
    EXPECT_TRUE(fs::exists(SentFolder() / (name + "_2" + extension))) << extension;
  }
  // The .txt holds the queued printed lines, each ending in CRLF.
  EXPECT_EQ(ReadFile(SentFolder() / (name + "_2.txt")), "SCONTRINO 1\r\nTOTALE 3,00\r\n");
}

TEST_F(MailSender, ServerDownForMoreThanThirtyAttempts) {
  EReceiptServer server;
  // While dropping, each attempt fails at the connection. The attempt counter is expected to pass
  // 35, so the sender never stops trying.
  server.SetDropping(true);
  Queue("1");
  kReceiptSendMailThread sender(fFolders, server.Url(), FastTiming());
  ASSERT_TRUE(server.WaitForAttempts(35));
  ASSERT_TRUE(WaitForLog(" - ERROR - Attempt 35: "));
  server.SetDropping(false);
  ASSERT_TRUE(server.WaitForAccepted(1));
  std::this_thread::sleep_for(100ms);  // a few idle rounds: nothing is sent again
  // Dropped connections count as attempts but not as posts, so a single post shows that the
  // receipt was not sent again during later idle rounds.
  EXPECT_EQ(server.Posts().size(), 1u);
  EXPECT_EQ(RecNumber(server.Posts()[0]), "1");
}

TEST_F(MailSender, ReceiptsThatCanNeverBeSentMoveAside) {
  EReceiptServer server;
  fs::create_directories(fFolders.fToSend);
  // Older than anything queued now, so they come first.
  test::WriteFile(fFolders.fToSend / "20200101000000_1.rcpt", "not a receipt");
  test::WriteFile(fFolders.fToSend / "20200101000000_1.txt", "text");
  test::WriteFile(fFolders.fToSend / "20200101000001_2.rcpt",
                  "<Receipt><Type>Sale</Type><Lines/><Taxes/><Payments/></Receipt>");
  const std::string good = Queue("3");
  kReceiptSendMailThread sender(fFolders, server.Url(), FastTiming());
  ASSERT_TRUE(server.WaitForAccepted(1));
  EXPECT_EQ(RecNumber(server.Accepted()[0]), "3");
  // The unreadable receipts never reach the server.
  EXPECT_EQ(server.Posts().size(), 1u);
  ASSERT_TRUE(fs::exists(fFolders.fFailed));
  std::vector<std::string> failed;
  for (const auto& entry : fs::directory_iterator(fFolders.fFailed)) {
    failed.push_back(entry.path().filename().string());
  }
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<std::string>{"20200101000000_1.rcpt", "20200101000000_1.txt",
                                              "20200101000001_2.rcpt"}));
  const std::string log = Log();
  // An unreadable receipt is logged on each attempt; after the fifth failure it moves to Failed
  // together with its .txt.
  EXPECT_NE(log.find(" - ERROR - Attempt 5: Receipt [20200101000000_1] cannot be read: XML parse "
                     "error: No document element found (line 1, column 14)\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Receipt [20200101000000_1] moved to " + fFolders.fFailed.string() +
                     " after 5 failed attempts\r\n"),
            std::string::npos)
      << log;
  // The second receipt fails because its .txt is missing, and the message names the missing path.
  EXPECT_NE(log.find("Receipt [20200101000001_2] cannot be read: Unable to read [" +
                     (fFolders.fToSend / "20200101000001_2.txt").string() +
                     "]: No such file or directory\r\n"),
            std::string::npos)
      << log;
}

TEST_F(MailSender, NetworkFailuresNeverMoveAReceipt) {
  // Seven 500 answers and then an acceptance make eight posts.
  EReceiptServer server({500, 500, 500, 500, 500, 500, 500});
  const std::string name = Queue("1");
  {
    // Stopped before the files are looked at: the move follows the accepted post.
    kReceiptSendMailThread sender(fFolders, server.Url(), FastTiming());
    ASSERT_TRUE(server.WaitForAccepted(1));
  }
  EXPECT_EQ(server.Posts().size(), 8u);
  // No Failed folder appears although there were more than five failures: server errors do not
  // count toward moving a receipt aside.
  EXPECT_FALSE(fs::exists(fFolders.fFailed));
  EXPECT_TRUE(fs::exists(SentFolder() / (name + ".rcpt")));
}

TEST_F(MailSender, ServerURLFromTheConfigurationFileOfTheCurrentFolder) {
  EReceiptServer server;
  // The current folder is shared by the whole process, so it is restored once the sender has
  // stopped.
  const fs::path previous = fs::current_path();
  fs::create_directories(fFolder.Path() / "cwd");
  fs::current_path(fFolder.Path() / "cwd");
  Queue("1");
  {
    // An empty URL makes the sender look for eReceiptServer in ZQRP_GENERIC_10.cfg in the current
    // folder.
    kReceiptSendMailThread sender(fFolders, "", FastTiming());
    // No file: a failure like any other, tried again.
    ASSERT_TRUE(
        WaitForLog(" - ERROR - Attempt 2: Configuration file not found: Unable to read "
                   "[ZQRP_GENERIC_10.cfg]: No such file or directory\r\n"));
    // Written while the sender keeps retrying; the accepted post shows that the file is read again
    // on a later attempt.
    test::WriteFile("ZQRP_GENERIC_10.cfg", "eReceiptServer=" + server.Url() + "\r\n");
    EXPECT_TRUE(server.WaitForAccepted(1));
  }
  fs::current_path(previous);
  EXPECT_EQ(server.Posts().size(), 1u);
}

TEST_F(MailSender, TwoSendersShareTheQueue) {
  EReceiptServer server;
  std::vector<std::string> numbers;
  for (int i = 1; i <= 6; ++i) numbers.push_back(std::to_string(i));
  {
    kReceiptSendMailThread first(fFolders, server.Url(), FastTiming());
    kReceiptSendMailThread second(fFolders, server.Url(), FastTiming());
    for (const std::string& number : numbers) {
      Queue(number);
      // Both senders watch the same folders; WakeAll after each queued receipt lets them pick it
      // up without waiting out the idle time.
      kReceiptSendMailThread::WakeAll();
    }
    ASSERT_TRUE(server.WaitForAccepted(numbers.size()));
    // Leaves time for a duplicate post to show up before the senders stop.
    std::this_thread::sleep_for(100ms);
  }
  std::vector<std::string> sent;
  for (const auto& post : server.Posts()) sent.push_back(RecNumber(post));
  std::sort(sent.begin(), sent.end());
  // The sorted numbers must equal the six queued ones, so a duplicate or a missing post fails the
  // test.
  EXPECT_EQ(sent, numbers);
}

// A server that takes the connection and never answers: the sender must still stop at once,
// giving the post up, rather than wait for its time-out.
TEST_F(MailSender, StopsDuringAPost) {
  int port = 0;
  // The peer thread accepts one connection and reads until the client closes it (recv returns 0 or
  // less) or 30 seconds pass with no data.
  const int listener = test::OpenLoopbackListener(port);
  const std::string name = Queue("1");
  bool closedByClient = false;
  std::thread peer([&] {
    const int client = accept(listener, nullptr, nullptr);
    char buffer[4096];
    for (;;) {
      pollfd in{client, POLLIN, 0};
      if (poll(&in, 1, 30000) <= 0) break;  // the sender gave up first, or never did
      if (recv(client, buffer, sizeof buffer, 0) <= 0) {
        closedByClient = true;
        break;
      }
    }
    close(client);
  });
  {
    kMailSenderTiming timing = FastTiming();
    // A two-minute timeout means only stopping the sender, not the timeout, can end the post
    // within the peer's 30-second wait.
    timing.fTimeoutMs = 120000;
    kReceiptSendMailThread sender(fFolders, "http://127.0.0.1:" + std::to_string(port) + "/",
                                  timing);
    EXPECT_TRUE(WaitForLog(" - Sending receipt 1 to "));
    // Gives the post time to be under way before the sender is destroyed.
    std::this_thread::sleep_for(100ms);
  }
  peer.join();
  close(listener);
  EXPECT_TRUE(closedByClient);
  // Not sent: the receipt waits in the queue for the next sender.
  EXPECT_TRUE(fs::exists(fFolders.fToSend / (name + ".rcpt")));
}

}  // namespace
}  // namespace zqrp
