#include "platform/ComPort.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/SystemError.h"

namespace zqrp::platform {

TComPort::TComPort(std::uint32_t aComNumber, std::uint32_t aBaudRate, std::uint8_t aDataBits,
                   TStopBits aStopBits, TParity aParity)
    : fComNumber(aComNumber),
      fDevicePath(DevicePathOf(aComNumber)),
      fName("COM" + std::to_string(aComNumber)),
      fBaudRate(aBaudRate),
      fDataBits(aDataBits),
      fStopBits(aStopBits),
      fParity(aParity) {}

TComPort::TComPort(std::string aDevicePath, std::uint32_t aBaudRate, std::uint8_t aDataBits,
                   TStopBits aStopBits, TParity aParity)
    : fDevicePath(std::move(aDevicePath)),
      fName(fDevicePath),
      fBaudRate(aBaudRate),
      fDataBits(aDataBits),
      fStopBits(aStopBits),
      fParity(aParity) {}

TComPort::~TComPort() {
  Close();
}

std::string TComPort::ErrorText(std::int32_t aErrorCode) {
  return SystemErrorText(aErrorCode);
}

bool TComPort::WaitUntilSent(const std::function<std::int64_t()>& aPendingBytes) {
  using Clock = std::chrono::steady_clock;
  std::int64_t pending = aPendingBytes();
  std::int64_t last = pending;
  auto lastProgress = Clock::now();
  while (pending > 0) {
    if (Clock::now() - lastProgress >= std::chrono::milliseconds(fWriteTimeoutMs)) {
      fLastError = "The port sent no byte for " + std::to_string(fWriteTimeoutMs) + " ms (" +
                   std::to_string(pending) + " bytes not sent).";
      return false;
    }
    // About the time the line needs for what is left (10 bits a byte), between 1 and 50 ms.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(pending) * 10000 / std::max<std::uint32_t>(fBaudRate, 1);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::clamp<std::uint64_t>(needed, 1, 50)));
    pending = aPendingBytes();
    if (pending < last) {
      last = pending;
      lastProgress = Clock::now();
    }
  }
  fUnsentOutput = false;
  return true;
}

void TComPort::CheckOpen(const char* aMessage) const {
  if (!fIsOpen) throw TComPortException(aMessage);
}

}  // namespace zqrp::platform
