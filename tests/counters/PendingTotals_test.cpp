// A consumed number's totals that could not be written when it was committed (a till killed
// between the sequence file and the totals, a totals file that cannot be written) are added by
// the next till of the sequence, once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/Xml.h"
#include "counters/POSSequence.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

using Elements = std::vector<std::pair<std::string, std::string>>;

// The child elements (name and text) of the element at aPath below the root of a file.
Elements ChildrenAt(const fs::path& aFile, const char* aPath) {
  const auto document = ParseXmlDocument(ReadFile(aFile));
  Elements children;
  for (const pugi::xml_node child :
       document->document_element().first_element_by_path(aPath).children()) {
    children.emplace_back(child.name(), child.text().get());
  }
  return children;
}

class PendingTotalsTest : public ::testing::Test {
 protected:
  test::TemporaryFolder fFolder{"zqrp_pending_"};
  const fs::path fDir = fFolder.Path() / "VeltoCounters";
  const fs::path fTotalsFile = fDir / "001-02.VeltoTot";
  // A folder in place of the totals' lock file: the totals cannot be written.
  const fs::path fTotalsLock = fDir / "001-02_Lock.VeltoTot";

  // A till of store 001 numbering from the store's sequence, initialised.
  std::unique_ptr<kPOSSequence> Till() {
    auto sequence = std::make_unique<kPOSSequence>(fDir);
    EXPECT_TRUE(sequence->Init({cr_Store}, "001", "02"));
    return sequence;
  }
  // Consumes number 1 for a sale of 12.50 (tax 2.20, tip 0.30) whose totals cannot be written.
  void CommitWithoutTotals() {
    auto till = Till();
    ASSERT_TRUE(till->Allocate());
    fs::remove(fTotalsLock);
    fs::create_directories(fTotalsLock);
    EXPECT_FALSE(till->Commit("001", "02", "7", rt_Sale, 125000, 22000, 3000));
    EXPECT_EQ(till->TotalsError(),
              "Unable to open lock file [" + fTotalsLock.string() + "]: Is a directory");
    EXPECT_FALSE(till->IsAllocated());
    fs::remove(fTotalsLock);
  }
  Elements Sales() const { return ChildrenAt(fTotalsFile, "DailyTotals/Sales"); }
};

const Elements kPending = {{"ReceiptCounter", "1"}, {"Store", "001"},   {"Till", "02"},
                           {"ReceiptType", "Sale"}, {"Amount", "12.5"}, {"TaxAmount", "2.2"},
                           {"TipAmount", "0.3"}};
const Elements kOneSale = {
    {"Amount", "12.50"}, {"TaxAmount", "2.20"}, {"TipAmount", "0.30"}, {"Count", "1"}};

TEST_F(PendingTotalsTest, NumberAndTotalsAreOneWriteOfTheSequenceFile) {
  CommitWithoutTotals();
  const fs::path file = Till()->GetFileName();
  // The number is consumed and its receipt waits in the sequence file; the totals are untouched.
  const auto document = ParseXmlDocument(ReadFile(file));
  EXPECT_EQ(std::string(document->document_element().child("LastReceiptCounter").text().get()),
            "1");
  EXPECT_EQ(ChildrenAt(file, "PendingTotals"), kPending);
  EXPECT_FALSE(fs::exists(fTotalsFile));
}

