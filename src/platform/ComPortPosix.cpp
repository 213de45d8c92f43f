#include "platform/ComPort.h"

// The kernel's termios2 (asm/termbits.h) sets any speed (BOTHER); glibc's <termios.h> declares a
// struct termios of its own and must not be included with it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/FileDescriptor.h"

namespace zqrp::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The port's handle is its descriptor.
int Fd(std::intptr_t aHandle) {
  return static_cast<int>(aHandle);
}

// A gap of this length after a byte ends a read (the port's interval time-out).
constexpr std::int64_t kIntervalTimeoutMs = 100;
// A speed the driver rounds by more than this share (in thousandths) is refused.
constexpr std::uint64_t kSpeedTolerancePerMille = 20;

std::int64_t MillisecondsLeft(Clock::time_point aDeadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(aDeadline - Clock::now()).count();
  return std::max<std::int64_t>(left, 0);
}

// Waits up to aMilliseconds for aEvents; answers the events that came (0 on time-out).
short WaitFor(int aFd, short aEvents, std::int64_t aMilliseconds) {
  pollfd item{aFd, aEvents, 0};
  const int result =
      ::poll(&item, 1, static_cast<int>(std::min<std::int64_t>(aMilliseconds, 1 << 30)));
  return result > 0 ? item.revents : 0;
}

// Open failures that mean the port is not there, as Windows' "file not found" does.
bool IsMissingPort(int aError) {
  return aError == ENOENT || aError == ENXIO || aError == ENODEV || aError == ENOTDIR;
}

// A standard serial port (/dev/ttyS*) whose UART the kernel did not find answers every read
// and write with an I/O error; it is a port that does not exist.
bool IsUnknownUart(int aFd) {
  serial_struct info{};
  return ::ioctl(aFd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
}

// The code of a standard speed, so that every reader of the line (stty, glibc's cfgetospeed)
// sees it; 0 for another speed, which is set as BOTHER with the number itself.
tcflag_t StandardSpeedCode(std::uint32_t aBaudRate) {
  struct Speed {
    std::uint32_t baud;
    tcflag_t code;
  };
  static constexpr Speed kSpeeds[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000}};
  for (const Speed& speed : kSpeeds) {
    if (speed.baud == aBaudRate) return speed.code;
  }
  return 0;
}

[[noreturn]] void FailSetCommState(const std::string& aReason) {
  throw TComPortException("SetCommState failed! " + aReason);
}

// Sets the line of an open descriptor: raw mode (cfmakeraw and no software or hardware flow
// control, so no byte is translated, dropped or held back), the receiver on, the modem lines
// ignored, and the given speed, data bits, stop bits and parity. Reads answer at once (VMIN and
// VTIME 0): the port waits with poll().
void ApplyLine(int aFd, std::uint32_t aBaudRate, std::uint8_t aDataBits, TStopBits aStopBits,
               TParity aParity) {
  if (aBaudRate == 0) FailSetCommState("Speed 0 is not valid.");
  if (aDataBits < 5 || aDataBits > 8) {
    FailSetCommState(std::to_string(aDataBits) + " data bits are not valid.");
  }
  if (aStopBits == sbOneHalf && aDataBits != 5) {
    FailSetCommState("1.5 stop bits need 5 data bits.");
  }
  termios2 line{};
  if (::ioctl(aFd, TCGETS2, &line) != 0) {
    throw TComPortException("GetCommState failed! " + TComPort::ErrorText(errno) + ".");
  }
  line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IUCLC | IXON | IXOFF | IXANY | IMAXBEL | INPCK);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  line.c_cflag &=
      ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  const tcflag_t speedCode = StandardSpeedCode(aBaudRate);
  line.c_cflag |= CREAD | CLOCAL | (speedCode != 0 ? speedCode : BOTHER) | kSizes[aDataBits - 5];
  switch (aParity) {
    case ptNone:
      break;
    case ptOdd:
      line.c_cflag |= PARENB | PARODD;
      break;
    case ptEven:
      line.c_cflag |= PARENB;
      break;
    case ptMark:
      line.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case ptSpace:
      line.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (aStopBits != sbOne) line.c_cflag |= CSTOPB;  // 1.5 with 5 data bits, else 2
  line.c_ispeed = aBaudRate;                       // CIBAUD 0: input at the output speed
  line.c_ospeed = aBaudRate;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (::ioctl(aFd, TCSETS2, &line) != 0) FailSetCommState(TComPort::ErrorText(errno) + ".");

  // A driver sets the nearest speed it can, or falls back to another one: far off is refused.
  // (Data bits and parity are not checked: a pseudo-terminal keeps 8 bits without parity.)
  termios2 set{};
  if (::ioctl(aFd, TCGETS2, &set) != 0) {
    throw TComPortException("GetCommState failed! " + TComPort::ErrorText(errno) + ".");
  }
  const std::uint64_t wanted = aBaudRate;
  const std::uint64_t actual = set.c_ospeed;
  const std::uint64_t difference = actual > wanted ? actual - wanted : wanted - actual;
  if (difference * 1000 > wanted * kSpeedTolerancePerMille) {
    FailSetCommState("The port does not run at " + std::to_string(wanted) + " baud (it set " +
                     std::to_string(actual) + ").");
  }
}

}  // namespace

