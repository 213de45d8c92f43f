#include "designer/Designer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <system_error>
#include <thread>

#include "base/Exception.h"
#include "designer/DesignerService.h"
#include "platform/Utf8Path.h"
#include "printer/Http.h"
#include "printer/TcpServer.h"

namespace zqrp::designer {

namespace fs = std::filesystem;

namespace {

// How long a kept-alive connection may stay silent before it is closed.
constexpr int kIdleMs = 15000;
// Browsers open a few connections to a page; more at once are closed at once.
constexpr std::size_t kMaxConnections = 16;

// A private folder of the temporary folder, removed with the object.
class WorkFolder {
 public:
  WorkFolder() {
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
      const fs::path candidate =
          base / platform::Utf8Path("zqrp-designer-" + NewToken().substr(0, 12));
      std::error_code error;
      if (fs::create_directory(candidate, error)) {
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
        fPath = candidate;
        return;
      }
    }
    throw Exception("Cannot make a working folder in " + platform::PathText(base));
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  std::string Text() const { return platform::PathText(fPath); }

 private:
  fs::path fPath;
};

// Serves the requests of one connection until it closes, stays silent or asks to close.
void Serve(printer::TcpConnection aConnection, DesignerService& aService,
           const std::function<bool()>& aStop) {
  printer::HttpRequestReader reader(kMaxRequestBody);
  std::string bytes;
  for (;;) {
    switch (reader.Next()) {
      case printer::HttpRequestReader::Status::kNeedMore:
        bytes.clear();
        if (!aConnection.Receive(bytes, kIdleMs, aStop)) return;
        reader.Add(bytes);
        break;
      case printer::HttpRequestReader::Status::kHead:
        if (reader.Request().ExpectsContinue()) {
          if (!aConnection.Send("HTTP/1.1 100 Continue\r\n\r\n")) return;
        }
        break;
      case printer::HttpRequestReader::Status::kRequest: {
        const printer::HttpRequest& request = reader.Request();
        const bool keep = request.KeepAlive();
        if (!aConnection.Send(
                printer::FormatHttpAnswer(aService.Answer(request), request.version, !keep)) ||
            !keep) {
          return;
        }
        break;
      }
      case printer::HttpRequestReader::Status::kBad: {
        printer::HttpAnswer answer;
        answer.status = reader.ErrorStatus();
        answer.reason = reader.ErrorReason();
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = reader.ErrorReason() + "\n";
        aConnection.Send(printer::FormatHttpAnswer(answer, "HTTP/1.1", true));
        return;
      }
    }
  }
}

}  // namespace

void RunDesigner(const DesignerOptions& aOptions,
                 const std::function<void(const std::string&)>& aListening,
                 const std::function<bool()>& aStop) {
  DesignerFiles files = LoadDesignerFiles(aOptions.layout, aOptions.style, aOptions.request);
  WorkFolder folder;
  printer::TcpServer server("127.0.0.1", aOptions.port);
  DesignerService service(std::move(files), server.Port(), NewToken(), folder.Text());
  aListening("open " + service.Address());

  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Worker> workers;
  std::atomic<bool> stopping{false};
  const std::function<bool()> stop = [&] {
    return stopping.load() || printer::TerminationRequested() || (aStop && aStop());
  };
  while (!stop()) {
    workers.remove_if([](Worker& aWorker) {
      if (!aWorker.done) return false;
      aWorker.thread.join();
      return true;
    });
    if (!server.Pending()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::optional<printer::TcpConnection> connection = server.Accept();
    if (!connection) break;
    if (workers.size() >= kMaxConnections) continue;  // closed as it goes
    Worker& worker = workers.emplace_back();
    worker.thread = std::thread(
        [&service, &stop, &worker](printer::TcpConnection aConnection) {
          try {
            Serve(std::move(aConnection), service, stop);
          } catch (const std::exception&) {
            // The connection ends; the designer goes on.
          }
          worker.done = true;
        },
        std::move(*connection));
  }
  stopping = true;
  for (Worker& worker : workers) worker.thread.join();
}

}  // namespace zqrp::designer
