/*
 * Tests kPOSSequence, which keeps a receipt counter per sequence in an XML file inside a counters
 * folder, guarded by a separate lock file. A sequence is used as Init, which names the sequence
 * from the counter rules, store, till and today's date and creates both files. Allocate then takes
 * the lock and reserves the next number. Commit then records it as the last receipt and adds it to
 * the till's totals, or Deallocate gives the number back. Rule parsing, rejected file contents,
 * unsafe codes, lock waiting and failed writes are covered too.
 */
#include "counters/POSSequence.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/Xml.h"
#include "platform/FileLock.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;

using test::ReadFile;
using test::WriteFile;

// Left-pads with zeros to aWidth; a longer number is kept whole because min stops the size_t
// subtraction from wrapping. For example, Digits(7, 2) is "07" and a four-digit value with width 2
// stays four digits.
std::string Digits(int aValue, std::size_t aWidth) {
  std::string text = std::to_string(aValue);
  return std::string(aWidth - std::min(aWidth, text.size()), '0') + text;
}

// yyyymmdd of today.
std::string Today() {
  // Read at a different instant than Init, so a test running across midnight can see two different
  // days; NamesFollowTheRules checks for this and skips.
  const DateTime::Parts now = DateTime::Now().Decode();
  return Digits(now.year, 4) + Digits(now.month, 2) + Digits(now.day, 2);
}

// The child elements of the root of a counters file: name and text, in order.
std::vector<std::pair<std::string, std::string>> Children(const fs::path& aPath) {
  // The root's element children are collected in document order, so a comparison also checks
  // element order.
  const auto document = ParseXmlDocument(ReadFile(aPath));
  std::vector<std::pair<std::string, std::string>> children;
  for (const pugi::xml_node child : document->document_element().children()) {
    children.emplace_back(child.name(), child.text().get());
  }
  return children;
}

std::string ChildText(const fs::path& aPath, const std::string& aName) {
  for (const auto& [name, text] : Children(aPath)) {
    if (name == aName) return text;
  }
  // A marker distinct from "" so that a missing element is not mistaken for an empty one.
  return "(missing)";
}

// A fresh counters folder per test, removed afterwards.
class POSSequenceTest : public ::testing::Test {
 protected:
  // fDir is one level below the temporary folder and is not created, so a test can see whether a
  // call creates it.
  test::TemporaryFolder fFolder{"zqrp_seq_"};
  const fs::path fDir = fFolder.Path() / "VeltoCounters";

  // A sequence of store 001, till 02 and the store and till rules, initialised.
  std::unique_ptr<kPOSSequence> Sequence() {
    // EXPECT rather than ASSERT, because gtest's ASSERT needs a function returning void; a failed
    // Init is recorded and the sequence is still returned.
    auto sequence = std::make_unique<kPOSSequence>(fDir);
    EXPECT_TRUE(sequence->Init({cr_Store, cr_Till}, "001", "02"));
    return sequence;
  }
};

TEST(CounterRules, TextToSetAndBack) {
  struct Case {
    const char* text;
    zqPOSCounterRules rules;
    const char* back;
  };
  // Names match in any letter case and print in a fixed order rather than the input order. Empty
  // items are skipped and duplicates collapse. Unknown or space-padded items are dropped one by
  // one, so "store, till, day" keeps only store and "stores,tills" gives an empty set that prints
  // as "".
  const Case cases[] = {
      {"store,till,day", {cr_Store, cr_Till, cr_Day}, "Store,Till,Day"},
      {"YEAR,Month,sToRe", {cr_Store, cr_Month, cr_Year}, "Store,Month,Year"},
      {"store, till, day", {cr_Store}, "Store"},
      {"store,,till,", {cr_Store, cr_Till}, "Store,Till"},
      {"stores,tills", {}, ""},
      {"", {}, ""},
      {"till,till", {cr_Till}, "Till"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToCounterRules(c.text), c.rules);
    EXPECT_EQ(CounterRulesToString(c.rules), c.back);
  }
}

