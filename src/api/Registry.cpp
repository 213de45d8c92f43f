#include "api/Registry.h"

#include <limits>

#include "base/Exception.h"
#include "generic/GenericDriver.h"

namespace zqrp {

kDriverRegistry& kDriverRegistry::Instance() {
  static kDriverRegistry registry;
  return registry;
}

void kDriverRegistry::Register(const std::string& aName, kFiscalPrinterClass aClass) {
  std::lock_guard lock(fMutex);
  fClasses[aName] = std::move(aClass);
}

void kDriverRegistry::Unregister(const std::string& aName) {
  std::lock_guard lock(fMutex);
  fClasses.erase(aName);
}

std::unique_ptr<kFiscalPrinterClass> kDriverRegistry::Find(const std::string& aName) const {
  std::lock_guard lock(fMutex);
  const auto it = fClasses.find(aName);
  if (it == fClasses.end()) return nullptr;
  return std::make_unique<kFiscalPrinterClass>(it->second);
}

kDeviceRegistry& kDeviceRegistry::Instance() {
  static kDeviceRegistry registry;
  return registry;
}

std::int32_t kDeviceRegistry::Add(std::shared_ptr<kFiscalPrinterDevice> aDevice) {
  std::lock_guard lock(fMutex);
  if (fHandleCounter == std::numeric_limits<std::int32_t>::max()) {
    throw Exception("No more printer handles available");
  }
  const std::int32_t handle = ++fHandleCounter;
  aDevice->fHandle = handle;
  fDevices[handle] = std::move(aDevice);
  return handle;
}

std::shared_ptr<kFiscalPrinterDevice> kDeviceRegistry::Find(std::int32_t aHandle) const {
  std::lock_guard lock(fMutex);
  const auto it = fDevices.find(aHandle);
  return it == fDevices.end() ? nullptr : it->second;
}

std::shared_ptr<kFiscalPrinterDevice> kDeviceRegistry::Remove(std::int32_t aHandle) {
  std::lock_guard lock(fMutex);
  const auto it = fDevices.find(aHandle);
  if (it == fDevices.end()) return nullptr;
  auto device = std::move(it->second);
  fDevices.erase(it);
  return device;
}

void RegisterBuiltInDrivers() {
  kDriverRegistry::Instance().Register(
      kGenericDriverName,
      {[](kReceiptPrinterHandler& aHandler) -> std::unique_ptr<kFiscalPrinterDevice> {
        return std::make_unique<kFiscalPrinter_GENERIC>(aHandler);
      }});
}

}  // namespace zqrp
