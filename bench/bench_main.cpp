// Per-call costs of the request path: parsing the device part, formatting results, amounts.
#include <benchmark/benchmark.h>

#include "api/Results.h"
#include "base/Currency.h"
#include "device/ReceiptPrinterHandler.h"

namespace {

const char* const kRequest =
    "<ReceiptPrinterManager><Driver>ZQRP_GENERIC_10</Driver><Handle>1</Handle>"
    "<Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>9100</Port></Connection>"
    "<Parameters><HexLog>false</HexLog><GetReceiptText>true</GetReceiptText></Parameters>"
    "</ReceiptPrinterManager>";

void BM_DeserializeDevicePart(benchmark::State& state) {
  for (auto _ : state) {
    zqrp::kReceiptPrinterHandler handler;
    handler.Deserialize(kRequest, 0);
    benchmark::DoNotOptimize(handler.fDeviceHandle);
  }
}
BENCHMARK(BM_DeserializeDevicePart);

void BM_FormatPrintFrResult(benchmark::State& state) {
  zqrp::_int_PRINTFR_result result{};
  result.ReceiptNumber = "0001-0042";
  result.ReceiptText = std::string(2000, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::FormatResult(result));
}
BENCHMARK(BM_FormatPrintFrResult);

void BM_ParseCurrency(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::ParseCurrency("12345.6789"));
}
BENCHMARK(BM_ParseCurrency);

}  // namespace

BENCHMARK_MAIN();
