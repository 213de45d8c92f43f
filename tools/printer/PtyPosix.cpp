#include "printer/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/Exception.h"
#include "printer/TcpServer.h"

namespace zqrp::printer {

namespace {

constexpr int kPollStepMs = 100;

std::string SystemMessage(int aError) {
  return std::system_category().message(aError);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  fMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fMaster < 0) throw Exception("Cannot open a pseudo-terminal: " + SystemMessage(errno));
  char name[128];
  termios line{};
  if (grantpt(fMaster) != 0 || unlockpt(fMaster) != 0 ||
      ptsname_r(fMaster, name, sizeof name) != 0 || tcgetattr(fMaster, &line) != 0) {
    const int error = errno;
    close(fMaster);
    throw Exception("Cannot open a pseudo-terminal: " + SystemMessage(error));
  }
  // The settings belong to the line, so they hold for whoever opens the other side.
  cfmakeraw(&line);
  if (tcsetattr(fMaster, TCSANOW, &line) != 0) {
    const int error = errno;
    close(fMaster);
    throw Exception("Cannot set up the pseudo-terminal: " + SystemMessage(error));
  }
  fPath = name;
}

PseudoTerminal::~PseudoTerminal() {
  close(fMaster);
}

bool PseudoTerminal::Receive(std::string& aBytes, int aTimeoutMs) {
  for (int waitedMs = 0; !TerminationRequested() && waitedMs < aTimeoutMs;
       waitedMs += kPollStepMs) {
    const int stepMs = std::min(kPollStepMs, aTimeoutMs - waitedMs);
    pollfd entry{fMaster, POLLIN, 0};
    const int ready = poll(&entry, 1, stepMs);
    if (ready < 0 && errno != EINTR) throw Exception("poll failed: " + SystemMessage(errno));
    if (ready <= 0) continue;
    if ((entry.revents & POLLIN) != 0) {
      char buffer[16384];
      const ssize_t n = read(fMaster, buffer, sizeof buffer);
      if (n > 0) {
        aBytes.append(buffer, static_cast<std::size_t>(n));
        return true;
      }
      // EIO: the other side has just been closed, with nothing left to read.
      if (n < 0 && errno != EINTR && errno != EIO && errno != EAGAIN) {
        throw Exception("read failed: " + SystemMessage(errno));
      }
    }
    // While the other side is closed, poll answers at once with a hang-up: wait out the step.
    poll(nullptr, 0, stepMs);
  }
  return false;
}

}  // namespace zqrp::printer
