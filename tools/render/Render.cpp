#include "render/Render.h"

#include <atomic>
#include <sstream>
#include <thread>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "device/ReceiptPrinterHandler.h"
#include "device/ResultRecords.h"
#include "generic/GenericDriver.h"
#include "platform/Utf8Path.h"
#include "printdrivers/PrintDriverImage.h"
#include "printer/TcpServer.h"

namespace zqrp::render {

namespace {}  // namespace

// A printer that takes every job and keeps nothing: the driver sends its document as it would
// to a real one, and the picture or the bytes are taken from the driver afterwards.
class DocumentRenderer::Sink {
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

namespace {

// The text of the Parameters element of an OPEN request without its Protocol and LineLength
// elements (the render sets them), and those two; raises with the parser's message.
struct OpenParameters {
  std::string others;
  std::string protocol;
  std::string lineLength;
};

OpenParameters ReadOpenParameters(const std::string& aOpenRequest) {
  OpenParameters parameters;
  if (aOpenRequest.empty()) return parameters;
  const auto document = ParseXmlDocument(aOpenRequest);
  pugi::xml_node node = document->document_element().child("Parameters");
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const std::string name = child.name();
    if (name == "Protocol") {
      parameters.protocol = LowerCase(child.text().get());
    } else if (name == "LineLength") {
      parameters.lineLength = child.text().get();
    } else {
      std::ostringstream text;
      child.print(text, "", pugi::format_raw);
      parameters.others += text.str();
    }
  }
  return parameters;
}

}  // namespace

DocumentRenderer::DocumentRenderer(std::string aTotalsFolder)
    : fSink(std::make_unique<Sink>()), fTotalsFolder(std::move(aTotalsFolder)) {}

DocumentRenderer::~DocumentRenderer() = default;

RenderedDocument DocumentRenderer::Render(const RenderOptions& aOptions, std::string aRequest) {
  const OpenParameters open = ReadOpenParameters(aOptions.openRequest);
  RenderedDocument rendered;
  rendered.protocol = !aOptions.protocol.empty() ? aOptions.protocol
                      : !open.protocol.empty()   ? open.protocol
                                                 : "image";
  if (rendered.protocol != "image" && rendered.protocol != "escpos") {
    throw Exception("Protocol [" + rendered.protocol + "] cannot be rendered (image or escpos)");
  }
  const std::string lineLength =
      aOptions.lineLength > 0 ? std::to_string(aOptions.lineLength) : open.lineLength;
  // Request files written for `zqrp call` name the handle of an earlier OPEN.
  for (auto at = aRequest.find("{{HANDLE}}"); at != std::string::npos;
       at = aRequest.find("{{HANDLE}}")) {
    aRequest.replace(at, 10, "0");
  }
  const bool report = aOptions.exportName == "PRINTXR" || aOptions.exportName == "PRINTZR";
  if (report && fTotalsFolder.empty()) {
    throw Exception("Only PRINTFR and PRINTNFR requests can be rendered");
  }
  kReceiptPrinterHandler opener;
  opener.Deserialize(
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>render</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>" +
          std::to_string(fSink->Port()) + "</Port></Connection><Parameters>" + open.others +
          "<Protocol>" + rendered.protocol + "</Protocol>" +
          (lineLength.empty() ? std::string() : "<LineLength>" + lineLength + "</LineLength>") +
          (report ? "<XZReport>true</XZReport>" : "") + "</Parameters></r>",
      0);
  kFiscalPrinter_GENERIC driver(opener);
  if (!fTotalsFolder.empty()) driver.UseTotalsFolder(platform::Utf8Path(fTotalsFolder));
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
  } else if (aOptions.exportName == "PRINTXR") {
    handler.Deserialize(aRequest, dt_XReport);
    _int_PRINTXR_result result;
    driver.Pub_PrintXReport(handler, result);
    if (result.Error) error = result.ErrorText;
  } else if (aOptions.exportName == "PRINTZR") {
    handler.Deserialize(aRequest, dt_ZReport);
    _int_PRINTZR_result result;
    driver.Pub_PrintZReport(handler, result);
    if (result.Error) error = result.ErrorText;
  } else {
    throw Exception("Only PRINTFR and PRINTNFR requests can be rendered");
  }
  if (!error.empty()) throw Exception(error);
  rendered.lineLength = driver.fLineLength;
  if (rendered.protocol == "escpos") {
    rendered.bytes = driver.MainDriver().RawBytes();
    return rendered;
  }
  const auto& page = dynamic_cast<const kPrintDriverImage&>(driver.MainDriver()).Page();
  const std::vector<std::uint8_t> png = page.ToPng();
  rendered.bytes.assign(png.begin(), png.end());
  return rendered;
}

RenderedDocument RenderDocument(const RenderOptions& aOptions, std::string aRequest) {
  DocumentRenderer renderer;
  return renderer.Render(aOptions, std::move(aRequest));
}

}  // namespace zqrp::render
