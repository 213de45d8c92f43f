// Load and unload of the shared library: the settings are read and the application object
// (with the library's own log in "LogFiles") is created at load, and freed at unload.
#include <filesystem>
#include <memory>

#include "api/Registry.h"
#include "base/Application.h"
#include "generic/GenericDriver.h"
#include "platform/HostPath.h"
#include "platform/Settings.h"

namespace {

class LibraryLifetime {
 public:
  LibraryLifetime() {
    const zqrp::platform::Settings& settings = zqrp::platform::Settings::Current();
    // The registries exist before the first call.
    zqrp::kDriverRegistry::Instance();
    zqrp::kDeviceRegistry::Instance();
    zqrp::RegisterGenericDriver();
    fApplication = std::make_unique<zqrp::tZQ_Application>(
        (std::filesystem::path(settings.home) / "LogFiles").string(),
        zqrp::platform::HostExecutableBaseName(), zqrp::platform::HostCommandLineArguments());
  }

 private:
  std::unique_ptr<zqrp::tZQ_Application> fApplication;
};

const LibraryLifetime gLibrary;

}  // namespace