std::string TComPort::DevicePathOf(std::uint32_t aComNumber) {
  if (aComNumber == 0) return {};
  return "/dev/ttyS" + std::to_string(aComNumber - 1);
}

void TComPort::Open() {
  fLastError.clear();
  const auto notValid = [this] { return TComPortException(fName + " is not a valid COM port."); };
  const auto cannotOpen = [this](int aError) {
    fLastError = ErrorText(aError);
    return TComPortException("Cannot open " + fName + " (error #" + std::to_string(aError) + ": " +
                             fLastError + ").");
  };
  if (fDevicePath.empty()) throw notValid();
  int fd = -1;
  do {
    fd = ::open(fDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (IsMissingPort(error)) {
      fLastError = ErrorText(error);
      throw notValid();
    }
    throw cannotOpen(error);
  }
  FileDescriptor port(fd);
  if (fComNumber != 0 && IsUnknownUart(fd)) throw notValid();
  // The lock excludes every other holder, this process and the super-user included (TIOCEXCL
  // alone does not stop the super-user); both report the port as busy.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    throw cannotOpen(error == EWOULDBLOCK ? EBUSY : error);
  }
  ApplyLine(fd, fBaudRate, fDataBits, fStopBits, fParity);
  if (fIsOpen) Close();  // never while this port holds the lock
  // Last, so that a port refused above is not left exclusive (a pseudo-terminal keeps the mode
  // while its other end is open).
  ::ioctl(fd, TIOCEXCL);
  fComHandle = port.Release();
  fIsOpen = true;
  fCurrentComTimeout = kNoComTimeout;
}

void TComPort::Close() {
  if (!fIsOpen) return;
  // Output only when a write did not end: a driver may report its queue empty while the bytes
  // of a finished write still wait (a pseudo-terminal until its other end reads them).
  ::ioctl(Fd(fComHandle), TCFLSH, fUnsentOutput ? TCIOFLUSH : TCIFLUSH);
  fUnsentOutput = false;
  // A pseudo-terminal keeps its exclusive mode while its other end is open.
  ::ioctl(Fd(fComHandle), TIOCNXCL);
  ::close(Fd(fComHandle));  // also releases the lock
  fComHandle = -1;
  fIsOpen = false;
  fCurrentComTimeout = kNoComTimeout;
}

void TComPort::SetLineParameters(std::uint32_t aBaudRate, std::uint8_t aDataBits,
                                 TStopBits aStopBits, TParity aParity) {
  if (!fIsOpen) throw TComPortException("GetCommState failed! The port is not open.");
  ApplyLine(Fd(fComHandle), aBaudRate, aDataBits, aStopBits, aParity);
  fBaudRate = aBaudRate;
  fDataBits = aDataBits;
  fStopBits = aStopBits;
  fParity = aParity;
}

