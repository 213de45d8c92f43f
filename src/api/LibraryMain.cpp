// Load and unload of the shared library: the settings are read and the application object
// (with the library's own log in "LogFiles") is created at load, and freed at unload.
#include <filesystem>
#include <memory>

#include "api/Registry.h"
#include "base/Application.h"
#include "generic/ReceiptSendMailThread.h"
#include "platform/HostPath.h"
#include "platform/HttpClient.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"

namespace {

class LibraryLifetime {
 public:
  LibraryLifetime() {
    const zqrp::platform::Settings& settings = zqrp::platform::Settings::Current();
    zqrp::platform::InitialiseHttpClient();
    // The registries exist before the first call. The senders' registry comes first: it is
    // freed last, after the device registry, whose devices leave it as they are freed.
    zqrp::kReceiptSendMailThread::CreateRegistry();
    zqrp::kDriverRegistry::Instance();
    zqrp::kDeviceRegistry::Instance();
    zqrp::RegisterBuiltInDrivers();
    fApplication = std::make_unique<zqrp::tZQ_Application>(
        zqrp::platform::PathText(zqrp::platform::Utf8Path(settings.home) / "LogFiles"),
        zqrp::platform::HostExecutableBaseName(), zqrp::platform::HostCommandLineArguments());
  }
  // Devices still open are not freed, but their e-mail senders must not outlive the code they
  // run: they are stopped and joined first.
  ~LibraryLifetime() { zqrp::kReceiptSendMailThread::TerminateAll(); }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;

 private:
  std::unique_ptr<zqrp::tZQ_Application> fApplication;
};

const LibraryLifetime gLibrary;

}  // namespace