TEST_F(POSSequenceTest, NamesFollowTheRules) {
  struct Case {
    zqPOSCounterRules rules;
    std::string name;
    std::string period;
  };
  const std::string day = Today();
  // month is the yyyymm prefix of today and year the yyyy prefix.
  const std::string month = day.substr(0, 6);
  const std::string year = day.substr(0, 4);
  // The name joins store, till and period parts with dashes in the set's fixed order. With {Year,
  // Month, Till} the name is till, then yyyymm, then yyyy. A set with no date rule has an empty
  // period.
  const Case cases[] = {
      {{cr_Store, cr_Till, cr_Day}, "001-02-" + day, day},
      {{cr_Year, cr_Month, cr_Till}, "02-" + month + "-" + year, month + "-" + year},
      {{cr_Store}, "001", ""},
      {StringToCounterRules("store, till, day"), "001", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kPOSSequence sequence(fDir);
    ASSERT_TRUE(sequence.Init(c.rules, "001", "02"));
    // Skips rather than fails if the day changed between computing day and Init.
    if (Today() != day) GTEST_SKIP() << "the date changed during the test";
    EXPECT_EQ(sequence.fSequenceName, c.name);
    EXPECT_EQ(sequence.fPeriod, c.period);
    // The lock file name inserts _Lock between the sequence name and the sequence file's
    // extension.
    EXPECT_EQ(sequence.GetFileName(), (fDir / (c.name + ".VeltoSeq")).string());
    EXPECT_EQ(sequence.GetLockFileName(), (fDir / (c.name + "_Lock.VeltoSeq")).string());
    // Init creates both files but takes no reservation.
    EXPECT_TRUE(fs::exists(sequence.GetFileName()));
    EXPECT_TRUE(fs::exists(sequence.GetLockFileName()));
    EXPECT_FALSE(sequence.IsAllocated());
  }
}

TEST_F(POSSequenceTest, NewSequenceFileHoldsNoReceipts) {
  kPOSSequence sequence(fDir);
  ASSERT_TRUE(sequence.Init({cr_Store, cr_Till, cr_Day}, "001", "02"));
  const std::string day = sequence.fPeriod;
  // A fresh file holds counters of 0 and empty receipt numbers and times, in this exact element
  // order.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"SequenceRules", "Store,Till,Day"},
      {"SequenceName", "001-02-" + day},
      {"Store", "001"},
      {"Till", "02"},
      {"Period", day},
      {"CreatedDateTime", FormatIsoDateTime(sequence.fCreatedDateTime)},
      {"FirstReceiptCounter", "0"},
      {"FirstReceiptNo", ""},
      {"FirstReceiptDateTime", ""},
      {"LastReceiptCounter", "0"},
      {"LastReceiptNo", ""},
      {"LastReceiptDateTime", ""},
  };
  EXPECT_EQ(Children(sequence.GetFileName()), expected);
  EXPECT_EQ(ParseXmlDocument(ReadFile(sequence.GetFileName()))->document_element().name(),
            std::string("POSSequence"));
  // The lock file has no content; only the lock taken on it matters.
  EXPECT_EQ(ReadFile(sequence.GetLockFileName()), "");
}

