// The rendering of the 30-line receipt to Toshiba 4610 bytes (no send), as BM_PrintFRRenderOnly
// measures it for ESC/POS, and the driver alone drawing the lines of such a receipt.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "api/Results.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"
#include "printdrivers/PrintDriverToshiba4610.h"

#include "BenchSupport.h"

namespace {

using zqrp_bench::Receipt;

// From the request parsed into the device's receipt to the bytes ready to send (PrintReceipt
// false: nothing is sent). The parsing is not timed.
void BM_PrintFRRenderOnlyToshiba(benchmark::State& state) {
  const std::string device =
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>render</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>toshiba4610"
      "</Protocol><LineLength>48</LineLength></Parameters>";
  zqrp::kReceiptPrinterHandler opener;
  opener.Deserialize(device + "</r>", 0);
  zqrp::kFiscalPrinter_GENERIC driver(opener);
  const std::string request = device + Receipt("<PrintReceipt>false</PrintReceipt>") + "</r>";
  // Requests are parsed (and freed) in batches, untimed.
  constexpr std::size_t kBatch = 64;
  std::vector<std::unique_ptr<zqrp::kReceiptPrinterHandler>> handlers;
  std::size_t next = kBatch;
  for (auto _ : state) {
    if (next == kBatch) {
      state.PauseTiming();
      handlers.clear();
      for (std::size_t i = 0; i < kBatch; ++i) {
        handlers.push_back(std::make_unique<zqrp::kReceiptPrinterHandler>());
        handlers.back()->Deserialize(request, zqrp::dt_Receipt);
      }
      next = 0;
      state.ResumeTiming();
    }
    zqrp::_int_PRINTFR_result result;
    driver.Pub_PrintReceipt(*handlers[next++], result);
    if (result.Error) {
      state.SkipWithError(result.ErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(driver.MainDriver().RawBytes().data());
  }
  state.counters["bytes"] = static_cast<double>(driver.MainDriver().RawBytes().size());
}
BENCHMARK(BM_PrintFRRenderOnlyToshiba)->Unit(benchmark::kMicrosecond);

// The driver alone: a page of 40 text lines, a barcode and a stored logo.
void BM_Toshiba4610DriverDocument(benchmark::State& state) {
  zqrp::kPrintDriverToshiba4610 driver;
  for (auto _ : state) {
    driver.BeginDocument();
    driver.BeginPage();
    driver.SetPrintMode(zqrp::pdpm_cutter);
    driver.AddNVImage(32, 32);
    for (int i = 0; i < 40; ++i) {
      driver.AddText(0, 0, zqrp::pdl_mm, "ARTICOLO DI PROVA 12                      1.99", "A", 1,
                     1, 0, zqrp::pdc_Black, zqrp::pdj_left, {}, true);
    }
    driver.AddBarcode(0, 0, zqrp::pdl_mm, 50, 12, zqrp::pdbt_Code128, "0042011282025030710", true,
                      0, zqrp::pdj_center, 1);
    driver.EndPage();
    benchmark::DoNotOptimize(driver.RawBytes().data());
  }
}
BENCHMARK(BM_Toshiba4610DriverDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
