#include "printer/VirtualPrinter.h"

#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "printer/EPosDecoder.h"
#include "printer/EPosService.h"
#include "printer/EscPosDecoder.h"
#include "printer/Http.h"
#include "printer/Paper.h"
#include "printer/TcpServer.h"

namespace zqrp::printer {

namespace {

// How long a connection may stay silent within a job or a request.
constexpr int kIdleTimeoutMs = 30000;
// How long a kept-alive connection may wait for its next request; it is closed sooner when
// another client is waiting, as connections are served one at a time.
constexpr int kKeepAliveTimeoutMs = 30000;

void WriteFile(const std::filesystem::path& aPath, std::string_view aBytes) {
  std::ofstream out(aPath, std::ios::binary);
  out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
  if (!out) throw Exception("cannot write " + aPath.string());
}

class VirtualPrinter {
 public:
  explicit VirtualPrinter(const PrinterOptions& aOptions)
      : fOptions(aOptions), fServer(aOptions.host, aOptions.port) {}

  void Run() {
    std::printf("listening on %s:%u\n", fOptions.host.c_str(),
                static_cast<unsigned>(fServer.Port()));
    std::fflush(stdout);
    while (auto connection = fServer.Accept()) Serve(*connection);
  }

 private:
  void Serve(TcpConnection& aConnection) {
    std::string bytes;
    std::optional<bool> http;
    if (fOptions.epos) http = true;
    while (!http && aConnection.Receive(bytes, kIdleTimeoutMs)) {
      http = StartsWithHttpRequest(bytes);
    }
    if (http.value_or(false)) return ServeHttp(aConnection, bytes);
    while (aConnection.Receive(bytes, kIdleTimeoutMs)) {
    }
    Record(bytes, ".bin", DecodeEscPos(bytes));
  }

  void ServeHttp(TcpConnection& aConnection, std::string_view aFirstBytes) {
    HttpRequestReader reader;
    reader.Add(aFirstBytes);
    for (;;) {
      switch (reader.Next()) {
        case HttpRequestReader::Status::kNeedMore: {
          const bool idle = reader.Idle();
          std::string bytes;
          const bool received =
              aConnection.Receive(bytes, idle ? kKeepAliveTimeoutMs : kIdleTimeoutMs,
                                  [&] { return idle && fServer.Pending(); });
          if (!received) return;
          reader.Add(bytes);
          break;
        }
        case HttpRequestReader::Status::kHead:
          if (reader.Request().ExpectsContinue() &&
              !aConnection.Send("HTTP/1.1 100 Continue\r\n\r\n")) {
            return;
          }
          break;
        case HttpRequestReader::Status::kRequest: {
          const HttpRequest& request = reader.Request();
          if (IsEPosJob(request)) Record(request.body, ".xml", DecodeEPos(request.body));
          const bool keepAlive = request.KeepAlive();
          std::string answer =
              FormatHttpAnswer(EPosAnswer(request, fOptions.eposFail), request.version, !keepAlive);
          if (request.method == "HEAD") {
            answer.resize(answer.find("\r\n\r\n") + 4);
          }
          if (!aConnection.Send(answer) || !keepAlive) return;
          break;
        }
        case HttpRequestReader::Status::kBad: {
          HttpAnswer answer;
          answer.status = reader.ErrorStatus();
          answer.reason = reader.ErrorReason();
          answer.contentType = "text/plain; charset=utf-8";
          answer.body = reader.ErrorReason() + "\n";
          aConnection.Send(FormatHttpAnswer(answer, "HTTP/1.1", true));
          return;
        }
      }
    }
  }

  void Record(std::string_view aBytes, const char* aExtension,
              const std::vector<PaperItem>& aItems) {
    const std::string name = "job-" + std::to_string(++fJob);
    WriteFile(fOptions.out / (name + aExtension), aBytes);
    WriteFile(fOptions.out / (name + ".txt"), PaperText(aItems));
    PaperPreview(aItems).SavePng((fOptions.out / (name + ".png")).string());
    std::printf("job %d: %zu bytes\n", fJob, aBytes.size());
    std::fflush(stdout);
  }

  const PrinterOptions& fOptions;
  TcpServer fServer;
  int fJob = 0;
};

}  // namespace

void RunVirtualPrinter(const PrinterOptions& aOptions) {
  std::filesystem::create_directories(aOptions.out);
  CatchTerminationSignals();
  VirtualPrinter(aOptions).Run();
}

}  // namespace zqrp::printer
