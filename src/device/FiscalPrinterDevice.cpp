#include "device/FiscalPrinterDevice.h"

#include "base/Application.h"
#include "base/TextFunctions.h"
#include "platform/Settings.h"

namespace zqrp {

std::string kFiscalPrinterDevice::GetDriverVersion() {
  const tZQ_ApplicationInfo& info = tZQ_ApplicationInfo::Library();
  return "Version " + info.fVersion + " - " +
         FormatShortDate(info.fReleaseDate, platform::Settings::Current().regional);
}

}  // namespace zqrp
