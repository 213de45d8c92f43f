/*
 * Checks how DeSerialize reads answers from the RT server into kRTServerReceiptInfo and
 * kRTServerTillReportInfo, and that a freshly made kRTServer_Epson turns down till calls. Amounts
 * are fixed point with four decimals and counters are integers. Each answer needs its
 * serial-number element, or DeSerialize throws. Field errors come from the shared node readers, so
 * they carry the same node-and-type prefix as in the krptUtil tests.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "rtserver/RTServerEpson.h"

namespace zqrp {
namespace {

// The % marks where ReceiptInfoXml splices in extra children, such as a Headers element.
const char* const kReceiptInfo =
    "<Info><VATTotal>2.2</VATTotal><ServerSerialNumber>S1</ServerSerialNumber><TillId>T1</TillId>"
    "<Signature>SIG</Signature><nDoc>42</nDoc><zRep>7</zRep>%</Info>";

std::string ReceiptInfoXml(const std::string& aExtra) {
  std::string xml = kReceiptInfo;
  // find locates the single %, and replace swaps that one character for aExtra, which may be
  // empty.
  return xml.replace(xml.find('%'), 1, aExtra);
}

TEST(kRTServerReceiptInfo, ReadsTheAnswerAndKeepsHeadersWhenAbsent) {
  kRTServerReceiptInfo info;
  ASSERT_TRUE(info.DeSerialize(ReceiptInfoXml("<Headers><A>NEGOZIO</A><B>VIA ROMA</B></Headers>")));
  // 2.2 becomes 22000, four decimals in fixed point.
  EXPECT_EQ(info.VATTotal, 22000);
  EXPECT_EQ(info.RTServerSerialNumber, "S1");
  EXPECT_EQ(info.RTTillId, "T1");
  EXPECT_EQ(info.RTSignature, "SIG");
  EXPECT_EQ(info.RTnDoc, 42);
  EXPECT_EQ(info.RTzRep, 7);
  EXPECT_EQ(info.Headers, (std::vector<std::string>{"NEGOZIO", "VIA ROMA"}));
  // Without a Headers element, DeSerialize keeps the headers it read before, while an empty
  // Headers element clears them.
  info.DeSerialize(ReceiptInfoXml(""));
  EXPECT_EQ(info.Headers.size(), 2u);  // no Headers: the previous ones stay
  info.DeSerialize(ReceiptInfoXml("<Headers/>"));
  EXPECT_TRUE(info.Headers.empty());
}

TEST(kRTServerReceiptInfo, MissingOrMalformedAnswersFail) {
  kRTServerReceiptInfo info;
  EXPECT_EQ(test::ErrorOf([&] { info.DeSerialize("<Info><VATTotal>1</VATTotal></Info>"); }),
            "RT server answer without ServerSerialNumber");
  // Only the start of the message is checked, since the rest of it comes from the XML parser.
  EXPECT_EQ(test::ErrorOf([&] { info.DeSerialize("<Info>"); }).rfind("XML parse error", 0), 0u);
  std::string badNumber = ReceiptInfoXml("");
  // The 42 of nDoc becomes x, so the integer reader fails and names nDoc.
  badNumber.replace(badNumber.find("42"), 2, "x");
  EXPECT_EQ(test::ErrorOf([&] { info.DeSerialize(badNumber); }),
            "Error in processing node nDoc as integer.\r\n'x' is not a valid integer value");
}

TEST(kRTServerTillReportInfo, ReadsTheAnswer) {
  kRTServerTillReportInfo info;
  ASSERT_TRUE(info.DeSerialize(
      "<R><TillSerialNumber>T</TillSerialNumber><ServerSerialNumber>S</ServerSerialNumber>"
      "<nRecNumber>12</nRecNumber><zRepNumber>8</zRepNumber><zRepDateTime>2025-03-07T22:05:00"
      "</zRepDateTime><DailyTotal>1234.5</DailyTotal><DailySales>1300</DailySales><DailyVoids>"
      "15.5</DailyVoids><DailyRefunds>50</DailyRefunds></R>"));
  EXPECT_EQ(info.nRecNumber, 12);
  // zRepDateTime here has a T between date and time.
  EXPECT_EQ(info.zRepDateTime, DateTime::FromParts({2025, 3, 7, 22, 5, 0, 0}));
  // 1234.5 becomes 12345000 and 15.5 becomes 155000, four decimals in fixed point.
  EXPECT_EQ(info.DailyAmount, 12345000);
  EXPECT_EQ(info.SalesAmount, 13000000);
  EXPECT_EQ(info.VoidsAmount, 155000);
  EXPECT_EQ(info.RefundsAmount, 500000);
  EXPECT_EQ(test::ErrorOf([&] { info.DeSerialize("<R/>"); }),
            "RT server answer without TillSerialNumber");
}

// A default-constructed client answers false to opening the till, to the opened query, to the X
// report and to closing.
TEST(kRTServer_Epson, AClientWithoutLibraryRefusesTheCalls) {
  kRTServer_Epson client;
  EXPECT_FALSE(client.OpenTill("h", 1, "u", "p", "t"));
  EXPECT_FALSE(client.TillOpened());
  EXPECT_FALSE(client.XReport());
  EXPECT_FALSE(client.CloseTill());
}

}  // namespace
}  // namespace zqrp
