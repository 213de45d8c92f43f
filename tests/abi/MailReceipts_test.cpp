// E-mail receipts through the built library: tills in processes of their own (the queue folder,
// the CA file and the current folder are settings of a process) print receipts marked for e-mail
// on a loopback printer, and their senders post them to a loopback e-receipt server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "EReceiptServer.h"
#include "Library.h"
#include "LoopbackListener.h"
#include "RecordingPrinter.h"
#ifndef _WIN32
#include "ShellCommand.h"
#include "TlsFront.h"
#endif

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;
using zqrp::test::EReceiptServer;
using zqrp::test::RecordingPrinter;
#ifndef _WIN32
using zqrp::test::Quoted;
using zqrp::test::RunCommand;
#endif

struct TillResult {
  int status = -1;  // the exit status, -1 when the till did not exit by itself
  std::string output;
};

void WriteText(const fs::path& aPath, const std::string& aText) {
  std::ofstream(aPath, std::ios::binary | std::ios::trunc) << aText;
}

std::string Today(const char* aFormat) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, aFormat, &local);
  return text;
}

class MailReceipts : public ::testing::Test {
 protected:
  MailReceipts() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fFolder =
        fs::temp_directory_path() / ("mail_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fFolder);
    fs::create_directories(fFolder / "home");
    fQueue = fFolder / "queue";
  }
  ~MailReceipts() override {
    std::error_code ignored;
    fs::remove_all(fFolder, ignored);
  }

  // The request files of a till printing on aPrinterPort and posting to aServerURL (from the
  // configuration file when empty).
  std::string OpenRequest(int aPrinterPort, const std::string& aServerURL,
                          const std::string& aParameters = "") {
    const fs::path file = fFolder / ("open_" + std::to_string(++fFiles) + ".xml");
    WriteText(file,
              "<ReceiptPrinterManager><Driver>ZQRP_GENERIC_10</Driver><LogId>Mail</LogId>"
              "<Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>" +
                  std::to_string(aPrinterPort) +
                  "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
                  "<Protocol>escpos</Protocol><LineLength>42</LineLength>" +
                  aParameters +
                  (aServerURL.empty()
                       ? std::string()
                       : "<MailReceiptServerURL>" + aServerURL + "</MailReceiptServerURL>") +
                  "</Parameters></ReceiptPrinterManager>");
    return file.string();
  }
  std::string ReceiptRequest(const std::string& aTill, const std::string& aNumber) {
    const fs::path file = fFolder / ("receipt_" + aTill + "_" + aNumber + ".xml");
    WriteText(file,
              "<ReceiptPrinterManager><Handle>@HANDLE@</Handle><Receipt><Type>Sale</Type>"
              "<StoreCode>0042</StoreCode><TillCode>" +
                  aTill + "</TillCode><Number>" + aNumber +
                  "</Number><DateTime>2026-12-12T10:30:05</DateTime>"
                  "<CompanyTaxCode>IT01234567890</CompanyTaxCode><CustomerName>Anna</CustomerName>"
                  "<SendByEmail>true</SendByEmail><EmailRecipients>anna@example.com"
                  "</EmailRecipients><Lines><ProductSale><Description>Caffè  espresso"
                  "</Description><Quantity>2</Quantity><Price>1.20</Price><Amount>2.40</Amount>"
                  "<TaxCode>1000</TaxCode></ProductSale><ProductSale><Description>Cioccolata "
                  "€ perché</Description><Quantity>1</Quantity><Price>10.10</Price><Amount>10.10"
                  "</Amount><TaxCode>1000</TaxCode></ProductSale></Lines><Taxes><Tax><Type>VAT"
                  "</Type><Code>1000</Code><Description>IVA 10%</Description><Rate>10</Rate>"
                  "<TaxableAmount>11.36</TaxableAmount><TaxAmount>1.14</TaxAmount>"
                  "<TotalAmount>12.50</TotalAmount></Tax></Taxes><Payments><Payment><Type>Cash"
                  "</Type><Description>Contanti</Description><Amount>12.50</Amount></Payment>"
                  "</Payments></Receipt></ReceiptPrinterManager>");
    return file.string();
  }
  std::string CloseRequest() {
    const fs::path file = fFolder / "close.xml";
    WriteText(file, "<ReceiptPrinterManager><Handle>@HANDLE@</Handle></ReceiptPrinterManager>");
    return file.string();
  }

