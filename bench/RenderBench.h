#pragma once

// The rendering benchmarks of every protocol: a device of the generic driver, and the 30-line
// receipt's requests parsed in batches outside the timed part, printed one after the other
// (PrintReceipt false: nothing is sent).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "device/ResultRecords.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"

namespace zqrp_bench {

class RenderBench {
 public:
  // aParameters: the device's parameters, the protocol among them.
  explicit RenderBench(const std::string& aParameters)
      : fDevice(
            "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>render</LogId><Connection><Type>TCP"
            "</Type><Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters>" +
            aParameters + "</Parameters>"),
        fRequest(fDevice + Receipt("<PrintReceipt>false</PrintReceipt>") + "</r>") {
    fOpener.Deserialize(fDevice + "</r>", 0);
    fDriver = std::make_unique<zqrp::kFiscalPrinter_GENERIC>(fOpener);
  }

  zqrp::kFiscalPrinter_GENERIC& Driver() { return *fDriver; }

  // Prints the next receipt; false, with the error given to aState, when it fails.
  bool PrintNext(benchmark::State& aState) {
    if (fNext == fHandlers.size()) {
      aState.PauseTiming();
      fHandlers.clear();
      for (std::size_t i = 0; i < kBatch; ++i) {
        fHandlers.push_back(std::make_unique<zqrp::kReceiptPrinterHandler>());
        fHandlers.back()->Deserialize(fRequest, zqrp::dt_Receipt);
      }
      fNext = 0;
      aState.ResumeTiming();
    }
    return Print(*fHandlers[fNext++], aState);
  }

  // Parses the request and prints its receipt, the parsing timed too.
  bool ParseAndPrintNext(benchmark::State& aState) {
    zqrp::kReceiptPrinterHandler handler;
    handler.Deserialize(fRequest, zqrp::dt_Receipt);
    return Print(handler, aState);
  }

 private:
  bool Print(zqrp::kReceiptPrinterHandler& aHandler, benchmark::State& aState) {
    zqrp::_int_PRINTFR_result result;
    fDriver->Pub_PrintReceipt(aHandler, result);
    if (result.Error) aState.SkipWithError(result.ErrorText.c_str());
    return !result.Error;
  }

  static constexpr std::size_t kBatch = 64;
  std::string fDevice;
  std::string fRequest;
  zqrp::kReceiptPrinterHandler fOpener;
  std::unique_ptr<zqrp::kFiscalPrinter_GENERIC> fDriver;
  std::vector<std::unique_ptr<zqrp::kReceiptPrinterHandler>> fHandlers;
  std::size_t fNext = 0;
};

}  // namespace zqrp_bench