TEST_F(PendingTotalsTest, NextTillAddsThemBeforeItsOwnNumber) {
  CommitWithoutTotals();
  auto next = Till();
  ASSERT_TRUE(next->Allocate());
  EXPECT_EQ(next->fCurrentReceiptCounter, 2);
  EXPECT_EQ(next->AddedPendingReceipt(), 1);
  EXPECT_EQ(Sales(), kOneSale);
  EXPECT_EQ(ChildrenAt(next->GetFileName(), "PendingTotals"), Elements{});
  EXPECT_EQ(ChildrenAt(fTotalsFile, "SequenceReceipts/Sequence"),
            (Elements{{"Name", "001"}, {"ReceiptCounter", "1"}}));
  ASSERT_TRUE(next->Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  ASSERT_TRUE(next->Allocate());
  EXPECT_EQ(next->AddedPendingReceipt(), 0);
  next->Deallocate();
  EXPECT_EQ(
      Sales(),
      (Elements{
          {"Amount", "13.50"}, {"TaxAmount", "2.20"}, {"TipAmount", "0.30"}, {"Count", "2"}}));
  EXPECT_EQ(ChildrenAt(fTotalsFile, "SequenceReceipts/Sequence"),
            (Elements{{"Name", "001"}, {"ReceiptCounter", "2"}}));
}

TEST_F(PendingTotalsTest, TotalsWrittenBeforeTheTillStoppedAreNotAddedTwice) {
  CommitWithoutTotals();
  // The sequence file as a till leaves it when it stops after writing the totals and before
  // marking them done.
  const fs::path file = Till()->GetFileName();
  const std::string stopped = ReadFile(file);
  auto next = Till();
  ASSERT_TRUE(next->Allocate());
  next->Deallocate();
  ASSERT_EQ(Sales(), kOneSale);
  WriteFile(file, stopped);

  ASSERT_TRUE(next->Allocate());
  EXPECT_EQ(next->fCurrentReceiptCounter, 2);
  EXPECT_EQ(next->AddedPendingReceipt(), 0);
  EXPECT_EQ(Sales(), kOneSale);
  EXPECT_EQ(ChildrenAt(file, "PendingTotals"), Elements{});
}

TEST_F(PendingTotalsTest, TotalsReadersAddThemFirst) {
  CommitWithoutTotals();
  EXPECT_EQ(Till()->GetTotals("001", "02", "7")->fDailyTotal.fSales.fCount, 1);
  EXPECT_EQ(Sales(), kOneSale);

  CommitWithoutTotals();  // number 2, of 12.50 again
  ASSERT_TRUE(Till()->DayClose("001", "02"));
  const kPOSTotalElement grand = Till()->GetTotals("001", "02", "7")->fGrandTotal.fSales;
  EXPECT_EQ(grand.fCount, 2);
  EXPECT_EQ(grand.fAmount, 250000);
}

TEST_F(PendingTotalsTest, TillThatCannotAddThemTakesNoNumber) {
  CommitWithoutTotals();
  const fs::path file = Till()->GetFileName();
  const std::string before = ReadFile(file);
  fs::remove(fTotalsLock);
  fs::create_directories(fTotalsLock);
  auto next = Till();
  EXPECT_EQ(test::ErrorOf([&] { next->Allocate(); }),
            "Unable to open lock file [" + fTotalsLock.string() + "]: Is a directory");
  EXPECT_FALSE(next->IsAllocated());
  EXPECT_EQ(ReadFile(file), before);
  fs::remove(fTotalsLock);
  ASSERT_TRUE(next->Allocate());
  EXPECT_EQ(next->fCurrentReceiptCounter, 2);
  EXPECT_EQ(Sales(), kOneSale);
}

TEST_F(PendingTotalsTest, SequenceFileOfAnOlderVersionHasNothingPending) {
  // As older versions write it: no PendingTotals element; the totals have no SequenceReceipts.
  auto till = Till();
  WriteFile(till->GetFileName(),
            "<?xml version=\"1.0\"?><POSSequence><SequenceRules>Store</SequenceRules>"
            "<SequenceName>001</SequenceName><Store>001</Store><Till>02</Till><Period />"
            "<FirstReceiptCounter>1</FirstReceiptCounter><LastReceiptCounter>4"
            "</LastReceiptCounter></POSSequence>");
  ASSERT_TRUE(till->Allocate());
  EXPECT_EQ(till->fCurrentReceiptCounter, 5);
  EXPECT_FALSE(till->fPendingTotals.has_value());
  EXPECT_FALSE(fs::exists(fTotalsFile));
  ASSERT_TRUE(till->Commit("001", "02", "7", rt_Refund, -10000, 0, 0));
  EXPECT_EQ(
      ChildrenAt(fTotalsFile, "DailyTotals/Refunds"),
      (Elements{{"Amount", "1.00"}, {"TaxAmount", "0.00"}, {"TipAmount", "0.00"}, {"Count", "1"}}));
}

TEST_F(PendingTotalsTest, ReceiptsLeftInEarlierPeriodsAreAddedOnce) {
  // The file of a day long past with receipt 4 pending, as a till stopped at the day's end left
  // it, and a damaged file of another day: neither may stop today's numbering.
  kPOSSequence day(fDir);
  day.fSequenceRules = {cr_Store, cr_Day};
  day.fSequenceName = "001-20200131";
  day.fStore = "001";
  day.fTill = "02";
  day.fPeriod = "20200131";
  day.fLastReceiptCounter = 4;
  day.fLastReceiptNo = "4";
  day.fPendingTotals = kPOSPendingTotals{4, "001", "02", rt_Sale, 125000, 22000, 3000};
  ASSERT_TRUE(day.SaveSequence(true));
  const std::string stopped = ReadFile(day.GetFileName());
  WriteFile(fDir / "001-20200201.VeltoSeq", "<PendingTotals>");

  kPOSSequence till(fDir);
  ASSERT_TRUE(till.Init({cr_Store, cr_Day}, "001", "02"));
  ASSERT_TRUE(till.Allocate());
  EXPECT_EQ(till.fCurrentReceiptCounter, 1);
  EXPECT_EQ(till.AddedPendingReceipt(), 0);
  ASSERT_EQ(till.AddedEarlierReceipts().size(), 1u);
  EXPECT_EQ(till.AddedEarlierReceipts()[0].fSequenceName, "001-20200131");
  EXPECT_EQ(till.AddedEarlierReceipts()[0].fReceiptCounter, 4);
  EXPECT_EQ(Sales(), kOneSale);
  EXPECT_EQ(ChildrenAt(day.GetFileName(), "PendingTotals"), Elements{});
  ASSERT_TRUE(till.Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  ASSERT_TRUE(till.Allocate());
  EXPECT_TRUE(till.AddedEarlierReceipts().empty());
  till.Deallocate();

  // The file as a till leaves it when it stops after the totals and before marking them done:
  // a report reads every earlier day again and adds nothing twice.
  WriteFile(day.GetFileName(), stopped);
  ASSERT_TRUE(till.CompletePendingTotals());
  EXPECT_TRUE(till.AddedEarlierReceipts().empty());
  EXPECT_EQ(ChildrenAt(day.GetFileName(), "PendingTotals"), Elements{});
  EXPECT_EQ(ChildrenAt(fTotalsFile, "DailyTotals/Sales/Count"), (Elements{{"", "2"}}));
}

}  // namespace
}  // namespace zqrp