  // Runs a till in a process of its own with the given steps; aEnvironment adds settings
  // ("NAME=VALUE"), aFolder is its current folder.
  TillResult Till(const std::vector<std::string>& aSteps,
                  std::vector<std::string> aEnvironment = {}, const fs::path& aFolder = {}) {
    const fs::path output = fFolder / ("till_" + std::to_string(++fTills) + ".out");
    aEnvironment.push_back("ZQRP_HOME=" + PathUtf8(fFolder / "home"));
    aEnvironment.push_back("ZQRP_MAILQUEUE=" + PathUtf8(fQueue));
    std::vector<std::string> args = {ZQRP_MAIL_WORKER, ZQRP_LIBRARY_PATH};
    args.insert(args.end(), aSteps.begin(), aSteps.end());
    TillResult result;
    {
      zqrp::test::ChildProcess till(
          args, {aEnvironment, PathUtf8(aFolder.empty() ? fFolder : aFolder), PathUtf8(output)});
      if (!till.Started()) return result;
      result.status = till.Wait();
    }
    result.output = ReadFileBytes(output);
    return result;
  }
  std::string SenderLog() const {
    return ReadFileBytes(fQueue / "Logs" / ("VeltoMailThread.log_" + Today("%Y%m%d") + ".log"));
  }
  fs::path Sent() const { return fQueue / "Sent" / Today("%Y/%m/%d"); }

  fs::path fFolder, fQueue;
  int fFiles = 0;
  std::atomic<int> fTills{0};
};

std::string Element(const std::string& aXml, const std::string& aName) {
  const std::regex pattern("<" + aName + ">([^<]*)</" + aName + ">");
  std::smatch match;
  return std::regex_search(aXml, match, pattern) ? match[1].str() : "(absent)";
}

