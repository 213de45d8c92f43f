#include "generic/ReceiptMailQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "TestSupport.h"
#include "base/Xml.h"
#include "receipt/Receipt.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::ReadFile;
using test::TemporaryFolder;

std::unique_ptr<kReceipt> MakeReceipt(const std::string& aNumber, const std::string& aExtra = "") {
  auto receipt = std::make_unique<kReceipt>();
  receipt->Deserialize(*ParseXmlDocument(
      "<Receipt><Type>Sale</Type><StoreCode>0042</StoreCode><TillCode>07</TillCode><Number>" +
      aNumber +
      "</Number><DateTime>2026-03-04T05:06:07</DateTime><CompanyTaxCode>IT01234567890"
      "</CompanyTaxCode><TotalAmount>12.50</TotalAmount><SendByEmail>true</SendByEmail>"
      "<EmailRecipients>anna@example.com</EmailRecipients>" +
      aExtra + "<Lines/><Taxes/><Payments/></Receipt>"));
  return receipt;
}

std::vector<std::string> Files(const fs::path& aFolder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(aFolder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReceiptMailQueue, QueuesTheTextAndThenTheReceipt) {
  TemporaryFolder folder("mailqueue_");
  const kMailQueueFolders folders = kMailQueueFolders::FromRoot(folder.Path() / "queue");
  const auto receipt = MakeReceipt("128");
  const std::vector<std::string> lines = {"BOTTEGA DEL CAFFÈ", "  Caffè   1,20 €", ""};
  const std::string name = QueueMailReceipt(*receipt, lines, folders);
  EXPECT_TRUE(std::regex_match(name, std::regex("20[0-9]{12}_128"))) << name;
  EXPECT_EQ(Files(folders.fToSend), (std::vector<std::string>{name + ".rcpt", name + ".txt"}));
  EXPECT_TRUE(fs::is_directory(folders.fSent));
  EXPECT_TRUE(fs::is_directory(folders.fTemp));
  EXPECT_EQ(ReadFile(folders.fToSend / (name + ".txt")),
            "BOTTEGA DEL CAFFÈ\r\n  Caffè   1,20 €\r\n\r\n");
  EXPECT_EQ(ReadMailReceiptLines(folders.fToSend / (name + ".txt")), lines);
  EXPECT_EQ(ReadFile(folders.fToSend / (name + ".rcpt")), receipt->Serialize());

  // Without a number the name ends in "_"; a name taken in the same second gets "_2", "_3".
  const auto unnumbered = MakeReceipt("");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(QueueMailReceipt(*unnumbered, lines, folders));
  for (const std::string& queued : names) {
    EXPECT_TRUE(std::regex_match(queued, std::regex("20[0-9]{12}_(_[23])?"))) << queued;
    EXPECT_TRUE(fs::exists(folders.fToSend / (queued + ".rcpt"))) << queued;
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  EXPECT_NE(names[0], names[2]);
}

TEST(ReceiptMailQueue, RefusesWhatCannotBeWritten) {
  TemporaryFolder folder("mailqueue_");
  fs::create_directories(folder.Path());
  const std::vector<std::string> lines = {"x"};
  for (const char* number : {"../x", "a/b", "a\\b", ".."}) {
    EXPECT_EQ(ErrorOf([&] {
                QueueMailReceipt(*MakeReceipt(number), lines,
                                 kMailQueueFolders::FromRoot(folder.Path() / "queue"));
              }),
              "Receipt number [" + std::string(number) + "] cannot be part of a file name");
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "queue"));
  // A file where the queue's folder should be.
  test::WriteFile(folder.Path() / "file", "");
  const kMailQueueFolders blocked = kMailQueueFolders::FromRoot(folder.Path() / "file");
  EXPECT_EQ(ErrorOf([&] { QueueMailReceipt(*MakeReceipt("1"), lines, blocked); }),
            "Unable to create the folder [" + blocked.fToSend.string() + "]: Not a directory");
}

TEST(ReceiptMailQueue, RequestDocumentOfAReceipt) {
  const auto receipt = MakeReceipt("128");
  const std::vector<std::string> lines = {"BOTTEGA  DEL CAFFÈ", "TOTALE EURO 12,50", "]]> & <"};
  EXPECT_EQ(BuildEReceiptRequest(*receipt, lines),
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
            "    <dateTime>20260304T050607</dateTime>\r\n"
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
            "  <text><![CDATA[BOTTEGA&nbsp;&nbsp;DEL&nbsp;CAFFÈ\r\nTOTALE&nbsp;EURO&nbsp;12,50\r\n"
            "]]]]><![CDATA[>&nbsp;&&nbsp;<]]></text>\r\n"
            "</eDocumentRequest>\r\n");
  // Values are escaped; whole amounts have no decimals.
  const auto other = MakeReceipt("9");
  other->TillCode = "A&B";
  other->TotalAmount = 100000;
  const std::string request = BuildEReceiptRequest(*other, {});
  EXPECT_NE(request.find("<serialNumber>A&amp;B</serialNumber>"), std::string::npos) << request;
  EXPECT_NE(request.find("<recAmount>10</recAmount>"), std::string::npos) << request;
  EXPECT_NE(request.find("<text><![CDATA[]]></text>"), std::string::npos) << request;
  // The document is well-formed and its text comes back as it was, blanks as "&nbsp;" (line
  // ends read as LF, as XML reads them).
  const auto document = ParseXmlDocument(BuildEReceiptRequest(*receipt, lines));
  std::string text;
  for (const pugi::xml_node section :
       document->child("eDocumentRequest").child("text").children()) {
    text += section.value();
  }
  EXPECT_EQ(text,
            "BOTTEGA&nbsp;&nbsp;DEL&nbsp;CAFFÈ\nTOTALE&nbsp;EURO&nbsp;12,50\n]]>&nbsp;&&nbsp;<");
}

TEST(ReceiptMailQueue, ServerURLFromTheConfigurationFile) {
  TemporaryFolder folder("mailcfg_");
  fs::create_directories(folder.Path());
  const fs::path file = folder.Path() / "ZQRP_GENERIC_10.cfg";
  struct Case {
    std::string contents, expected;
  };
  const Case cases[] = {
      {"eReceiptServer=https://mail.example.com/post\r\n", "https://mail.example.com/post"},
      {"Other=1\nereceiptserver = http://h:8080/x \n", "http://h:8080/x"},
      {"Other=1\r\n", "eReceiptServer not found in [" + file.string() + "]"},
  };
  for (const Case& c : cases) {
    test::WriteFile(file, c.contents);
    std::string got;
    try {
      got = ReadReceiptServerURL(file);
    } catch (const Exception& error) {
      got = error.what();
    }
    EXPECT_EQ(got, c.expected) << c.contents;
  }
  fs::remove(file);
  EXPECT_EQ(ErrorOf([&] { ReadReceiptServerURL(file); }),
            "Configuration file not found: Unable to read [" + file.string() +
                "]: No such file or directory");
}

}  // namespace
}  // namespace zqrp
