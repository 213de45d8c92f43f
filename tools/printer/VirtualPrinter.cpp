#include "printer/VirtualPrinter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "platform/Utf8Path.h"
#include "printer/EPosDecoder.h"
#include "printer/EPosService.h"
#include "printer/EscPosDecoder.h"
#include "printer/Http.h"
#include "printer/Paper.h"
#include "printer/Pty.h"
#include "printer/TcpServer.h"
#include "printer/Toshiba4610Decoder.h"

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
  if (!out) throw Exception("cannot write " + platform::PathText(aPath));
}

std::vector<PaperItem> DecodeJob(JobProtocol aProtocol, std::string_view aBytes) {
  return aProtocol == JobProtocol::kToshiba4610 ? DecodeToshiba4610(aBytes) : DecodeEscPos(aBytes);
}

bool HasCut(const std::vector<PaperItem>& aItems) {
  return std::any_of(aItems.begin(), aItems.end(),
                     [](const PaperItem& aItem) { return aItem.kind == PaperItem::Kind::kCut; });
}

// The length of the job that ends with the first cut command of aBytes; 0 when there is none.
std::size_t FirstCutEnd(JobProtocol aProtocol, std::string_view aBytes) {
  // Every cut command starts so; most reads carry none.
  const std::string_view mark = aProtocol == JobProtocol::kToshiba4610 ? "\x1Bi" : "\x1DV";
  if (aBytes.find(mark) == std::string_view::npos) return 0;
  const auto cutWithin = [&](std::size_t aLength) {
    return HasCut(DecodeJob(aProtocol, aBytes.substr(0, aLength)));
  };
  if (!cutWithin(aBytes.size())) return 0;
  // A command cut short decodes as a note, so the cuts of a prefix only grow with its length:
  // the shortest prefix with a cut ends right after the first one.
  std::size_t low = 1;
  std::size_t high = aBytes.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (cutWithin(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return high;
}

// Writes the files of each job, numbered from 1.
class JobRecorder {
 public:
  explicit JobRecorder(const std::filesystem::path& aOut) : fOut(aOut) {}

  void Record(std::string_view aBytes, const char* aExtension,
              const std::vector<PaperItem>& aItems) {
    const std::string name = "job-" + std::to_string(++fJob);
    WriteFile(fOut / platform::Utf8Path(name + aExtension), aBytes);
    WriteFile(fOut / platform::Utf8Path(name + ".txt"), PaperText(aItems));
    PaperPreview(aItems).SavePng(platform::PathText(fOut / platform::Utf8Path(name + ".png")));
    std::printf("job %d: %zu bytes\n", fJob, aBytes.size());
    std::fflush(stdout);
  }

 private:
  std::filesystem::path fOut;
  int fJob = 0;
};

void PrintListening(const std::string& aWhere) {
  std::printf("listening on %s\n", aWhere.c_str());
  std::fflush(stdout);
}

class TcpPrinter {
 public:
  explicit TcpPrinter(const PrinterOptions& aOptions)
      : fOptions(aOptions), fServer(aOptions.host, aOptions.port), fRecorder(aOptions.out) {}

  void Run() {
    PrintListening(fOptions.host + ":" + std::to_string(fServer.Port()));
    while (auto connection = fServer.Accept()) Serve(*connection);
  }

 private:
  void Serve(TcpConnection& aConnection) {
    std::string bytes;
    std::optional<bool> http;
    if (fOptions.epos) http = true;
    // Only ESC/POS printers share their port with the ePOS-Print service.
    if (fOptions.protocol != JobProtocol::kEscPos) http = false;
    while (!http && aConnection.Receive(bytes, kIdleTimeoutMs)) {
      http = StartsWithHttpRequest(bytes);
    }
    if (http.value_or(false)) return ServeHttp(aConnection, bytes);
    while (aConnection.Receive(bytes, kIdleTimeoutMs)) {
    }
    fRecorder.Record(bytes, ".bin", DecodeJob(fOptions.protocol, bytes));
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
          if (IsEPosJob(request)) fRecorder.Record(request.body, ".xml", DecodeEPos(request.body));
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

  const PrinterOptions& fOptions;
  TcpServer fServer;
  JobRecorder fRecorder;
};

class PtyPrinter {
 public:
  explicit PtyPrinter(const PrinterOptions& aOptions)
      : fProtocol(aOptions.protocol), fRecorder(aOptions.out) {}

  void Run() {
    PrintListening(fLine.Path());
    std::string bytes;
    while (!TerminationRequested()) {
      // A job under way ends after its gap of silence; without one any wait will do.
      if (fLine.Receive(bytes, bytes.empty() ? kIdleTimeoutMs : kPtyJobGapMs)) {
        while (const std::size_t end = FirstCutEnd(fProtocol, bytes)) {
          Record(std::string_view(bytes).substr(0, end));
          bytes.erase(0, end);
        }
      } else if (!bytes.empty()) {
        Record(bytes);
        bytes.clear();
      }
    }
    if (!bytes.empty()) Record(bytes);
  }

 private:
  void Record(std::string_view aBytes) {
    fRecorder.Record(aBytes, ".bin", DecodeJob(fProtocol, aBytes));
  }

  JobProtocol fProtocol;
  PseudoTerminal fLine;
  JobRecorder fRecorder;
};

}  // namespace

void RunVirtualPrinter(const PrinterOptions& aOptions) {
  std::filesystem::create_directories(aOptions.out);
  CatchTerminationSignals();
  if (aOptions.pty) {
    PtyPrinter(aOptions).Run();
  } else {
    TcpPrinter(aOptions).Run();
  }
}

}  // namespace zqrp::printer
