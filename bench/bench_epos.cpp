// The rendering of a 30-line receipt to the Epson ePOS-Print request (no send): from the request
// parsed into the device's receipt to the request text ready to post; the same receipt posted
// through the exports to a loopback printer; and the driver alone, drawing the lines of such a
// receipt.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "device/ReceiptPrinterHandler.h"
#include "device/ResultRecords.h"
#include "generic/GenericDriver.h"
#include "platform/HttpAnswerReader.h"
#include "platform/HttpClient.h"
#include "printdrivers/PrintDriverePos.h"

#include "BenchSupport.h"
#include "RenderBench.h"

namespace {

using zqrp_bench::Between;
using zqrp_bench::Receipt;
using zqrp_bench::TheLibrary;

// Layout and driver together, as BM_PrintFRRenderOnly measures them for ESC/POS. The parsing is
// not timed.
void BM_PrintFRRenderOnlyEpos(benchmark::State& state) {
  zqrp_bench::RenderBench bench("<Protocol>epos</Protocol><LineLength>48</LineLength>");
  for (auto _ : state) {
    if (!bench.PrintNext(state)) break;
    benchmark::DoNotOptimize(bench.Driver().MainDriver().RawText().data());
  }
  const auto& text = bench.Driver().MainDriver().RawText();
  state.counters["request_bytes"] = text.empty() ? 0.0 : static_cast<double>(text.front().size());
}
BENCHMARK(BM_PrintFRRenderOnlyEpos)->Unit(benchmark::kMicrosecond);

// An ePOS-Print printer on a loopback port that answers every request with success at once. It
// polls without sleeping, as the sinks of the ESC/POS benchmarks do, so that waking it does not
// charge the sender; connections are kept open between requests, as a printer keeps them.
class EposSink {
 public:
  EposSink() {
    fListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fListener, SOMAXCONN) != 0 ||
        ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    ::fcntl(fListener, F_SETFL, O_NONBLOCK);
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this] { Run(); });
  }
  ~EposSink() {
    fStop = true;
    fThread.join();
    ::close(fListener);
  }
  EposSink(const EposSink&) = delete;
  EposSink& operator=(const EposSink&) = delete;
  int Port() const { return fPort; }

 private:
  void Run() {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><response "
        "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\" success=\"true\" code=\"\" "
        "status=\"251658262\" battery=\"0\"/></s:Body></s:Envelope>";
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    std::vector<int> clients;
    std::vector<std::string> pending;
    std::vector<pollfd> fds;
    char buffer[65536];
    while (!fStop) {
      // Waits for the next request rather than spinning: the library's log thread needs the
      // other processor as much as this printer does.
      fds.assign(1, pollfd{fListener, POLLIN, 0});
      for (const int client : clients) fds.push_back(pollfd{client, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      const int client = ::accept4(fListener, nullptr, nullptr, SOCK_NONBLOCK);
      if (client >= 0) {
        clients.push_back(client);
        pending.emplace_back();
      }
      for (std::size_t i = 0; i < clients.size(); ++i) {
        const ssize_t n = ::read(clients[i], buffer, sizeof buffer);
        if (n > 0) pending[i].append(buffer, static_cast<std::size_t>(n));
        // Answers each whole request: headers and the body its Content-Length announces.
        for (;;) {
          const auto end = pending[i].find("\r\n\r\n");
          if (end == std::string::npos) break;
          const auto header = pending[i].find("Content-Length: ");
          const std::size_t size =
              header == std::string::npos ? 0 : std::stoul(pending[i].substr(header + 16));
          if (pending[i].size() < end + 4 + size) break;
          pending[i].erase(0, end + 4 + size);
          ::send(clients[i], answer.data(), answer.size(), MSG_NOSIGNAL);
        }
      }
    }
    for (const int client : clients) ::close(client);
  }

  int fListener = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

// PRINTFR of the 30-line receipt through the exports to an ePOS-Print printer over HTTP: one
// device opened once, its receipts posted and the printer's answer read, as a till prints them.
void BM_PrintFRSalesDocumentThroughExportsEpos(benchmark::State& state) {
  EposSink sink;
  bool ok = false;
  const std::string opened = TheLibrary().Call(
      "OPEN",
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>benchepos</LogId><Connection><Type>HTTP</Type>"
      "<Address>127.0.0.1</Address><Port>" +
          std::to_string(sink.Port()) +
          "</Port></Connection><Parameters><Protocol>epos</Protocol><LineLength>48</LineLength>"
          "</Parameters></r>",
      ok);
  const std::string handle = Between(opened, "<Handle>", "</Handle>");
  if (!ok || handle.empty()) {
    state.SkipWithError(("OPEN failed: " + opened).c_str());
    return;
  }
  const std::string request =
      "<r><Handle>" + handle + "</Handle><Parameters/>" + Receipt() + "</r>";
  for (auto _ : state) {
    const std::string output = TheLibrary().Call("PRINTFR", request, ok);
    if (!ok) {
      state.SkipWithError(output.c_str());
      break;
    }
  }
  TheLibrary().Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>", ok);
}
BENCHMARK(BM_PrintFRSalesDocumentThroughExportsEpos)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The HTTP exchange alone: a request of the size of the receipt's posted on the kept-alive
// connection and its answer read.
void BM_EposPostOnly(benchmark::State& state) {
  EposSink sink;
  zqrp::platform::HttpClient client;
  const std::string url = "127.0.0.1:" + std::to_string(sink.Port()) + "/cgi-bin/epos/service.cgi";
  const std::string body(9076, 'x');
  for (auto _ : state) {
    const auto answer = client.Post(url, body, "text/xml; charset=utf-8");
    if (!answer.ok) {
      state.SkipWithError(answer.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_EposPostOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An answer whose 16 KB head of short lines arrives a byte at a time, as from a slow peer: the
// reader must not search the head again from its start for every byte.
void BM_HttpAnswerHeadAByteAtATime(benchmark::State& state) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  while (head.size() < 16 * 1024) head += "X:\n";
  head += "Content-Length: 0\r\n\r\n";
  for (auto _ : state) {
    zqrp::platform::HttpAnswer answer;
    zqrp::platform::HttpAnswerReader reader(answer);
    for (const char c : head) reader.Take(std::string_view(&c, 1));
    if (!answer.ok) {
      state.SkipWithError("the answer was not read");
      break;
    }
  }
}
BENCHMARK(BM_HttpAnswerHeadAByteAtATime)->Unit(benchmark::kMicrosecond);

// The driver alone: a document of 40 text lines, a barcode and a rule.
void BM_EposDriverDocument(benchmark::State& state) {
  zqrp::kPrintDriverePos driver;
  for (auto _ : state) {
    driver.BeginDocument();
    driver.BeginPage();
    driver.SetPrintMode(zqrp::pdpm_cutter);
    for (int i = 0; i < 40; ++i) {
      driver.AddText(0, 0, zqrp::pdl_mm, "ARTICOLO DI PROVA 12                      1.99", "font_a",
                     1, 1, 0, zqrp::pdc_Black, zqrp::pdj_left, {}, true);
    }
    driver.AddBarcode(0, 0, zqrp::pdl_mm, 2, 12, zqrp::pdbt_Code128, "0042011282025030710", true, 0,
                      zqrp::pdj_center, 0);
    driver.AddLine(0, 0, 800, 0, zqrp::pdl_dots, 1, zqrp::pdc_Black);
    driver.EndPage();
    benchmark::DoNotOptimize(driver.RawText().data());
  }
}
BENCHMARK(BM_EposDriverDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
