// The 30-line receipt drawn as a page bitmap by the image driver (no spooling): from the request
// parsed into the device's receipt to the framed page; the PNG file of that page; and one text
// line of the driver alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "RenderBench.h"
#include "device/ResultRecords.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"
#include "printdrivers/PrintDriverImage.h"

namespace {

using zqrp_bench::Receipt;

const std::string& ImageDevice() {
  static const std::string device =
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>image</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>image"
      "</Protocol></Parameters>";
  return device;
}

// Layout and driver together, as BM_PrintFRRenderOnlyEpos measures them for ePOS. The parsing is
// not timed.
void BM_PrintFRRenderOnlyImage(benchmark::State& state) {
  zqrp_bench::RenderBench bench("<Protocol>image</Protocol>");
  const auto& image = dynamic_cast<const zqrp::kPrintDriverImage&>(bench.Driver().MainDriver());
  for (auto _ : state) {
    if (!bench.PrintNext(state)) break;
    benchmark::DoNotOptimize(image.Page().Data().data());
  }
  state.counters["page_height"] = image.Page().Height();
}
BENCHMARK(BM_PrintFRRenderOnlyImage)->Unit(benchmark::kMicrosecond);

// The PNG file of the page of that receipt.
void BM_ImagePageToPng(benchmark::State& state) {
  zqrp::kReceiptPrinterHandler opener;
  opener.Deserialize(ImageDevice() + "</r>", 0);
  zqrp::kFiscalPrinter_GENERIC driver(opener);
  zqrp::kReceiptPrinterHandler request;
  request.Deserialize(ImageDevice() + Receipt("<PrintReceipt>false</PrintReceipt>") + "</r>",
                      zqrp::dt_Receipt);
  zqrp::_int_PRINTFR_result result;
  driver.Pub_PrintReceipt(request, result);
  if (result.Error) {
    state.SkipWithError(result.ErrorText.c_str());
    return;
  }
  const auto& page = dynamic_cast<const zqrp::kPrintDriverImage&>(driver.MainDriver()).Page();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = page.ToPng();
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.counters["page_height"] = page.Height();
}
BENCHMARK(BM_ImagePageToPng)->Unit(benchmark::kMicrosecond);

// One line of 46 characters in the font of the built-in layout.
void BM_ImageDriverTextLine(benchmark::State& state) {
  zqrp::kPrintDriverImage driver;
  driver.SetLineSpacing(zqrp::pdls_Narrow);
  const std::string line = "ARTICOLO DI PROVA 12                10%   1,99";
  int lines = 0;
  for (auto _ : state) {
    if (lines++ % 50 == 0) driver.BeginPage();
    driver.AddText(0, 0, zqrp::pdl_mm, line, "Courier New", 1, 1, 0, zqrp::pdc_Black,
                   zqrp::pdj_left, {}, true);
  }
  benchmark::DoNotOptimize(driver.Page().Data().data());
}
BENCHMARK(BM_ImageDriverTextLine)->Unit(benchmark::kMicrosecond);

}  // namespace