TEST_F(POSSequenceTest, CommitsFillFirstAndLastReceipt) {
  auto sequence = Sequence();
  ASSERT_TRUE(sequence->Allocate());
  EXPECT_TRUE(sequence->IsAllocated());
  // The first reservation of a new sequence is 1, and its receipt number is the counter as text.
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 1);
  EXPECT_EQ(sequence->fCurrentReceiptNo, "1");
  EXPECT_FALSE(sequence->fCurrentReceiptDateTime.IsZero());
  // Allocate stamps the reservation time, which Commit then stores as both the first and the last
  // receipt time.
  const std::string when = FormatIsoDateTime(sequence->fCurrentReceiptDateTime);
  ASSERT_TRUE(sequence->Commit("001", "02", "7", rt_Sale, 12500, 2200, 0));
  EXPECT_FALSE(sequence->IsAllocated());
  const fs::path file = sequence->GetFileName();
  EXPECT_EQ(ChildText(file, "FirstReceiptCounter"), "1");
  EXPECT_EQ(ChildText(file, "FirstReceiptNo"), "1");
  EXPECT_EQ(ChildText(file, "FirstReceiptDateTime"), when);
  EXPECT_EQ(ChildText(file, "LastReceiptCounter"), "1");
  EXPECT_EQ(ChildText(file, "LastReceiptNo"), "1");
  EXPECT_EQ(ChildText(file, "LastReceiptDateTime"), when);

  // Each round uses a fresh object, so every counter from 2 to 12 must come from the file, not
  // from memory.
  for (int expected = 2; expected <= 12; ++expected) {
    auto next = Sequence();
    ASSERT_TRUE(next->Allocate());
    EXPECT_EQ(next->fCurrentReceiptCounter, expected);
    ASSERT_TRUE(next->Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  }
  // The first receipt stays at 1 while the last advances to 12.
  EXPECT_EQ(ChildText(file, "FirstReceiptNo"), "1");
  EXPECT_EQ(ChildText(file, "LastReceiptCounter"), "12");
  EXPECT_EQ(ChildText(file, "LastReceiptNo"), "12");
  EXPECT_TRUE(fs::exists(sequence->GetLockFileName()));

  // The receipts reached the till's totals.
  const auto totals = sequence->GetTotals("001", "02", "7");
  EXPECT_EQ(totals->fDailyTotal.fSales.fCount, 12);
  // One sale of 12500 plus eleven of 10000; only the first carried tax, 2200.
  EXPECT_EQ(totals->fDailyTotal.fSales.fAmount, 12500 + 11 * 10000);
  EXPECT_EQ(totals->fDailyTotal.fSales.fTaxAmount, 2200);
}

TEST_F(POSSequenceTest, DeallocateGivesTheNumberBack) {
  auto sequence = Sequence();
  ASSERT_TRUE(sequence->Allocate());
  ASSERT_TRUE(sequence->Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  // A snapshot after the first commit; Deallocate must leave the file exactly like this.
  const std::string before = ReadFile(sequence->GetFileName());
  ASSERT_TRUE(sequence->Allocate());
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 2);
  // Deallocate frees number 2 for reuse and leaves the lock file in place.
  EXPECT_TRUE(sequence->Deallocate());
  EXPECT_FALSE(sequence->IsAllocated());
  EXPECT_EQ(ReadFile(sequence->GetFileName()), before);
  EXPECT_TRUE(fs::exists(sequence->GetLockFileName()));
  ASSERT_TRUE(sequence->Allocate());
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 2);
  // A reservation left open is given back by the next Allocate, of this object or another.
  ASSERT_TRUE(sequence->Allocate());
  // A second Allocate without Commit reserves 2 again rather than 3.
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 2);
  sequence.reset();
  auto other = Sequence();
  ASSERT_TRUE(other->Allocate());
  EXPECT_EQ(other->fCurrentReceiptNo, "2");
}

TEST_F(POSSequenceTest, CommitWithoutAllocateConsumesNothing) {
  auto sequence = Sequence();
  const std::string before = ReadFile(sequence->GetFileName());
  // Commit without a reservation throws; ErrorOf returns the message thrown, or "(no error)".
  EXPECT_EQ(ErrorOf([&] { sequence->Commit("001", "02", "7", rt_Sale, 10000, 0, 0); }),
            "Stream for [" + sequence->GetFileName() +
                "] has not been created. Allocate Function probably not called");
  EXPECT_EQ(ReadFile(sequence->GetFileName()), before);
  EXPECT_EQ(sequence->fLastReceiptCounter, 0);
  EXPECT_TRUE(sequence->fFirstReceiptDateTime.IsZero());
  // Nothing reaches the totals either: no totals file appears for store 001, till 02.
  EXPECT_FALSE(fs::exists(fDir / "001-02.VeltoTot"));
}