TEST_F(MailReceipts, ReceiptReachesTheServerWithItsPdf) {
  RecordingPrinter printer;
  EReceiptServer server;
  const TillResult till =
      Till({"OPEN=" + OpenRequest(printer.Port(), server.Url()),
            "PRINTFR=" + ReceiptRequest("07", "128"), "drain=20000", "CLOSE=" + CloseRequest()});
  ASSERT_EQ(till.status, 0) << till.output;
  ASSERT_EQ(server.Accepted().size(), 1u) << till.output;
  const zqrp::test::FormPost post = server.Accepted()[0];

  // The queue files, under the name of their queueing time and the receipt number, are in Sent.
  const std::vector<std::string> sent = FileNames(Sent());
  ASSERT_EQ(sent.size(), 3u);
  const std::string name = fs::path(sent[0]).stem().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(Today("%Y%m%d") + "[0-9]{6}_128"))) << name;
  EXPECT_EQ(sent, (std::vector<std::string>{name + ".pdf", name + ".rcpt", name + ".txt"}));
  EXPECT_EQ(FileNames(fQueue / "ToSend"), std::vector<std::string>{});
  EXPECT_EQ(FileNames(fQueue / "Temp"), std::vector<std::string>{});

  // The text is what the printer printed, one line each.
  const std::string text = ReadFileBytes(Sent() / (name + ".txt"));
  EXPECT_NE(text.find("Caffè  espresso"), std::string::npos) << text;
  EXPECT_NE(text.find("Cioccolata € perché"), std::string::npos) << text;
  EXPECT_NE(printer.Received().find("Cioccolata"), std::string::npos);

  // The request document, whole: the text with its blanks as "&nbsp;".
  std::string cdata = text.substr(0, text.size() - 2);  // without the last line's CR LF
  for (auto at = cdata.find(' '); at != std::string::npos; at = cdata.find(' ', at)) {
    cdata.replace(at, 1, "&nbsp;");
  }
  const zqrp::test::FormPart* xml = post.Part("xml");
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(xml->fileName, name + ".xml");
  EXPECT_EQ(xml->contentType, "application/xml");
  EXPECT_EQ(xml->data,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<eDocumentRequest  version=\"0001\">\r\n"
            "  <retailer>\r\n"
            "    <vatNumber>IT01234567890</vatNumber>\r\n"
            "  </retailer>\r\n"
            "  <device  type=\"fiscalPrinter\">\r\n"
            "    <serialNumber>07</serialNumber>\r\n"
            "  </device>\r\n"
            "  <document  type=\"e-receipt\">\r\n"
            "    <zRepNumber>0</zRepNumber>\r\n"
            "    <recNumber>128</recNumber>\r\n"
            "    <dateTime>20261212T103005</dateTime>\r\n"
            "    <recAmount>12.5</recAmount>\r\n"
            "  </document>\r\n"
            "  <documentExtra>\r\n"
            "    <barcode>\r\n"
            "      <type></type>\r\n"
            "      <value></value>\r\n"
            "    </barcode>\r\n"
            "  </documentExtra>\r\n"
            "  <customer>\r\n"
            "    <IDType>01</IDType>\r\n"
            "    <ID>anna@example.com</ID>\r\n"
            "  </customer>\r\n"
            "  <text><![CDATA[" +
                cdata +
                "]]></text>\r\n"
                "</eDocumentRequest>\r\n");

  // The PDF, as the server received it: PDF/A, its information, its text.
  const zqrp::test::FormPart* document = post.Part("document");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->fileName, name + ".pdf");
  EXPECT_EQ(document->contentType, "application/pdf");
  EXPECT_EQ(document->data, ReadFileBytes(Sent() / (name + ".pdf")));
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // The document's information, page size and PDF/A mark as it stores them.
  for (const std::string& stored :
       {std::string("%PDF-1."), std::string("/Title (0042-07-20261212103005-128)"),
        std::string("/Author (Corvane srl)"), std::string("/Creator (Corvane srl)"),
        "/MediaBox [ 0 0 226 " + std::to_string(lines * 10 + 20) + " ]",
        std::string("pdfaid:part='1' pdfaid:conformance='B'")}) {
    EXPECT_NE(document->data.find(stored), std::string::npos) << stored;
  }
#ifndef _WIN32
  // And as PDF tools read them; its text.
  const fs::path pdf = fFolder / "received.pdf";
  WriteText(pdf, document->data);
  const std::string info = RunCommand("pdfinfo " + Quoted(pdf.string())).output;
  EXPECT_NE(info.find("Title:           0042-07-20261212103005-128\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Corvane srl\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Corvane srl\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       226 x " + std::to_string(lines * 10 + 20) + " pts\n"),
            std::string::npos)
      << info;
  const std::string meta = RunCommand("pdfinfo -meta " + Quoted(pdf.string())).output;
  EXPECT_NE(meta.find("pdfaid:part='1'"), std::string::npos) << meta;
  EXPECT_NE(meta.find("pdfaid:conformance='B'"), std::string::npos) << meta;
  EXPECT_EQ(RunCommand("qpdf --check " + Quoted(pdf.string()) + " >/dev/null 2>&1").status, 0);
  const std::string extracted =
      RunCommand("pdftotext -layout " + Quoted(pdf.string()) + " -").output;
  // Every line comes back, its runs of blanks aside (the extractor lays them out anew).
  const auto words = [](const std::string& aText) {
    std::istringstream in(aText);
    std::string all, word;
    while (in >> word) all += word + " ";
    return all;
  };
  EXPECT_EQ(words(extracted), words(text)) << extracted;
