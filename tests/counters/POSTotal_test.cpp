/*
 * Tests kPOSTotal, which keeps one totals file per store and till in the counters folder. Load
 * reads the file, or resets everything to zero when there is none. Update adds one receipt to the
 * daily sales, refunds or voids. Save writes a fixed XML layout with two-decimal amounts. DayClose
 * advances the Z report number, adds the day to the grand totals, archives it under Journal and
 * clears the daily totals. Amounts are Currency integers with four implied decimals, so 101234 is
 * 10.1234, and bad codes or damaged files throw and leave files as they were.
 */
#include "counters/POSTotal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/Xml.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;

using test::ReadFile;
using test::WriteFile;

// The text of the element at a path of names below the root of a file ("DailyTotals/Sales").
std::string TextAt(const fs::path& aFile, const char* aPath) {
  // first_element_by_path follows slash-separated names from the root; a missing path gives an
  // empty text.
  const auto document = ParseXmlDocument(ReadFile(aFile));
  return document->document_element().first_element_by_path(aPath).text().get();
}

constexpr Currency kUnit = kCurrencyScale;

class POSTotalTest : public ::testing::Test {
 protected:
  test::TemporaryFolder fFolder{"zqrp_tot_"};
  const fs::path fDir = fFolder.Path() / "VeltoCounters";
};

TEST_F(POSTotalTest, LoadWithoutFileStartsFromZero) {
  // Every field is dirtied before Load so the test can prove Load resets each one.
  kPOSTotal totals("001", "02", fDir);
  totals.fZReportNumber = 5;
  totals.fDailyTotal.fSales.Update(kUnit, 0, 0);
  totals.fGrandTotal.fVoids.Update(kUnit, 0, 0);
  totals.fUpdatedDateTime = DateTime::Now();
  const DateTime before = DateTime::Now();
  // Without a file, Load succeeds, zeroes every total, clears the update time and sets the created
  // time to now.
  ASSERT_TRUE(totals.Load());
  EXPECT_EQ(totals.fZReportNumber, 0);
  EXPECT_EQ(totals.fDailyTotal.fSales.fCount, 0);
  EXPECT_EQ(totals.fDailyTotal.fSales.fAmount, 0);
  EXPECT_EQ(totals.fGrandTotal.fVoids.fCount, 0);
  EXPECT_TRUE(totals.fUpdatedDateTime.IsZero());
  EXPECT_GE(totals.fCreatedDateTime, before);
  EXPECT_EQ(totals.GetFileName(), (fDir / "001-02.VeltoTot").string());
  // Load creates neither the folder nor the file.
  EXPECT_FALSE(fs::exists(fDir));
}

TEST_F(POSTotalTest, ReceiptsGoToTheirTotals) {
  struct Case {
    zqReceiptType type;
    Currency amount, tax, tip;
    kPOSTotalElement sales, refunds, voids;
  };
  // Sales and both invoice types keep the sign they are given, e.g. -5 stays -5. Refunds and voids
  // store magnitudes, so a refund of -10 or 10 both add 10, and a void with tax +1 still adds 1.
  // Update never touches the grand totals.
  const Case cases[] = {
      {rt_Sale, 12 * kUnit, 2 * kUnit, kUnit, {12 * kUnit, 2 * kUnit, kUnit, 1}, {}, {}},
      {rt_Sale, -5 * kUnit, -kUnit, 0, {-5 * kUnit, -kUnit, 0, 1}, {}, {}},
      {rt_InvoiceSale, 3 * kUnit, 0, 0, {3 * kUnit, 0, 0, 1}, {}, {}},
      {rt_InvoiceSaleFromReceipt, 4 * kUnit, 0, 0, {4 * kUnit, 0, 0, 1}, {}, {}},
      {rt_Refund, -10 * kUnit, -2 * kUnit, -kUnit, {}, {10 * kUnit, 2 * kUnit, kUnit, 1}, {}},
      {rt_Refund, 10 * kUnit, 2 * kUnit, 0, {}, {10 * kUnit, 2 * kUnit, 0, 1}, {}},
      {rt_Void, -7 * kUnit, kUnit, -kUnit, {}, {}, {7 * kUnit, kUnit, kUnit, 1}},
  };
  // Compares all four fields of an element.
  const auto same = [](const kPOSTotalElement& a, const kPOSTotalElement& b) {
    return a.fAmount == b.fAmount && a.fTaxAmount == b.fTaxAmount && a.fTipAmount == b.fTipAmount &&
           a.fCount == b.fCount;
  };
  for (const Case& c : cases) {
    // The case's index in the array labels the trace.
    SCOPED_TRACE(static_cast<int>(&c - cases));
    // A fresh object with no saved file, so each case starts from zero.
    kPOSTotal totals("001", "02", fDir);
    ASSERT_TRUE(totals.Load());
    ASSERT_TRUE(totals.Update(c.type, c.amount, c.tax, c.tip));
    EXPECT_TRUE(same(totals.fDailyTotal.fSales, c.sales));
    EXPECT_TRUE(same(totals.fDailyTotal.fRefunds, c.refunds));
    EXPECT_TRUE(same(totals.fDailyTotal.fVoids, c.voids));
    EXPECT_EQ(totals.fGrandTotal.fSales.fCount, 0);
    EXPECT_FALSE(totals.fUpdatedDateTime.IsZero());
  }
}