TEST_F(POSSequenceTest, FailedWriteDoesNotConsumeTheNumber) {
  auto sequence = Sequence();
  ASSERT_TRUE(sequence->Allocate());
  ASSERT_TRUE(sequence->Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  const fs::path file = sequence->GetFileName();
  const std::string before = ReadFile(file);
  ASSERT_TRUE(sequence->Allocate());
  // A folder in place of the file: it cannot be replaced.
  fs::remove(file);
  fs::create_directories(file / "blocker");
  const std::string error =
      ErrorOf([&] { sequence->Commit("001", "02", "7", rt_Sale, 10000, 0, 0); });
  // rfind at position 0 tests that the message starts with this prefix; the rest is system error
  // text.
  EXPECT_EQ(error.rfind("Unable to write [" + file.string() + "]: ", 0), 0u) << error;
  // The failed Commit still ends the reservation, and the last receipt in memory stays at 1.
  EXPECT_FALSE(sequence->IsAllocated());
  EXPECT_EQ(sequence->fLastReceiptCounter, 1);
  EXPECT_EQ(sequence->fLastReceiptNo, "1");
  fs::remove_all(file);
  WriteFile(file, before);
  // With the file restored, the number that failed to commit, 2, is reserved again.
  ASSERT_TRUE(sequence->Allocate());
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 2);
  // The failed Commit added nothing to the totals, so the count stays 1.
  EXPECT_EQ(sequence->GetTotals("001", "02", "7")->fDailyTotal.fSales.fCount, 1);
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(fDir)) {
    // Any path containing .tmp counts as left over from the failed write.
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(POSSequenceTest, ExistingFileIsKeptAndNewSequenceStartsFromOne) {
  auto sequence = Sequence();
  ASSERT_TRUE(sequence->Allocate());
  ASSERT_TRUE(sequence->Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  const std::string before = ReadFile(sequence->GetFileName());
  // Init on an existing file keeps its contents byte for byte.
  ASSERT_TRUE(sequence->Init({cr_Store, cr_Till}, "001", "02"));
  EXPECT_EQ(ReadFile(sequence->GetFileName()), before);
  // With true, SaveSequence throws instead of overwriting a file that already exists.
  EXPECT_EQ(ErrorOf([&] { sequence->SaveSequence(true); }),
            "[" + sequence->GetFileName() + "] already exists");

  // The same object moves on to another sequence: it does not carry the receipts over.
  ASSERT_TRUE(sequence->Init({cr_Store}, "001", "02"));
  // The store-only sequence "001" gets its own new file, which starts at zero despite this
  // object's earlier receipt.
  EXPECT_EQ(ChildText(sequence->GetFileName(), "LastReceiptCounter"), "0");
  EXPECT_EQ(ChildText(sequence->GetFileName(), "FirstReceiptNo"), "");
  ASSERT_TRUE(sequence->Allocate());
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 1);
  ASSERT_TRUE(sequence->Commit("001", "02", "7", rt_Sale, 10000, 0, 0));
  EXPECT_EQ(ChildText(sequence->GetFileName(), "FirstReceiptCounter"), "1");
}

TEST_F(POSSequenceTest, DamagedOrForeignFileIsRefusedAndKept) {
  struct Case {
    std::string text;
    std::string error;  // the start of the message
  };
  // Each text is put in place of the file before Allocate, paired with the start of the expected
  // error. The cases are an empty or comment-only text, a totals root, truncated XML, a
  // non-numeric counter, an unreadable time, and a SequenceName that differs from the name Init
  // built.
  const Case cases[] = {
      {"", "POSSequence is not a valid XML file"},
      {"  \r\n<!-- nothing -->", "POSSequence is not a valid XML file"},
      {"<?xml version=\"1.0\"?><POSTotals><Store>001</Store></POSTotals>",
       "POSSequence RootNode [POSTotals] not valid. Must be [POSSequence]"},
      {"<POSSequence><SequenceName>001-02</SequenceName><LastReceiptCounter>7",
       "XML parse error: "},
      {"<POSSequence><SequenceName>001-02</SequenceName>"
       "<LastReceiptCounter>seven</LastReceiptCounter></POSSequence>",
       "Error in processing node LastReceiptCounter as integer."},
      {"<POSSequence><SequenceName>001-02</SequenceName>"
       "<LastReceiptDateTime>yesterday</LastReceiptDateTime></POSSequence>",
       "Error in processing node LastReceiptDateTime as datetime."},
      {"<POSSequence><SequenceName>001</SequenceName></POSSequence>",
       "POSSequence [" + (fDir / "001-02.VeltoSeq").string() +
           "] holds sequence [001] instead of [001-02]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto sequence = Sequence();
    const fs::path file = sequence->GetFileName();
    WriteFile(file, c.text);
    const std::string error = ErrorOf([&] { sequence->Allocate(); });
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    EXPECT_FALSE(sequence->IsAllocated());
    // Allocate must not rewrite the file, and must leave the fields as Init set them.
    EXPECT_EQ(ReadFile(file), c.text);
    EXPECT_EQ(sequence->fCurrentReceiptCounter, 0);
    EXPECT_EQ(sequence->fStore, "001");
    // Removed so that the next case's Init creates a fresh file before it is overwritten.
    fs::remove(file);
  }
}

TEST_F(POSSequenceTest, CodesThatLeadOutOfTheFolderAreRefused) {
  // Refused codes include path separators, dot segments, dots inside a code, control characters,
  // and endings such as _Lock in any letter case.
  const char* const codes[] = {"..", "a/b", "a\\b", "x..y", ".", "a\nb", "\t", "02_Lock", "x_LOCK"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    kPOSSequence sequence(fDir);
    EXPECT_EQ(ErrorOf([&] {
                sequence.Init({cr_Store, cr_Till}, code, "02");
              }),
              std::string("Store code [") + code + "] is not valid for a file name");
    EXPECT_EQ(ErrorOf([&] {
                sequence.Init({cr_Store, cr_Till}, "001", code);
              }),
              std::string("Till code [") + code + "] is not valid for a file name");
    // UpdateTotals reports a bad code by returning false and keeps the message in TotalsError,
    // whereas Init and GetTotals throw.
    EXPECT_FALSE(sequence.UpdateTotals(code, "02", "7", rt_Sale, 100, 0, 0));
    EXPECT_EQ(sequence.TotalsError(),
              std::string("Store code [") + code + "] is not valid for a file name");
    EXPECT_FALSE(sequence.DayClose("001", code));
    EXPECT_EQ(ErrorOf([&] { sequence.GetTotals(code, "02", "7"); }),
              std::string("Store code [") + code + "] is not valid for a file name");
  }
  // No refused call creates the counters folder.
  EXPECT_FALSE(fs::exists(fDir));
}

TEST_F(POSSequenceTest, AllocateWaitsForALockReleasedSoon) {
  auto sequence = Sequence();
  platform::FileLock other;
  // A second FileLock in this process holds the lock file, as another till would.
  ASSERT_TRUE(other.TryLock(sequence->GetLockFileName()));
  // Released after 1.5 s, well inside the time Allocate keeps retrying, which the next test puts
  // near 10.5 s.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    other.Unlock();
  });
  bool allocated = false;
  const std::string error = ErrorOf([&] { allocated = sequence->Allocate(); });
  release.join();
  EXPECT_EQ(error, "(no error)");
  EXPECT_TRUE(allocated);
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 1);
}

// The only slow test: a till holding the lock for good makes Allocate give up after ~10.5 s.
TEST_F(POSSequenceTest, AllocateGivesUpOnALockHeldElsewhere) {
  auto sequence = Sequence();
  const std::string before = ReadFile(sequence->GetFileName());
  platform::FileLock other;
  ASSERT_TRUE(other.TryLock(sequence->GetLockFileName()));
  // Waits out Allocate's whole retry time before the error arrives.
  const std::string error = ErrorOf([&] { sequence->Allocate(); });
  EXPECT_EQ(error, "Unable to lock [" + sequence->GetLockFileName() +
                       "]: held by another till (Resource temporarily unavailable)");
  EXPECT_FALSE(sequence->IsAllocated());
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 0);
  // Giving up leaves the file and the counter untouched; after the release, Allocate reserves 1.
  EXPECT_EQ(ReadFile(sequence->GetFileName()), before);
  other.Unlock();
  ASSERT_TRUE(sequence->Allocate());
  EXPECT_EQ(sequence->fCurrentReceiptCounter, 1);
}

}  // namespace
}  // namespace zqrp