#endif

  // The log names the receipt and its recipient once, and no other data of the customer.
  const std::string log = SenderLog();
  EXPECT_NE(log.find(" - Sending receipt 128 to anna@example.com\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("anna@example.com"), log.rfind("anna@example.com")) << log;
  EXPECT_EQ(log.find("Anna"), std::string::npos) << log;
  EXPECT_EQ(log.find("Cioccolata"), std::string::npos) << log;
}

TEST_F(MailReceipts, TwoTillsSendEachReceiptOnce) {
  RecordingPrinter printer;
  EReceiptServer server;
  const auto steps = [&](const std::string& aTill) {
    std::vector<std::string> list = {"OPEN=" + OpenRequest(printer.Port(), server.Url())};
    for (int number = 1; number <= 3; ++number) {
      list.push_back("PRINTFR=" + ReceiptRequest(aTill, std::to_string(number)));
    }
    list.push_back("drain=30000");
    list.push_back("sleep=200");
    list.push_back("CLOSE=" + CloseRequest());
    return list;
  };
  TillResult first, second;
  std::thread other([&] { second = Till(steps("02")); });
  first = Till(steps("01"));
  other.join();
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(second.status, 0) << second.output;
  std::vector<std::string> received;
  for (const auto& post : server.Posts()) {
    const zqrp::test::FormPart* xml = post.Part("xml");
    ASSERT_NE(xml, nullptr);
    received.push_back(Element(xml->data, "serialNumber") + "/" + Element(xml->data, "recNumber"));
  }
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, (std::vector<std::string>{"01/1", "01/2", "01/3", "02/1", "02/2", "02/3"}));
  EXPECT_EQ(FileNames(Sent()).size(), 18u);
}

TEST_F(MailReceipts, ServerURLFromTheConfigurationFile) {
  RecordingPrinter printer;
  EReceiptServer server;
  fs::create_directories(fFolder / "pos");
  WriteText(fFolder / "pos" / "ZQRP_GENERIC_10.cfg", "eReceiptServer=" + server.Url() + "\r\n");
  const TillResult till =
      Till({"OPEN=" + OpenRequest(printer.Port(), ""), "PRINTFR=" + ReceiptRequest("07", "5"),
            "drain=20000", "CLOSE=" + CloseRequest()},
           {}, fFolder / "pos");
  EXPECT_EQ(till.status, 0) << till.output;
  ASSERT_EQ(server.Accepted().size(), 1u);
  EXPECT_EQ(Element(server.Accepted()[0].Part("xml")->data, "recNumber"), "5");

  // With the parameter, the file is not read.
  EReceiptServer named;
  const TillResult other =
      Till({"OPEN=" + OpenRequest(printer.Port(), named.Url()),
            "PRINTFR=" + ReceiptRequest("07", "6"), "drain=20000", "CLOSE=" + CloseRequest()},
           {}, fFolder / "pos");
  EXPECT_EQ(other.status, 0) << other.output;
  ASSERT_EQ(named.Accepted().size(), 1u);
  EXPECT_EQ(Element(named.Accepted()[0].Part("xml")->data, "recNumber"), "6");
  EXPECT_EQ(server.Posts().size(), 1u);
}

// A receipt is an e-mail only once it is printed; a queue that cannot be written fails the call
// and says that the receipt was printed.
TEST_F(MailReceipts, QueueingFailuresAndUnprintedReceipts) {
  RecordingPrinter printer;
  int closedPort = 0;
  zqrp::test::CloseTestSocket(zqrp::test::OpenLoopbackListener(closedPort));
  const TillResult offline =
      Till({"OPEN=" + OpenRequest(closedPort, "http://127.0.0.1:9/"),
            "PRINTFR=" + ReceiptRequest("07", "1"), "CLOSE=" + CloseRequest()});
  EXPECT_NE(offline.output.find("== PRINTFR -1\n"), std::string::npos) << offline.output;
  EXPECT_EQ(FileNames(fQueue / "ToSend"), std::vector<std::string>{});

  WriteText(fFolder / "blocked", "");
  fQueue = fFolder / "blocked";
  const TillResult blocked =
      Till({"OPEN=" + OpenRequest(printer.Port(), "http://127.0.0.1:9/"),
            "PRINTFR=" + ReceiptRequest("07", "2"), "CLOSE=" + CloseRequest()});
  EXPECT_NE(blocked.output.find("== PRINTFR -1\n"), std::string::npos) << blocked.output;
  EXPECT_NE(blocked.output.find("\nReceipt 2 was printed, but its e-mail copy could not be queued: "
                                "Unable to create the folder [" +
                                (fQueue / "ToSend").string() + "]: Not a directory\n"),
            std::string::npos)
      << blocked.output;
  EXPECT_TRUE(printer.WaitFor("Cioccolata"));
}

