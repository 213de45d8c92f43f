// The PDF copy of a 30-line receipt as the e-mail receipt makes it, the file written atomically.
// The making is measured in a folder of /dev/shm, where flushing the file to the disk costs
// nothing; in the temporary folder the flushes of the file and its folder are added.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "generic/ReceiptPdf.h"

namespace {

// A sales receipt of 42 columns: heading, items, discount, totals, VAT, payments and trailer.
std::vector<std::string> ReceiptText() {
  return {
      "             BAR CAFFÈ CORVANE",
      "        Via Garibaldi 12 - 10122 Torino",
      "           P.IVA 01234567890",
      "",
      "           DOCUMENTO COMMERCIALE",
      "       di vendita o prestazione",
      "DESCRIZIONE                IVA  Prezzo(€)",
      "CAFFÈ ESPRESSO             10%       1,20",
      "CAPPUCCINO                 10%       1,60",
      "CORNETTO ALLA CREMA        10%       1,50",
      "SPREMUTA D'ARANCIA         10%       3,50",
      "ACQUA MINERALE 0,5 L       10%       1,00",
      "TRAMEZZINO TONNO E UOVA    10%       3,80",
      "BRIOCHE INTEGRALE AL MIELE 10%       1,70",
      "GIORNALE QUOTIDIANO        ES        1,80",
      "GOMME DA MASTICARE         22%       1,20",
      "Sconto fedeltà                      -0,50",
      "SUBTOTALE                           16,80",
      "TOTALE COMPLESSIVO           €      16,80",
      "di cui IVA                           1,75",
      "Pagamento contante                  10,00",
      "Pagamento elettronico                7,00",
      "Resto                                0,20",
      "Importo pagato                      17,00",
      "",
      "07-03-2025 10:15          DOC.N. 0042-0001",
      "RT 99MEY012345",
      "",
      "      Grazie e arrivederci! Perché no?",
      "          Più caffè, più sorrisi",
  };
}

void GeneratePdfIn(benchmark::State& state, const std::filesystem::path& aParent) {
  const auto folder = aParent / ("zqrp_bench_pdf_" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    state.SkipWithError(("Unable to create " + folder.string()).c_str());
    return;
  }
  // On the heap: GCC 12 at -O3 takes the short strings assigned to a receipt on the stack for
  // uninitialised.
  const auto receipt = std::make_unique<zqrp::kReceipt>();
  receipt->StoreCode = "0042";
  receipt->TillCode = "01";
  receipt->ReceiptDateTime = zqrp::DateTime::FromParts({2025, 3, 7, 10, 15, 0, 0});
  receipt->ReceiptNumber = "0042-0001";
  const std::vector<std::string> lines = ReceiptText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(zqrp::GeneratePDF(lines, folder / "receipt.pdf", *receipt));
  }
  std::filesystem::remove_all(folder, ec);
}

void BM_GeneratePdf30Lines(benchmark::State& state) {
  GeneratePdfIn(state, "/dev/shm");
}
BENCHMARK(BM_GeneratePdf30Lines)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GeneratePdf30LinesFlushedToDisk(benchmark::State& state) {
  GeneratePdfIn(state, std::filesystem::temp_directory_path());
}
BENCHMARK(BM_GeneratePdf30LinesFlushedToDisk)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
