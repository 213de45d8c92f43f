// zqrp designer's redraw of the 30-line receipt as the page asks for it: the form read, the
// texts checked, the receipt printed through the built-in layouts with the image and the
// ESC/POS protocols, the page and the virtual printer's preview made PNG files, the answer
// written as JSON (no socket).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "designer/DesignerService.h"
#include "platform/EmbeddedResources.h"

namespace {

std::string Escaped(const std::string& aText) {
  std::string form;
  for (const unsigned char c : aText) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    form += escaped;
  }
  return form;
}

void BM_DesignerRedraw30Lines(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "zqrp_bench_designer";
  fs::remove_all(folder);
  fs::create_directories(folder);
  zqrp::designer::DesignerService service(zqrp::designer::LoadDesignerFiles("", "", ""), 8000, "t",
                                          folder.string());
  const std::string layout(*zqrp::platform::FindResource("DocumentLayout.xml"));
  const std::string style(*zqrp::platform::FindResource("StyleLayout.xml"));
  zqrp::printer::HttpRequest request;
  request.method = "POST";
  request.target = "/api/render?token=t";
  request.version = "HTTP/1.1";
  request.headers = {{"Host", "127.0.0.1:8000"}};
  request.body = "layout=" + Escaped(layout) + "&style=" + Escaped(style) + "&request=" +
                 Escaped("<ReceiptPrinterManager><Handle>1</Handle>" + zqrp_bench::Receipt() +
                         "</ReceiptPrinterManager>") +
                 "&export=PRINTFR&lineLength=48&codePage=";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const zqrp::printer::HttpAnswer answer = service.Answer(request);
    if (answer.body.compare(0, 25, "{\"ok\":true,\"problems\":[],") != 0) {
      state.SkipWithError(answer.body.substr(0, 300).c_str());
      break;
    }
    bytes = answer.body.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  fs::remove_all(folder);
}
BENCHMARK(BM_DesignerRedraw30Lines)->Unit(benchmark::kMillisecond);

}  // namespace
