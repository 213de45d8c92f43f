// Tills in processes of their own sharing one counters folder, through the worker program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "counters/POSSequence.h"
#include "platform/FileLock.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using test::ChildProcess;

// The worker program with aArgs, started.
std::unique_ptr<ChildProcess> StartWorker(const std::vector<std::string>& aArgs) {
  // The worker path comes first, then aArgs, forming the child's argument list.
  std::vector<std::string> args = {ZQRP_COUNTERS_WORKER};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  auto worker = std::make_unique<ChildProcess>(args);
  // A failed start is recorded as a test failure, but the object is still returned to the caller.
  EXPECT_TRUE(worker->Started()) << "cannot start " << ZQRP_COUNTERS_WORKER;
  return worker;
}

// Gives each test its own empty root under the temporary directory; fDir inside it is where every
// till keeps its counters.
class CountersProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name joins the process id and the test name, so separate tests and concurrent runs do
    // not share a folder.
    fRoot = fs::temp_directory_path() /
            ("zqrp_cproc_" + std::to_string(::getpid()) + "_" + info->name());
    // Clears anything an earlier run with the same pid and test name left behind.
    fs::remove_all(fRoot);
    fs::create_directories(fRoot);
    // fDir is only a path and is not created here; creating it is left to the counters code.
    fDir = fRoot / "VeltoCounters";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload is used so that a failed removal does not throw from TearDown.
    fs::remove_all(fRoot, ec);
  }

  fs::path fRoot;
  fs::path fDir;
};

TEST_F(CountersProcessesTest, FourTillsDrawEveryNumberOnce) {
  constexpr int kWorkers = 4;
  constexpr int kEach = 200;
  std::vector<std::unique_ptr<ChildProcess>> workers;
  for (int i = 0; i < kWorkers; ++i) {
    // All four workers start before any is waited on, so they draw concurrently from the same
    // fDir, each writing its own output file.
    workers.push_back(StartWorker({"draw", fDir.string(), std::to_string(kEach),
                                   (fRoot / ("numbers" + std::to_string(i))).string()}));
  }
  // Wait returns the worker's exit code, and Draw returns 0 only when its output file flushed.
  for (const auto& worker : workers) EXPECT_EQ(worker->Wait(), 0);

  std::vector<int> numbers;
  for (int i = 0; i < kWorkers; ++i) {
    std::ifstream in(fRoot / ("numbers" + std::to_string(i)));
    int count = 0;
    // The per-worker count catches lost or extra lines; the merged check below catches duplicates
    // and gaps.
    for (int number = 0; in >> number; ++count) numbers.push_back(number);
    EXPECT_EQ(count, kEach) << "worker " << i;
  }
  // Once sorted, the 800 numbers must be exactly 1 to 800. A number drawn twice by two processes,
  // or one skipped, makes the vectors differ.
  std::sort(numbers.begin(), numbers.end());
  std::vector<int> expected(kWorkers * kEach);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i) + 1;
  EXPECT_EQ(numbers, expected);

  kPOSSequence sequence(fDir);
  ASSERT_TRUE(sequence.Init({cr_Store, cr_Till}, "001", "02"));
  ASSERT_TRUE(sequence.Allocate());
  EXPECT_EQ(sequence.fFirstReceiptCounter, 1);
  // The file written by four processes must span the whole range, first 1 and last 800.
  EXPECT_EQ(sequence.fLastReceiptCounter, kWorkers * kEach);
  sequence.Deallocate();
  const auto totals = sequence.GetTotals("001", "02", "1");
  EXPECT_EQ(totals->fDailyTotal.fSales.fCount, kWorkers * kEach);
  // Each draw committed a sale of one currency unit, so the amount is 800 times kCurrencyScale.
  EXPECT_EQ(totals->fDailyTotal.fSales.fAmount, kWorkers * kEach * kCurrencyScale);
}

TEST_F(CountersProcessesTest, LockOfAKilledTillIsFreeAtOnce) {
  const fs::path ready = fRoot / "ready";
  // "hold" reserves a number, writes the ready file through a rename so it appears complete, then
  // sleeps 60 s while still holding the lock.
  const auto worker = StartWorker({"hold", fDir.string(), "60", ready.string()});
  ASSERT_TRUE(worker->Started());
  const auto limit = Clock::now() + std::chrono::seconds(30);
  // Polls every 10 ms, for up to 30 s, until the worker has taken its reservation.
  while (!fs::exists(ready) && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(ready)) << "the worker did not take the lock";

  kPOSSequence sequence(fDir);
  ASSERT_TRUE(sequence.Init({cr_Store, cr_Till}, "001", "02"));
  platform::FileLock probe;
  // The lock file named by GetLockFileName is the one the worker's Allocate locked, so TryLock
  // must fail while the worker lives.
  EXPECT_FALSE(probe.TryLock(sequence.GetLockFileName()));  // held by the worker

  ASSERT_TRUE(worker->Kill());
  // The test expects -1 from Wait for a child that was killed rather than exiting.
  EXPECT_EQ(worker->Wait(), -1);
  // Taken without waiting: the lock went with the process.
  EXPECT_TRUE(probe.TryLock(sequence.GetLockFileName()));
  probe.Unlock();
  ASSERT_TRUE(sequence.Allocate());
  // The killed till never committed its number.
  EXPECT_EQ(sequence.fCurrentReceiptCounter, 1);
}

}  // namespace
}  // namespace zqrp