std::int32_t TComPort::Read(std::span<unsigned char> aBuffer, std::uint32_t aTimeout,
                            std::int32_t& aErrorCode) {
  CheckOpen("Cannot read because COM port is not open.");
  aErrorCode = 0;
  if (aTimeout != 0 && aTimeout != fCurrentComTimeout) fCurrentComTimeout = aTimeout;
  const std::int64_t total = fCurrentComTimeout == kNoComTimeout ? 0 : fCurrentComTimeout;
  const auto deadline = Clock::now() + std::chrono::milliseconds(total);
  std::size_t count = 0;
  // The line answers a read at once, with 0 bytes when nothing is there (VMIN and VTIME 0):
  // poll() does the waiting, and tells a hang-up of the other end apart.
  while (count < aBuffer.size()) {
    std::int64_t wait = MillisecondsLeft(deadline);
    if (count > 0) wait = std::min(wait, kIntervalTimeoutMs);
    const short events = WaitFor(Fd(fComHandle), POLLIN, wait);
    if (events == 0) break;  // time-out
    ssize_t result = 0;
    if (events & POLLIN) {
      result = ::read(Fd(fComHandle), aBuffer.data() + count, aBuffer.size() - count);
      if (result > 0) {
        count += static_cast<std::size_t>(result);
        continue;
      }
      if (result < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    if (count > 0) break;  // the bytes first; the next call reports the failure
    if (result < 0) {
      aErrorCode = errno;
      return -1;
    }
    if (events & (POLLHUP | POLLERR | POLLNVAL)) {
      aErrorCode = EIO;  // the other end has hung up
      return -1;
    }
    break;
  }
  return static_cast<std::int32_t>(count);
}

bool TComPort::WriteText(std::string_view aText) {
  CheckOpen("Cannot write because COM port is not open.");
  fLastError.clear();
  fUnsentOutput = true;  // until every byte has left
  std::size_t written = 0;
  auto lastProgress = Clock::now();
  while (written < aText.size()) {
    const ssize_t result = ::write(Fd(fComHandle), aText.data() + written, aText.size() - written);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
      lastProgress = Clock::now();
      continue;
    }
    if (result < 0 && errno == EINTR) continue;
    if (result < 0 && errno != EAGAIN) {
      fLastError = ErrorText(errno);
      throw TComPortException("Write to com port failed.");
    }
    const std::int64_t wait =
        MillisecondsLeft(lastProgress + std::chrono::milliseconds(fWriteTimeoutMs));
    if (wait <= 0) {
      fLastError = "The port took no byte for " + std::to_string(fWriteTimeoutMs) + " ms (" +
                   std::to_string(written) + " of " + std::to_string(aText.size()) +
                   " bytes written).";
      return false;
    }
    WaitFor(Fd(fComHandle), POLLOUT, wait);  // an error or hang-up shows at the next write
  }
  return Drain();
}

bool TComPort::Drain() {
  return WaitUntilSent([this]() -> std::int64_t {
    int pending = 0;
    return ::ioctl(Fd(fComHandle), TIOCOUTQ, &pending) == 0 ? pending : 0;
  });
}

void TComPort::ClearBuffers() {
  if (!fIsOpen) return;
  if (::ioctl(Fd(fComHandle), TCFLSH, TCIOFLUSH) != 0) {
    throw TComPortException("PurgeComm failed! " + ErrorText(errno) + ".");
  }
}

std::int32_t TComPort::GetBytesPending() const {
  int pending = 0;
  if (!fIsOpen || ::ioctl(Fd(fComHandle), FIONREAD, &pending) != 0) return 0;
  return pending;
}

void TComPort::SetModemLine(int aLine, bool aOn) {
  CheckOpen("SetRTS failed because COM port not open.");
  ::ioctl(Fd(fComHandle), aOn ? TIOCMBIS : TIOCMBIC,
          &aLine);  // a line without modem lines ignores it
}

void TComPort::SetDTR(bool aOn) {
  SetModemLine(TIOCM_DTR, aOn);
}

void TComPort::SetRTS(bool aOn) {
  SetModemLine(TIOCM_RTS, aOn);
}

}  // namespace zqrp::platform
