#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "RecordingPrinter.h"
#include "TestSupport.h"
#include "device/ResultRecords.h"
#include "counters/POSSequence.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"

namespace zqrp {
namespace {

using test::ReadFile;
using test::RecordingPrinter;

constexpr Currency kUnit = kCurrencyScale;

std::string DeviceXml(const std::string& aParameters, int aPort, const std::string& aBody = "") {
  return "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>reports</LogId><Connection><Type>TCP</Type>"
         "<Address>127.0.0.1</Address><Port>" +
         std::to_string(aPort) +
         "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>" + aParameters +
         "</Parameters>" + aBody + "</r>";
}

// A till of its own in the counters folder, removed again at the end.
class GenericReports : public ::testing::Test {
 protected:
  void SetUp() override {
    fStore = "RPT" + std::to_string(getpid());
    fTill = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Cleanup();
  }
  void TearDown() override { Cleanup(); }

  void Cleanup() {
    const kPOSTotal totals(fStore, fTill);
    std::filesystem::remove(totals.GetFileName());
    std::filesystem::remove(totals.GetLockFileName());
    std::filesystem::remove_all(totals.Folder() / "Journal" / fStore);
  }

  std::unique_ptr<kFiscalPrinter_GENERIC> MakeDriver(const std::string& aParameters) {
    kReceiptPrinterHandler handler;
    handler.Deserialize(DeviceXml(aParameters, fPrinter.Port()), 0);
    auto driver = std::make_unique<kFiscalPrinter_GENERIC>(handler);
    driver->fRegional = platform::RegionalSettings::Italian();
    return driver;
  }

  // Two sales of 10.00 and a void of 5.00.
  void PrepareTotals() {
    kPOSSequence sequence;
    ASSERT_TRUE(sequence.UpdateTotals(fStore, fTill, "", rt_Sale, 10 * kUnit, 2 * kUnit, 0));
    ASSERT_TRUE(sequence.UpdateTotals(fStore, fTill, "", rt_Sale, 10 * kUnit, 2 * kUnit, kUnit));
    ASSERT_TRUE(sequence.UpdateTotals(fStore, fTill, "", rt_Void, -5 * kUnit, -kUnit, 0));
  }

  std::string Codes(const std::string& aStore, const std::string& aTill) const {
    return "<StoreCode>" + aStore + "</StoreCode><TillCode>" + aTill + "</TillCode>";
  }

  _int_PRINTXR_result XReport(kFiscalPrinter_GENERIC& aDriver, const std::string& aBody) {
    kReceiptPrinterHandler handler;
    handler.Deserialize(DeviceXml("", fPrinter.Port(), "<XReport>" + aBody + "</XReport>"),
                        dt_XReport);
    _int_PRINTXR_result result;
    aDriver.Pub_PrintXReport(handler, result);
    return result;
  }

  _int_PRINTZR_result ZReport(kFiscalPrinter_GENERIC& aDriver, const std::string& aBody) {
    kReceiptPrinterHandler handler;
    handler.Deserialize(DeviceXml("", fPrinter.Port(), "<ZReport>" + aBody + "</ZReport>"),
                        dt_ZReport);
    _int_PRINTZR_result result;
    aDriver.Pub_PrintZReport(handler, result);
    return result;
  }

  std::unique_ptr<kPOSTotal> LoadTotals() const {
    auto totals = std::make_unique<kPOSTotal>(fStore, fTill);
    totals->Load();
    return totals;
  }

  std::string ArchiveFile(std::int32_t aNumber) const {
    kPOSTotal totals(fStore, fTill);
    totals.fZReportNumber = aNumber;
    return totals.GetArchiveFileName();
  }

