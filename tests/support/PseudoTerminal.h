#pragma once

// A pseudo-terminal pair standing in for a serial line in tests: the port under test opens the
// slave by its path; the test is the printer at the master. The test keeps its own slave
// descriptor open, so the pair lives until the test ends or closes the master.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

namespace zqrp::test {

class PseudoTerminal {
 public:
  // Only catches hangs: every wait under test is far shorter.
  static constexpr auto kHangBound = std::chrono::seconds(10);

  PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&fMaster, &fSlave, name, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    fPath = name;
    ::fcntl(fMaster, F_SETFL, ::fcntl(fMaster, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() {
    CloseMaster();
    if (fSlave >= 0) ::close(fSlave);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& Path() const { return fPath; }
  // The line settings the port set, seen from the test's side.
  termios Settings() const {
    termios line{};
    EXPECT_EQ(::tcgetattr(fSlave, &line), 0);
    return line;
  }

  // Whether the line is in exclusive mode (TIOCEXCL): only while a port holds it.
  bool Exclusive() const {
    int exclusive = -1;
    EXPECT_EQ(::ioctl(fSlave, TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
  }

  void Send(std::string_view aBytes) {
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    while (!aBytes.empty() && std::chrono::steady_clock::now() < deadline) {
      const ssize_t written = ::write(fMaster, aBytes.data(), aBytes.size());
      if (written > 0) {
        aBytes.remove_prefix(static_cast<std::size_t>(written));
      } else {
        pollfd item{fMaster, POLLOUT, 0};
        ::poll(&item, 1, 100);
      }
    }
    EXPECT_TRUE(aBytes.empty()) << "the port took not everything";
  }
  // Reads until aCount bytes have come (or the hang bound has passed).
  std::string Receive(std::size_t aCount) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    char buffer[4096];
    while (bytes.size() < aCount && std::chrono::steady_clock::now() < deadline) {
      const ssize_t got = ::read(fMaster, buffer, std::min(sizeof buffer, aCount - bytes.size()));
      if (got > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
      } else {
        pollfd item{fMaster, POLLIN, 0};
        ::poll(&item, 1, 100);
      }
    }
    return bytes;
  }
  // What has arrived so far, without waiting.
  std::string Pending() {
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fMaster, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  // Reads until aEnd has come (or the hang bound has passed).
  std::string ReceiveUntil(const std::string& aEnd) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    while (bytes.find(aEnd) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      bytes += Receive(1);
    }
    return bytes;
  }

  // The printer goes away: the port sees a hang-up.
  void CloseMaster() {
    if (fMaster >= 0) ::close(fMaster);
    fMaster = -1;
  }

 private:
  int fMaster = -1;
  int fSlave = -1;
  std::string fPath;
};

}  // namespace zqrp::test
