#include "render/Render.h"

#include <atomic>
#include <thread>

#include "api/Results.h"
#include "base/Exception.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"
#include "printdrivers/PrintDriverImage.h"
#include "printer/TcpServer.h"

namespace zqrp::render {

namespace {

// A printer that takes every job and keeps nothing: the driver sends its document as it would
// to a real one, and the picture or the bytes are taken from the driver afterwards.
class Sink {
 public:
  Sink() : fServer("127.0.0.1", 0) {
    fThread = std::thread([this] {
      while (!fStop) {
        if (!fServer.Pending()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        if (auto connection = fServer.Accept()) {
          std::string bytes;
          connection->Receive(bytes, 2000, [this] { return fStop.load(); });
        }
      }
    });
  }
  ~Sink() {
    fStop = true;
    fThread.join();
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  std::uint16_t Port() const { return fServer.Port(); }

 private:
  printer::TcpServer fServer;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

}  // namespace

std::string RenderDocument(const RenderOptions& aOptions, std::string aRequest) {
  if (aOptions.protocol != "image" && aOptions.protocol != "escpos") {
    throw Exception("Protocol [" + aOptions.protocol + "] cannot be rendered (image or escpos)");
  }
  // Request files written for `zqrp call` name the handle of an earlier OPEN.
  for (auto at = aRequest.find("{{HANDLE}}"); at != std::string::npos;
       at = aRequest.find("{{HANDLE}}")) {
    aRequest.replace(at, 10, "0");
  }
  Sink sink;
  kReceiptPrinterHandler opener;
  opener.Deserialize(
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>render</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>" +
          std::to_string(sink.Port()) + "</Port></Connection><Parameters><Protocol>" +
          aOptions.protocol + "</Protocol>" +
          (aOptions.lineLength > 0
               ? "<LineLength>" + std::to_string(aOptions.lineLength) + "</LineLength>"
               : std::string()) +
          "</Parameters></r>",
      0);
  kFiscalPrinter_GENERIC driver(opener);
  kReceiptPrinterHandler handler;
  std::string error;
  if (aOptions.exportName == "PRINTFR") {
    handler.Deserialize(aRequest, dt_Receipt);
    _int_PRINTFR_result result;
    driver.Pub_PrintReceipt(handler, result);
    if (result.Error) error = result.ErrorText;
  } else if (aOptions.exportName == "PRINTNFR") {
    handler.Deserialize(aRequest, dt_NFReceipt);
    _int_PRINTNFR_result result;
    driver.Pub_PrintNFReceipt(handler, result);
    if (result.Error) error = result.ErrorText;
  } else {
    throw Exception("Only PRINTFR and PRINTNFR requests can be rendered");
  }
  if (!error.empty()) throw Exception(error);
  if (aOptions.protocol == "escpos") return driver.MainDriver().RawBytes();
  const auto& page = dynamic_cast<const kPrintDriverImage&>(driver.MainDriver()).Page();
  const std::vector<std::uint8_t> png = page.ToPng();
  return std::string(png.begin(), png.end());
}

}  // namespace zqrp::render
