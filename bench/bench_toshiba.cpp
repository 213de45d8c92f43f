// The rendering of the 30-line receipt to Toshiba 4610 bytes (no send), as BM_PrintFRRenderOnly
// measures it for ESC/POS, and the driver alone drawing the lines of such a receipt.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "device/ResultRecords.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"
#include "printdrivers/PrintDriverToshiba4610.h"

#include "BenchSupport.h"
#include "RenderBench.h"

namespace {

using zqrp_bench::Receipt;

// From the request parsed into the device's receipt to the bytes ready to send (PrintReceipt
// false: nothing is sent). The parsing is not timed.
void BM_PrintFRRenderOnlyToshiba(benchmark::State& state) {
  zqrp_bench::RenderBench bench("<Protocol>toshiba4610</Protocol><LineLength>48</LineLength>");
  for (auto _ : state) {
    if (!bench.PrintNext(state)) break;
    benchmark::DoNotOptimize(bench.Driver().MainDriver().RawBytes().data());
  }
  state.counters["bytes"] = static_cast<double>(bench.Driver().MainDriver().RawBytes().size());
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
