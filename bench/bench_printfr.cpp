// PRINTFR of a 30-line receipt as a POS application makes it: the library loaded with dlopen,
// one OPEN, then receipts sent to a loopback printer that reads and discards them. Also the
// rendering alone (request parsed to the bytes ready to send) and the memory of a device over
// 100,000 receipts.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/ReceiptPrinterHandler.h"
#include "device/ResultRecords.h"
#include "generic/GenericDriver.h"
#include "printdrivers/PrintDriverEscPos.h"

#include "BenchSupport.h"
#include "RenderBench.h"

namespace {

using zqrp_bench::Between;
using zqrp_bench::Receipt;
using zqrp_bench::TheLibrary;

// Printers on loopback ports that accept one job after the other and throw the bytes away.
// The sink polls without sleeping, as a printer is always there to take a job: a sink thread
// that sleeps between jobs has to be woken on another processor for each connection and each
// write, and on this virtual machine (no halt polling) those wake-ups cost the sending thread
// 10-15 us a receipt, which a real printer on the network never charges it.
// Thousands of connections a second to one port are more than a store ever makes: the listen
// queue is as long as the system allows (a full queue drops a connection, which then waits a
// second for the SYN to be sent again), and each connection is reset once its job is read, so
// that the client ports do not pile up in TIME_WAIT and slow down every later connect.
class LoopbackSink {
 public:
  explicit LoopbackSink(std::size_t aPorts = 1) {
    for (std::size_t i = 0; i < aPorts; ++i) {
      const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
          ::listen(listener, SOMAXCONN) != 0 ||
          ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();
      }
      ::fcntl(listener, F_SETFL, O_NONBLOCK);
      fListeners.push_back(listener);
      fPorts.push_back(ntohs(address.sin_port));
    }
    fThread = std::thread([this] { Run(); });
  }
  ~LoopbackSink() {
    fStop = true;
    fThread.join();
    for (const int listener : fListeners) ::close(listener);
  }
  LoopbackSink(const LoopbackSink&) = delete;
  LoopbackSink& operator=(const LoopbackSink&) = delete;

  const std::vector<int>& Ports() const { return fPorts; }

 private:
  void Run() {
    char buffer[65536];
    while (!fStop) {
      for (const int listener : fListeners) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (client < 0) continue;
        while (!fStop) {
          const ssize_t n = ::read(client, buffer, sizeof buffer);
          if (n == 0 || (n < 0 && errno != EAGAIN)) break;
        }
        const linger reset{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(client);
      }
    }
  }

