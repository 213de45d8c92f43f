#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device/FiscalPrinterDevice.h"

namespace zqrp {

// Driver name (exact, case-sensitive) to driver class.
class kDriverRegistry {
 public:
  static kDriverRegistry& Instance();

  void Register(const std::string& aName, kFiscalPrinterClass aClass);
  void Unregister(const std::string& aName);
  // A copy of the class, or nullptr when the name is not registered.
  std::unique_ptr<kFiscalPrinterClass> Find(const std::string& aName) const;

 private:
  mutable std::mutex fMutex;
  std::map<std::string, kFiscalPrinterClass> fClasses;
};

// Open devices by handle. Handles count up from 1 and are never reused in the life of the
// process. A device lives while the registry or a running call holds it.
class kDeviceRegistry {
 public:
  static kDeviceRegistry& Instance();

  // Registers the device under the next handle, stores it in the device and returns it.
  // Raises Exception when the handles are exhausted.
  std::int32_t Add(std::shared_ptr<kFiscalPrinterDevice> aDevice);
  std::shared_ptr<kFiscalPrinterDevice> Find(std::int32_t aHandle) const;
  // Removes and returns the device; nullptr when not registered.
  std::shared_ptr<kFiscalPrinterDevice> Remove(std::int32_t aHandle);

 private:
  mutable std::mutex fMutex;
  std::map<std::int32_t, std::shared_ptr<kFiscalPrinterDevice>> fDevices;
  std::int32_t fHandleCounter = 0;
};

// Registers the drivers built into the library: kFiscalPrinter_GENERIC under
// "ZQRP_GENERIC_10".
void RegisterBuiltInDrivers();

}  // namespace zqrp