TEST_F(POSTotalTest, FileLayoutAndTwoDecimals) {
  kPOSTotal totals("001", "02", fDir);
  ASSERT_TRUE(totals.Load());
  // The 250 ms are not written: the file keeps whole seconds, and reading it back gives 0 ms.
  totals.fCreatedDateTime = DateTime::FromParts({2025, 3, 7, 9, 5, 1, 250});
  totals.fZReportNumber = 17;
  // Amounts round to two decimals with halves away from zero: 10.1234 becomes 10.12, 0.125 becomes
  // 0.13, 0.0005 becomes 0.00, and the void of -0.125 becomes -0.13.
  totals.Update(rt_Sale, 101234, 1250, 5);    // 10.1234, 0.125, 0.0005
  totals.Update(rt_Refund, -1250, -1249, 0);  // 0.125, 0.1249
  totals.fUpdatedDateTime = DateTime::FromParts({2025, 3, 7, 10, 0, 0, 0});
  totals.fGrandTotal.fVoids = {-1250, 0, 0, 3};
  // Save creates fDir, which Load left absent.
  ASSERT_TRUE(totals.Save());
  // An XML declaration, CRLF line ends, two-space indentation and a fixed element order, with
  // every element written even when zero.
  const std::string expected =
      "<?xml version=\"1.0\"?>\r\n"
      "<POSTotals>\r\n"
      "  <Store>001</Store>\r\n"
      "  <Till>02</Till>\r\n"
      "  <CreatedDateTime>2025-03-07T09:05:01</CreatedDateTime>\r\n"
      "  <UpdatedDateTime>2025-03-07T10:00:00</UpdatedDateTime>\r\n"
      "  <ZReportNumber>17</ZReportNumber>\r\n"
      "  <DailyTotals>\r\n"
      "    <Sales>\r\n"
      "      <Amount>10.12</Amount>\r\n"
      "      <TaxAmount>0.13</TaxAmount>\r\n"
      "      <TipAmount>0.00</TipAmount>\r\n"
      "      <Count>1</Count>\r\n"
      "    </Sales>\r\n"
      "    <Refunds>\r\n"
      "      <Amount>0.13</Amount>\r\n"
      "      <TaxAmount>0.12</TaxAmount>\r\n"
      "      <TipAmount>0.00</TipAmount>\r\n"
      "      <Count>1</Count>\r\n"
      "    </Refunds>\r\n"
      "    <Voids>\r\n"
      "      <Amount>0.00</Amount>\r\n"
      "      <TaxAmount>0.00</TaxAmount>\r\n"
      "      <TipAmount>0.00</TipAmount>\r\n"
      "      <Count>0</Count>\r\n"
      "    </Voids>\r\n"
      "  </DailyTotals>\r\n"
      "  <GrandTotals>\r\n"
      "    <Sales>\r\n"
      "      <Amount>0.00</Amount>\r\n"
      "      <TaxAmount>0.00</TaxAmount>\r\n"
      "      <TipAmount>0.00</TipAmount>\r\n"
      "      <Count>0</Count>\r\n"
      "    </Sales>\r\n"
      "    <Refunds>\r\n"
      "      <Amount>0.00</Amount>\r\n"
      "      <TaxAmount>0.00</TaxAmount>\r\n"
      "      <TipAmount>0.00</TipAmount>\r\n"
      "      <Count>0</Count>\r\n"
      "    </Refunds>\r\n"
      "    <Voids>\r\n"
      "      <Amount>-0.13</Amount>\r\n"
      "      <TaxAmount>0.00</TaxAmount>\r\n"
      "      <TipAmount>0.00</TipAmount>\r\n"
      "      <Count>3</Count>\r\n"
      "    </Voids>\r\n"
      "  </GrandTotals>\r\n"
      "</POSTotals>\r\n";
  EXPECT_EQ(ReadFile(totals.GetFileName()), expected);

  kPOSTotal read("001", "02", fDir);
  ASSERT_TRUE(read.Load());
  // Loading keeps only the rounded values, so 10.1234 returns as 101200 and the extra precision is
  // lost on every save and load.
  EXPECT_EQ(read.fDailyTotal.fSales.fAmount, 101200);
  EXPECT_EQ(read.fDailyTotal.fSales.fTaxAmount, 1300);
  EXPECT_EQ(read.fDailyTotal.fRefunds.fTaxAmount, 1200);
  EXPECT_EQ(read.fGrandTotal.fVoids.fAmount, -1300);
  EXPECT_EQ(read.fGrandTotal.fVoids.fCount, 3);
  EXPECT_EQ(read.fZReportNumber, 17);
  EXPECT_EQ(read.fCreatedDateTime, DateTime::FromParts({2025, 3, 7, 9, 5, 1, 0}));
  EXPECT_EQ(read.fUpdatedDateTime, DateTime::FromParts({2025, 3, 7, 10, 0, 0, 0}));
}