  std::vector<int> fListeners;
  std::vector<int> fPorts;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

// Opens a device of the generic driver on the sink; its handle.
std::string OpenDevice(int aPort, const std::string& aParameters) {
  bool ok = false;
  const std::string output = TheLibrary().Call(
      "OPEN",
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>bench</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>" +
          std::to_string(aPort) +
          "</Port></Connection><Parameters><Protocol>escpos</Protocol><LineLength>48"
          "</LineLength>" +
          aParameters + "</Parameters></r>",
      ok);
  return ok ? Between(output, "<Handle>", "</Handle>") : std::string();
}

// One device, opened once, and its receipts, as a till prints them.
void PrintReceipts(benchmark::State& state, const std::string& aParameters) {
  LoopbackSink sink;
  const std::string handle = OpenDevice(sink.Ports()[0], aParameters);
  if (handle.empty()) {
    state.SkipWithError("OPEN failed");
    return;
  }
  const std::string request =
      "<r><Handle>" + handle + "</Handle><Parameters/>" + Receipt() + "</r>";
  for (auto _ : state) {
    bool ok = false;
    const std::string output = TheLibrary().Call("PRINTFR", request, ok);
    if (!ok) {
      state.SkipWithError(output.c_str());
      break;
    }
  }
  bool closed = false;
  TheLibrary().Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>", closed);
}

void BM_PrintFRSalesDocumentThroughExports(benchmark::State& state) {
  PrintReceipts(state, "");
}
BENCHMARK(BM_PrintFRSalesDocumentThroughExports)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same receipt signed by the stand-in RT-server plug-in and printed as a commercial document.
void BM_PrintFRCommercialDocumentThroughExports(benchmark::State& state) {
  const std::string script = "/tmp/zqrp_bench_rt_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(script) << "headers=BOTTEGA DEL CAFFE|Via Roma 1 - Milano\n";
  ::setenv("ZQRP_STANDIN_RT", script.c_str(), 1);
  PrintReceipts(state, std::string("<RTServer>True</RTServer><RTServerDriver>") +
                           ZQRP_STANDIN_RT_PATH + "</RTServerDriver>");
  std::remove(script.c_str());
}
BENCHMARK(BM_PrintFRCommercialDocumentThroughExports)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The rendering alone: from the request parsed into the device's receipt to the ESC/POS bytes
// ready to send (PrintReceipt false: nothing is sent). The parsing is not timed.
void BM_PrintFRRenderOnly(benchmark::State& state) {
  zqrp_bench::RenderBench bench("<Protocol>escpos</Protocol><LineLength>48</LineLength>");
  for (auto _ : state) {
    if (!bench.PrintNext(state)) break;
    benchmark::DoNotOptimize(bench.Driver().MainDriver().RawBytes().data());
  }
}
BENCHMARK(BM_PrintFRRenderOnly)->Unit(benchmark::kMicrosecond);

// The request to the ESC/POS bytes, parsing and rendering timed together: the library beside the
// open-source encoders of bench/peers, which are timed from their receipt's data to their bytes.
void BM_PrintFRParseAndRender(benchmark::State& state) {
  zqrp_bench::RenderBench bench("<Protocol>escpos</Protocol><LineLength>48</LineLength>");
  for (auto _ : state) {
    if (!bench.ParseAndPrintNext(state)) break;
    benchmark::DoNotOptimize(bench.Driver().MainDriver().RawBytes().data());
  }
  state.counters["bytes"] = static_cast<double>(bench.Driver().MainDriver().RawBytes().size());
}
BENCHMARK(BM_PrintFRParseAndRender)->Unit(benchmark::kMicrosecond);

// Parsing a PRINTFR request of the 30-line receipt into the device's receipt.
void BM_PrintFRParseOnly(benchmark::State& state) {
  const std::string request = "<r><Handle>1</Handle><Parameters/>" + Receipt() + "</r>";
  for (auto _ : state) {
    zqrp::kReceiptPrinterHandler handler;
    handler.Deserialize(request, zqrp::dt_Receipt);
    benchmark::DoNotOptimize(handler.fReceipt->Lines.data());
  }
}
BENCHMARK(BM_PrintFRParseOnly)->Unit(benchmark::kMicrosecond);

// The send alone: a receipt's ESC/POS bytes (about 2.8 KB) written to the loopback printer the
// way every document is sent, a connection each.
void BM_PrintFRSendOnly(benchmark::State& state) {
  LoopbackSink sink;
  zqrp::kPrintDriverEscPos driver;
  driver.BeginDocument();
  driver.BeginPage();
  while (driver.RawBytes().size() < 2800) {
    driver.AddText(0, 0, zqrp::pdl_mm, "ARTICOLO DI PROVA 12                      1.99", "A", 1, 1,
                   0, zqrp::pdc_Black, zqrp::pdj_left, {}, true);
  }
  for (auto _ : state) {
    if (!driver.TCPPrint("127.0.0.1", sink.Ports()[0])) {
      state.SkipWithError("TCPPrint failed");
      break;
    }
  }
}
BENCHMARK(BM_PrintFRSendOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The bytes the process's heap has handed out and not taken back, in kilobytes: what the library
// keeps, without the pages of code and data that the first receipts touch.
long HeapKilobytes() {
  return static_cast<long>(mallinfo2().uordblks / 1024);
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// 100,000 receipts over 16 devices: the resident memory a device adds (measured after its
// first receipts) and the growth over the rest (a leak of one byte a receipt would show as
// about 100 KB).
void BM_PrintFR100000ReceiptsMemory(benchmark::State& state) {
  constexpr std::size_t kDevices = 16;
  bool loaded = false;
  TheLibrary().Call("VERSION", "", loaded);
  LoopbackSink sink(kDevices);
  const long before = ResidentKilobytes();
  const long heapBefore = HeapKilobytes();
  std::vector<std::string> handles;
  std::vector<std::string> requests;
  for (const int port : sink.Ports()) {
    handles.push_back(OpenDevice(port, ""));
    requests.push_back("<r><Handle>" + handles.back() + "</Handle><Parameters/>" + Receipt() +
                       "</r>");
  }
  long warm = 0;
  long heapWarm = 0;
  std::size_t count = 0;
  for (auto _ : state) {
    bool ok = false;
    TheLibrary().Call("PRINTFR", requests[count % kDevices], ok);
    if (!ok) {
      state.SkipWithError("PRINTFR failed");
      break;
    }
    if (++count == 1000) {
      warm = ResidentKilobytes();
      heapWarm = HeapKilobytes();
    }
  }
  state.counters["kb_per_device"] = static_cast<double>(warm - before) / kDevices;
  state.counters["rss_growth_kb"] = static_cast<double>(ResidentKilobytes() - warm);
  state.counters["heap_kb_per_device"] = static_cast<double>(heapWarm - heapBefore) / kDevices;
  state.counters["heap_growth_kb"] = static_cast<double>(HeapKilobytes() - heapWarm);
  for (const std::string& handle : handles) {
    bool closed = false;
    TheLibrary().Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>", closed);
  }
}
BENCHMARK(BM_PrintFR100000ReceiptsMemory)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(100000);

}  // namespace
