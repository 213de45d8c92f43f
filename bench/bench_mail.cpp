// The e-mail copy of a receipt: queueing a 30-line receipt (its text and its XML written, flushed
// to the disk and put in place, on the receipt's path; its budget is 20 ms, against the second
// the printer takes), and the cost of a sender waiting on an empty queue.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Xml.h"
#include "generic/ReceiptMailQueue.h"
#include "generic/ReceiptSendMailThread.h"
#include "receipt/Receipt.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<zqrp::kReceipt> ThirtyLineReceipt(std::vector<std::string>& aLines) {
  std::string lines;
  for (int i = 0; i < 26; ++i) {
    lines += "<ProductSale><Code>80" + std::to_string(i) +
             "</Code><Description>Articolo di prova numero " + std::to_string(i) +
             "</Description><Quantity>1</Quantity><Price>1.20</Price><Amount>1.20</Amount>"
             "<TaxCode>1000</TaxCode></ProductSale>";
    aLines.push_back("Articolo di prova numero " + std::to_string(i) + "              1,20");
  }
  for (const char* line : {"TOTALE COMPLESSIVO                 31,20", "Contanti   31,20",
                           "Documento N: 0000-0128", "Grazie e arrivederci"}) {
    aLines.emplace_back(line);
  }
  auto receipt = std::make_unique<zqrp::kReceipt>();
  receipt->Deserialize(*zqrp::ParseXmlDocument(
      "<Receipt><Type>Sale</Type><StoreCode>0042</StoreCode><TillCode>07</TillCode><Number>128"
      "</Number><DateTime>2026-12-12T10:30:05</DateTime><SendByEmail>true</SendByEmail>"
      "<EmailRecipients>anna@example.com</EmailRecipients><Lines>" +
      lines +
      "</Lines><Taxes><Tax><Type>VAT</Type><Code>1000</Code><Rate>10</Rate></Tax></Taxes>"
      "<Payments><Payment><Type>Cash</Type><Amount>31.20</Amount></Payment></Payments>"
      "</Receipt>"));
  return receipt;
}

fs::path BenchFolder(const char* aName) {
  const fs::path folder =
      fs::temp_directory_path() / (std::string(aName) + "_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  return folder;
}

void BM_QueueMailReceipt30Lines(benchmark::State& state) {
  std::vector<std::string> lines;
  const auto receipt = ThirtyLineReceipt(lines);
  const fs::path root = BenchFolder("zqrp_bench_mailqueue");
  const auto folders = zqrp::kMailQueueFolders::FromRoot(root);
  int queued = 0;
  for (auto _ : state) {
    receipt->ReceiptNumber = std::to_string(queued + 1);  // each receipt has its own number
    benchmark::DoNotOptimize(zqrp::QueueMailReceipt(*receipt, lines, folders));
    // Keep the folder small, as a sender keeps it, without charging the removal.
    if (++queued % 100 == 0) {
      state.PauseTiming();
      fs::remove_all(folders.fToSend);
      state.ResumeTiming();
    }
  }
  fs::remove_all(root);
}
BENCHMARK(BM_QueueMailReceipt30Lines)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The processor time of the whole process while four senders wait on an empty queue for ten
// seconds (two rounds of each), as a share of one core.
void BM_IdleSendersCpu(benchmark::State& state) {
  const fs::path root = BenchFolder("zqrp_bench_mailidle");
  for (auto _ : state) {
    std::vector<std::unique_ptr<zqrp::kReceiptSendMailThread>> senders;
    for (int i = 0; i < 4; ++i) {
      senders.push_back(std::make_unique<zqrp::kReceiptSendMailThread>(
          zqrp::kMailQueueFolders::FromRoot(root), "http://127.0.0.1:9/"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // started
    timespec cpuBefore{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuBefore);
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    timespec cpuAfter{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAfter);
    const double cpu = static_cast<double>(cpuAfter.tv_sec - cpuBefore.tv_sec) +
                       static_cast<double>(cpuAfter.tv_nsec - cpuBefore.tv_nsec) / 1e9;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.counters["core_percent"] = 100.0 * cpu / wall;
  }
  fs::remove_all(root);
}
BENCHMARK(BM_IdleSendersCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