TEST_F(POSTotalTest, ReadsThousandsSeparatorsAndEmptyValues) {
  fs::create_directories(fDir);
  kPOSTotal totals("001", "02", fDir);
  // Written by hand with thousands separators and empty elements, and without Refunds, Voids,
  // TipAmount or ZReportNumber.
  WriteFile(totals.GetFileName(),
            "<POSTotals><Store>001</Store><Till>02</Till><CreatedDateTime/><UpdatedDateTime/>"
            "<DailyTotals><Sales><Amount>1,234,567.89</Amount><TaxAmount/><Count>4</Count>"
            "</Sales></DailyTotals><GrandTotals/></POSTotals>");
  ASSERT_TRUE(totals.Load());
  // 1,234,567.89 with the commas ignored, times 10000, is 12345678900.
  EXPECT_EQ(totals.fDailyTotal.fSales.fAmount, 12345678900);
  EXPECT_EQ(totals.fDailyTotal.fSales.fTaxAmount, 0);
  EXPECT_EQ(totals.fDailyTotal.fSales.fCount, 4);
  EXPECT_EQ(totals.fDailyTotal.fVoids.fCount, 0);
  EXPECT_EQ(totals.fZReportNumber, 0);
  // Missing elements read as zero, and an empty CreatedDateTime reads as a zero time.
  EXPECT_TRUE(totals.fCreatedDateTime.IsZero());
}

TEST_F(POSTotalTest, DayCloseArchivesAndStartsANewDay) {
  kPOSTotal totals("001", "02", fDir);
  ASSERT_TRUE(totals.Load());
  // Saved as 41, so the day being closed becomes number 42.
  totals.fZReportNumber = 41;
  totals.Update(rt_Sale, 100 * kUnit, 18 * kUnit, 2 * kUnit);
  totals.Update(rt_Refund, -10 * kUnit, -kUnit, 0);
  totals.Update(rt_Void, -5 * kUnit, 0, 0);
  totals.fGrandTotal.fSales = {1000 * kUnit, 180 * kUnit, 0, 10};
  // DayClose runs on a separate object, so the totals must be on disk first.
  ASSERT_TRUE(totals.Save());

  kPOSTotal close("001", "02", fDir);
  // Works only from the file: it reads the saved totals rather than the other object's memory.
  ASSERT_TRUE(close.DayClose());
  // No lock is left held once DayClose returns.
  EXPECT_FALSE(close.IsLocked());
  const fs::path archive = fDir / "Journal" / "001" / "02" / "001-02_0042.VeltoTot";
  EXPECT_EQ(close.GetArchiveFileName(), archive.string());
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_EQ(TextAt(archive, "ZReportNumber"), "42");
  EXPECT_EQ(TextAt(archive, "DailyTotals/Sales/Amount"), "100.00");
  EXPECT_EQ(TextAt(archive, "DailyTotals/Refunds/Amount"), "10.00");
  // The archive already contains grand totals with the day added: 1000 + 100 = 1100.
  EXPECT_EQ(TextAt(archive, "GrandTotals/Sales/Amount"), "1100.00");

  const fs::path file = close.GetFileName();
  EXPECT_EQ(TextAt(file, "ZReportNumber"), "42");
  for (const char* path : {"DailyTotals/Sales/Amount", "DailyTotals/Sales/TaxAmount",
                           "DailyTotals/Refunds/Amount", "DailyTotals/Voids/Amount"}) {
    EXPECT_EQ(TextAt(file, path), "0.00") << path;
  }
  EXPECT_EQ(TextAt(file, "DailyTotals/Sales/Count"), "0");
  EXPECT_EQ(TextAt(file, "GrandTotals/Sales/Amount"), "1100.00");
  // Grand tax is 180 + 18 = 198, grand tip 0 + 2, and grand count 10 + 1 = 11.
  EXPECT_EQ(TextAt(file, "GrandTotals/Sales/TaxAmount"), "198.00");
  EXPECT_EQ(TextAt(file, "GrandTotals/Sales/TipAmount"), "2.00");
  EXPECT_EQ(TextAt(file, "GrandTotals/Sales/Count"), "11");
  EXPECT_EQ(TextAt(file, "GrandTotals/Refunds/Amount"), "10.00");
  // The grand totals also gained the day's one refund of 10.00 and one void.
  EXPECT_EQ(TextAt(file, "GrandTotals/Voids/Count"), "1");

  // The next close adds nothing more to the grand totals.
  ASSERT_TRUE(close.DayClose());
  // The second close archives as number 43.
  EXPECT_TRUE(fs::exists(fDir / "Journal" / "001" / "02" / "001-02_0043.VeltoTot"));
  EXPECT_EQ(TextAt(file, "GrandTotals/Sales/Amount"), "1100.00");
}