#ifndef _WIN32
// (Linux: the flushes are recorded by a preloaded library.)
// A receipt answered as printed has its e-mail copy on the disk: the contents of both queue
// files and then their names (the folder) are flushed before PRINTFR returns.
TEST_F(MailReceipts, QueuedCopyIsOnTheDiskWhenTheReceiptIsAnswered) {
  RecordingPrinter printer;
  const fs::path flushes = fFolder / "flushes.txt";
  const TillResult till =
      Till({"OPEN=" + OpenRequest(printer.Port(), "http://127.0.0.1:9/"),
            "PRINTFR=" + ReceiptRequest("07", "5"), "CLOSE=" + CloseRequest()},
           {"LD_PRELOAD=" ZQRP_FLUSH_RECORDER, "ASAN_OPTIONS=verify_asan_link_order=0",
            "ZQRP_FLUSH_LOG=" + flushes.string()});
  ASSERT_NE(till.output.find("== PRINTFR 0\n"), std::string::npos) << till.output;
  std::string base;
  for (const std::string& name : FileNames(fQueue / "ToSend")) {
    if (name.size() > 5 && name.substr(name.size() - 5) == ".rcpt")
      base = name.substr(0, name.size() - 5);
  }
  ASSERT_FALSE(base.empty());
  // The queue's flushes come first; the sender's (its PDF) may follow.
  std::string queueFlushes;
  std::istringstream lines(ReadFileBytes(flushes));
  const std::string toSend = (fQueue / "ToSend").string();
  int count = 0;
  for (std::string line; count < 3 && std::getline(lines, line);) {
    if (line.find(toSend) == std::string::npos) continue;
    queueFlushes += line + "\n";
    ++count;
  }
  // Temporary files are named after their file, the process, a number and 64 random bits.
  const std::string temporary = R"(\.\d+\.\d+\.[0-9a-f]{16}\.tmp\n)";
  const std::string folder =
      std::regex_replace(toSend, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  EXPECT_TRUE(std::regex_match(
      queueFlushes,
      std::regex("fdatasync " + folder + "/" + base + "\\.txt" + temporary + "fdatasync " + folder +
                 "/" + base + "\\.rcpt" + temporary + "fsync " + folder + "\n")))
      << queueFlushes;
}

#endif

// Temporary files that writers killed before their rename left in the counters and the queue
// are removed when those folders are written again; a live writer's are kept.
TEST_F(MailReceipts, LeftoversOfKilledWritersAreRemoved) {
  using namespace std::chrono_literals;
  const fs::path counters = fFolder / "home" / "VeltoCounters";
  const struct {
    fs::path folder;
    const char* name;
    bool old;
  } files[] = {
      {counters, "0042.VeltoSeq.4242.1.0123456789abcdef.tmp", true},
      {counters, "0042-07.VeltoTot.4242.2.0123456789abcdef.tmp", false},
      {fQueue / "ToSend", "20261212103005_1.txt.4243.1.00112233445566ff.tmp", true},
      {fQueue / "ToSend", "20261212103005_2.rcpt.4243.2.00112233445566ff.tmp", false},
      {fQueue / "Temp", "20261212103005_1.xml.4244.1.aabbccddeeff0011.tmp", true},
  };
  for (const auto& file : files) {
    fs::create_directories(file.folder);
    WriteText(file.folder / file.name, "<Receipt>");
    if (file.old)
      fs::last_write_time(file.folder / file.name, fs::file_time_type::clock::now() - 5min);
  }
  RecordingPrinter printer;
  const TillResult till =
      Till({"OPEN=" + OpenRequest(printer.Port(), "http://127.0.0.1:9/",
                                  "<NumberingSequence>Store</NumberingSequence>"),
            "PRINTFR=" + ReceiptRequest("07", ""), "sleep=500", "CLOSE=" + CloseRequest()});
  ASSERT_NE(till.output.find("== PRINTFR 0\n"), std::string::npos) << till.output;
  for (const auto& file : files) {
    EXPECT_EQ(fs::exists(file.folder / file.name), !file.old) << file.name;
  }
  EXPECT_EQ(
      FileNames(counters),
      (std::vector<std::string>{"0042-07.VeltoTot", "0042-07.VeltoTot.4242.2.0123456789abcdef.tmp",
                                "0042-07_Lock.VeltoTot", "0042.VeltoSeq", "0042_Lock.VeltoSeq"}));
}

// The library unloaded with a device still open: its sender is stopped first, not left running
// in code that is gone (on Windows the DLL stays loaded until its process ends, which stops the
// sender), and the process ends.
TEST_F(MailReceipts, UnloadingStopsTheSender) {
  RecordingPrinter printer;
  EReceiptServer server;
  server.SetDropping(true);
  const TillResult till = Till({"OPEN=" + OpenRequest(printer.Port(), server.Url()),
                                "PRINTFR=" + ReceiptRequest("07", "3"), "sleep=300"});
  EXPECT_EQ(till.status, 0) << till.output;
  // Still queued, for the next sender.
  const std::vector<std::string> queued = FileNames(fQueue / "ToSend");
  EXPECT_EQ(std::count_if(
                queued.begin(), queued.end(),
                [](const std::string& aName) { return fs::path(aName).extension() == ".rcpt"; }),
            1)
      << queued.size();
}

#ifndef _WIN32
// (Linux: the TLS front is socat, started by the test.)
// HTTPS with a certificate of the test's own authority: refused until the authority is trusted.
TEST_F(MailReceipts, HttpsServerIsVerified) {
  RecordingPrinter printer;
  EReceiptServer server;
  const zqrp::test::TlsFront tls(fFolder / "tls", server.Port());
  ASSERT_TRUE(tls.Ready());
  const fs::path certificate = tls.CertificateFile();
  const int tlsPort = tls.Port();
  const std::string url = "HTTPS://localhost:" + std::to_string(tlsPort) + "/ereceipt";

  const TillResult untrusted =
      Till({"OPEN=" + OpenRequest(printer.Port(), url), "PRINTFR=" + ReceiptRequest("07", "9"),
            "sleep=1500", "CLOSE=" + CloseRequest()});
  EXPECT_EQ(untrusted.status, 0) << untrusted.output;
  EXPECT_EQ(server.Posts().size(), 0u);
  const std::string log = SenderLog();
  EXPECT_NE(log.find(" - ERROR - Attempt 1: SSL peer certificate or SSH remote key was not OK: SSL "
                     "certificate problem: self-signed certificate\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(FileNames(fQueue / "ToSend").size(), 3u);  // the text, the receipt and its PDF

  const TillResult trusted =
      Till({"OPEN=" + OpenRequest(printer.Port(), url), "drain=20000", "CLOSE=" + CloseRequest()},
           {"ZQRP_CA_FILE=" + certificate.string()});
  EXPECT_EQ(trusted.status, 0) << trusted.output;
  ASSERT_EQ(server.Accepted().size(), 1u);
  EXPECT_EQ(Element(server.Accepted()[0].Part("xml")->data, "recNumber"), "9");
  EXPECT_EQ(FileNames(fQueue / "ToSend"), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace zqrp_abi