  RecordingPrinter fPrinter;
  std::string fStore, fTill;
};

bool Contains(const std::string& aText, const std::string& aPart) {
  return aText.find(aPart) != std::string::npos;
}

TEST_F(GenericReports, XReportPrintsTheDailyTotalsAndChangesNothing) {
  PrepareTotals();
  const std::string before = ReadFile(LoadTotals()->GetFileName());
  auto driver = MakeDriver("<Protocol>escpos</Protocol><XZReport>true</XZReport>");
  const auto result = XReport(*driver, Codes(fStore, fTill));
  ASSERT_FALSE(result.Error) << result.ErrorText;

  const std::string& text = driver->fCounters.Text;
  EXPECT_EQ(text.rfind("X REPORT\r\n\r\nPrinted on ", 0), 0u) << text;
  EXPECT_FALSE(Contains(text, "Report #"));
  const std::string rule(32, '-');
  EXPECT_TRUE(Contains(text, "\r\nStore: " + fStore + "\r\nTill:  " + fTill + "\r\n" + rule +
                                 "\r\n\r\nSALES\r\n"
                                 "Amount                     20,00\r\n"
                                 "Tax Amount                  4,00\r\n"
                                 "Tip Amount                  1,00\r\n"
                                 "Count                          2\r\n" +
                                 rule +
                                 "\r\n\r\nREFUNDS\r\n"
                                 "Amount                      0,00\r\n"))
      << text;
  EXPECT_TRUE(Contains(text,
                       "VOIDS\r\n"
                       "Amount                      5,00\r\n"
                       "Tax Amount                  1,00\r\n"
                       "Tip Amount                  0,00\r\n"
                       "Count                          1\r\n"))
      << text;
  EXPECT_TRUE(Contains(text,
                       "TOTALS\r\n"
                       "Amount                     15,00\r\n"
                       "Tax Amount                  3,00\r\n"
                       "Tip Amount                  1,00\r\n"
                       "Count                          3\r\n" +
                           rule + "\r\n\r\n"))
      << text;
  EXPECT_EQ(text.size(), text.rfind(rule + "\r\n\r\n") + rule.size() + 4);

  ASSERT_TRUE(fPrinter.WaitFor("Count                          3"));
  EXPECT_TRUE(Contains(fPrinter.Received(), "X REPORT"));
  EXPECT_EQ(ReadFile(LoadTotals()->GetFileName()), before);
}

TEST_F(GenericReports, ZReportClosesTheDayOnce) {
  PrepareTotals();
  auto driver = MakeDriver("<Protocol>escpos</Protocol><XZReport>true</XZReport>");
  const auto first = ZReport(*driver, Codes(fStore, fTill));
  ASSERT_FALSE(first.Error) << first.ErrorText;
  EXPECT_EQ(first.ZReportNumber, "1");
  EXPECT_FALSE(first.ZReportDateTime.IsZero());
  EXPECT_EQ(first.DayTotalAmount, 20 * kUnit);
  EXPECT_EQ(first.DayVoidsAmount, 5 * kUnit);
  EXPECT_EQ(first.DayRefundsAmount, 0);
  EXPECT_EQ(first.DayReceiptsNumber, 2);
  EXPECT_EQ(first.DayRefundsNumber, 0);
  EXPECT_EQ(first.GrandTotalAmount, 20 * kUnit);
  EXPECT_EQ(first.GrandTotalVoidsAmount, 5 * kUnit);
  EXPECT_EQ(first.GrandTotalRefundsAmount, 0);
  EXPECT_EQ(first.Text.rfind("Z REPORT\r\n\r\nReport #: 0001\r\n\r\nPrinted on ", 0), 0u)
      << first.Text;
  EXPECT_TRUE(Contains(first.Text, "TOTALS\r\nAmount                     15,00\r\n"));
  ASSERT_TRUE(fPrinter.WaitFor("Report #: 0001"));

  auto totals = LoadTotals();
  EXPECT_EQ(totals->fZReportNumber, 1);
  EXPECT_EQ(totals->fDailyTotal.fSales.fCount, 0);
  EXPECT_EQ(totals->fDailyTotal.fVoids.fAmount, 0);
  EXPECT_EQ(totals->fGrandTotal.fSales.fAmount, 20 * kUnit);
  EXPECT_EQ(totals->fGrandTotal.fVoids.fCount, 1);
  const std::string archive = ArchiveFile(1);
  EXPECT_TRUE(archive.ends_with(fStore + "-" + fTill + "_0001.VeltoTot")) << archive;
  ASSERT_TRUE(std::filesystem::exists(archive));
  kPOSTotal archived(fStore, fTill);
  archived.FromXml(ReadFile(archive));
  EXPECT_EQ(archived.fDailyTotal.fSales.fAmount, 20 * kUnit);
  EXPECT_EQ(archived.fZReportNumber, 1);

  const auto second = ZReport(*driver, Codes(fStore, fTill));
  ASSERT_FALSE(second.Error) << second.ErrorText;
  EXPECT_EQ(second.ZReportNumber, "2");
  EXPECT_EQ(second.DayTotalAmount, 0);
  EXPECT_EQ(second.DayReceiptsNumber, 0);
  EXPECT_EQ(second.GrandTotalAmount, 20 * kUnit);
  EXPECT_TRUE(Contains(second.Text, "Report #: 0002\r\n"));
  EXPECT_TRUE(Contains(second.Text, "SALES\r\nAmount                      0,00\r\n"));
  EXPECT_TRUE(Contains(second.Text,
                       "TOTALS\r\nAmount                      0,00\r\n"
                       "Tax Amount                  0,00\r\n"
                       "Tip Amount                  0,00\r\n"
                       "Count                          0\r\n"));
  EXPECT_EQ(LoadTotals()->fZReportNumber, 2);
  EXPECT_TRUE(std::filesystem::exists(ArchiveFile(2)));
}

TEST_F(GenericReports, ZReportOfANewTillCreatesItsTotals) {
  auto driver = MakeDriver("<Protocol>escpos</Protocol><XZReport>true</XZReport>");
  ASSERT_FALSE(std::filesystem::exists(kPOSTotal(fStore, fTill).GetFileName()));
  const auto result = ZReport(*driver, Codes(fStore, fTill));
  ASSERT_FALSE(result.Error) << result.ErrorText;
  EXPECT_EQ(result.ZReportNumber, "1");
  EXPECT_TRUE(Contains(result.Text, "SALES\r\nAmount                      0,00\r\n"));
  EXPECT_EQ(LoadTotals()->fZReportNumber, 1);
  EXPECT_TRUE(std::filesystem::exists(ArchiveFile(1)));
}

TEST_F(GenericReports, ZReportWithTextPrintsItAndKeepsTheTotals) {
  PrepareTotals();
  const std::string before = ReadFile(kPOSTotal(fStore, fTill).GetFileName());
  auto driver = MakeDriver("<Protocol>escpos</Protocol><XZReport>true</XZReport>");
  const auto result = ZReport(*driver, Codes(fStore, fTill) +
                                           "<PrintText>true</PrintText><Layout></Layout>"
                                           "<Text>PRIMA RIGA\nSECONDA RIGA</Text>");
  ASSERT_FALSE(result.Error) << result.ErrorText;
  ASSERT_TRUE(fPrinter.WaitFor("SECONDA RIGA"));
  const std::string bytes = fPrinter.Received();
  EXPECT_LT(bytes.find("PRIMA RIGA"), bytes.find("SECONDA RIGA"));
  EXPECT_FALSE(Contains(bytes, "Z REPORT"));
  EXPECT_EQ(ReadFile(kPOSTotal(fStore, fTill).GetFileName()), before);
  EXPECT_FALSE(std::filesystem::exists(ArchiveFile(1)));
}

TEST_F(GenericReports, ReportsNeedTotalsAndTillCodes) {
  PrepareTotals();
  auto plain = MakeDriver("<Protocol>escpos</Protocol>");
  plain->fCounters.Text = "old";
  const auto x = XReport(*plain, Codes(fStore, fTill));
  EXPECT_FALSE(x.Error) << x.ErrorText;
  EXPECT_EQ(plain->fCounters.Text, "");
  const auto z = ZReport(*plain, Codes(fStore, fTill));
  EXPECT_FALSE(z.Error) << z.ErrorText;
  EXPECT_EQ(z.Text, "");

  auto keeping = MakeDriver("<Protocol>escpos</Protocol><XZReport>true</XZReport>");
  EXPECT_FALSE(ZReport(*keeping, Codes(fStore, "")).Error);
  EXPECT_FALSE(keeping->PrintCounterReport("X", "", fTill));
  EXPECT_EQ(fPrinter.Connections(), 0);
  EXPECT_EQ(LoadTotals()->fZReportNumber, 0);

  // Numbering alone keeps totals too.
  auto numbering = MakeDriver(
      "<Protocol>escpos</Protocol><NumberingSequence>Store,Till"
      "</NumberingSequence>");
  EXPECT_TRUE(numbering->PrintCounterReport("X", fStore, fTill));
  EXPECT_TRUE(Contains(numbering->fCounters.Text, "Count                          3\r\n"));
}

}  // namespace
}  // namespace zqrp