TEST_F(POSTotalTest, ArchiveNamesKeepFourDigits) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0000"}, {1, "0001"}, {42, "0042"}, {9999, "9999"}, {12345, "2345"}};
  for (const auto& [number, digits] : cases) {
    // The archive name needs no Load and no file; it comes from the codes, the folder and
    // fZReportNumber.
    kPOSTotal totals("S1", "T9", fDir);
    totals.fZReportNumber = number;
    EXPECT_EQ(
        totals.GetArchiveFileName(),
        (fDir / "Journal" / "S1" / "T9" / (std::string("S1-T9_") + digits + ".VeltoTot")).string());
  }
}

TEST_F(POSTotalTest, DamagedOrForeignFileIsRefusedAndKept) {
  struct Case {
    std::string text;
    std::string error;  // the start of the message
  };
  const std::string valid = "<Store>001</Store><Till>02</Till>";
  // Empty text, a sequence root, truncated XML, missing DailyTotals, missing GrandTotals, an
  // unreadable amount, and a file of another store.
  const Case cases[] = {
      {"", "POSTotal is not a valid XML file"},
      {"<POSSequence/>", "POSTotal RootNode [POSSequence] not valid. Must be [POSTotals]"},
      {"<POSTotals>" + valid + "<DailyTotals>", "XML parse error: "},
      {"<POSTotals>" + valid + "<GrandTotals/></POSTotals>",
       "POSTotal element [DailyTotals] is missing"},
      {"<POSTotals>" + valid + "<DailyTotals/></POSTotals>",
       "POSTotal element [GrandTotals] is missing"},
      {"<POSTotals>" + valid +
           "<DailyTotals><Sales><Amount>12.x</Amount></Sales></DailyTotals><GrandTotals/>"
           "</POSTotals>",
       "Error in processing node Amount as currency."},
      {"<POSTotals><Store>009</Store><Till>02</Till><DailyTotals/><GrandTotals/></POSTotals>",
       "POSTotal of store [009] till [02] found instead of store [001] till [02]"},
  };
  fs::create_directories(fDir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kPOSTotal totals("001", "02", fDir);
    // Set to 3 to prove that a failed Load leaves the fields as they were.
    totals.fZReportNumber = 3;
    WriteFile(totals.GetFileName(), c.text);
    const std::string error = ErrorOf([&] { totals.Load(); });
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    EXPECT_EQ(totals.fZReportNumber, 3);
    // DayClose fails with the same message as Load and leaves no lock held.
    EXPECT_EQ(ErrorOf([&] { totals.DayClose(); }), error);
    EXPECT_FALSE(totals.IsLocked());
    EXPECT_EQ(ReadFile(totals.GetFileName()), c.text);
  }
  // No archive is written for any refused file.
  EXPECT_FALSE(fs::exists(fDir / "Journal"));
}

TEST_F(POSTotalTest, CodesThatLeadOutOfTheFolderAreRefused) {
  // "a_lock" is refused here as well, as for sequences.
  for (const char* code : {"..", "../x", "a\\b", "/", ".", "a\x7f", "a_lock"}) {
    SCOPED_TRACE(code);
    // The constructor itself checks both codes and throws at once.
    EXPECT_EQ(ErrorOf([&] { kPOSTotal totals(code, "02", fDir); }),
              std::string("Store code [") + code + "] is not valid for a file name");
    EXPECT_EQ(ErrorOf([&] { kPOSTotal totals("001", code, fDir); }),
              std::string("Till code [") + code + "] is not valid for a file name");
  }
  // Empty codes pass the constructor's check.
  EXPECT_EQ(ErrorOf([&] { kPOSTotal totals("", "", fDir); }), "(no error)");
}

}  // namespace
}  // namespace zqrp
