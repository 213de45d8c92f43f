// Serial ports in the Windows build: not available yet. Every use fails with a clear error, so a
// receipt meant for a serial printer is never reported as printed.
#include "platform/ComPort.h"

namespace zqrp::platform {

namespace {
constexpr const char* kNotOpen = "The port is not open.";
}  // namespace

std::string TComPort::DevicePathOf(std::uint32_t aComNumber) {
  if (aComNumber == 0) return {};
  return "\\\\.\\COM" + std::to_string(aComNumber);
}

void TComPort::Open() {
  fLastError = "serial ports are not supported by this build for Windows";
  throw TComPortException("Cannot open " + fName + " (" + fLastError + ").");
}

void TComPort::Close() {}

void TComPort::SetLineParameters(std::uint32_t, std::uint8_t, TStopBits, TParity) {
  CheckOpen("GetCommState failed! The port is not open.");
}

std::int32_t TComPort::Read(std::span<unsigned char>, std::uint32_t, std::int32_t&) {
  CheckOpen(kNotOpen);
  return 0;
}

bool TComPort::WriteText(std::string_view) {
  CheckOpen(kNotOpen);
  return false;
}

void TComPort::ClearBuffers() {
  CheckOpen(kNotOpen);
}

std::int32_t TComPort::GetBytesPending() const {
  CheckOpen(kNotOpen);
  return 0;
}

void TComPort::SetDTR(bool) {
  CheckOpen(kNotOpen);
}

void TComPort::SetRTS(bool) {
  CheckOpen(kNotOpen);
}

}  // namespace zqrp::platform
