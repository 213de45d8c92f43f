#include "platform/ComPort.h"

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

void TComPort::CheckOpen(const char* aMessage) const {
  if (!fIsOpen) throw TComPortException(aMessage);
}

}  // namespace zqrp::platform
