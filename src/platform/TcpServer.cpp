/*
 * Listens on one numeric address and hands over the bytes of each accepted connection as one job,
 * one connection at a time. Every wait is a poll of at most kPollStepMs, after which gTerminate is
 * checked. As a result, a SIGTERM or SIGINT caught through CatchTerminationSignals ends a wait
 * within about one step. Each client descriptor is closed by Descriptor when ReceiveJob returns or
 * raises.
 */
#include "platform/TcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "base/Exception.h"

namespace zqrp::platform {

namespace {

constexpr int kPollStepMs = 100;
// The signal handler is the only writer of this flag; sig_atomic_t is the type a handler may
// write.
volatile std::sig_atomic_t gTerminate = 0;

void OnTerminate(int) {
  gTerminate = 1;
}

std::string SystemMessage(int aError) {
  return std::system_category().message(aError);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int aFd) : fFd(aFd) {}
  ~Descriptor() {
    if (fFd >= 0) close(fFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fFd; }

 private:
  int fFd;
};

// Waits up to one poll step for input on aFd; answers true when there is some.
bool Readable(int aFd) {
  pollfd entry{aFd, POLLIN, 0};
  const int ready = poll(&entry, 1, kPollStepMs);
  // An interrupted poll, as when a caught signal arrives, counts as no input, so the caller checks
  // gTerminate again.
  if (ready < 0 && errno != EINTR) throw Exception("poll failed: " + SystemMessage(errno));
  return ready > 0;
}

}  // namespace

TcpServer::TcpServer(const std::string& aHost, std::uint16_t aPort) {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  // IPv4 is tried first; only a text that is not an IPv4 address is parsed as IPv6.
  if (inet_pton(AF_INET, aHost.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(aPort);
    length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, aHost.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(aPort);
    length = sizeof(sockaddr_in6);
  } else {
    throw Exception("Cannot listen on " + aHost + ": not a numeric address");
  }
  const std::string endpoint = aHost + ":" + std::to_string(aPort);
  fSocket = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fSocket < 0) throw Exception("Cannot listen on " + endpoint + ": " + SystemMessage(errno));
  const int yes = 1;
  // SO_REUSEADDR lets a restarted server bind the port again while old connections linger in
  // TIME_WAIT.
  setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (bind(fSocket, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fSocket, 8) != 0 ||
      getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    close(fSocket);
    fSocket = -1;
    throw Exception("Cannot listen on " + endpoint + ": " + SystemMessage(error));
  }
  fPort = ntohs(family == AF_INET ? v4->sin_port : v6->sin6_port);
}

TcpServer::~TcpServer() {
  if (fSocket >= 0) close(fSocket);
}

bool TcpServer::ReceiveJob(std::string& aBytes, int aIdleTimeoutMs) {
  aBytes.clear();
  int client = -1;
  while (client < 0) {
    if (gTerminate) return false;
    if (!Readable(fSocket)) continue;
    client = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
    // These errors only mean this attempt got no connection, e.g. a client that left between poll
    // and accept, so the loop waits again.
    if (client < 0 && errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
      throw Exception("accept failed: " + SystemMessage(errno));
    }
  }
  const Descriptor connection(client);
  int idleMs = 0;
  char buffer[16384];
  // idleMs sums empty poll steps and resets on data. With aIdleTimeoutMs 250, three empty steps
  // (about 300 ms) end the job. Zero or less reads nothing and answers true with an empty job.
  while (!gTerminate && idleMs < aIdleTimeoutMs) {
    if (!Readable(client)) {
      idleMs += kPollStepMs;
      continue;
    }
    const ssize_t n = read(client, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Exception("read failed: " + SystemMessage(errno));
    if (n == 0) break;
    aBytes.append(buffer, static_cast<std::size_t>(n));
    idleMs = 0;
  }
  return true;
}

void CatchTerminationSignals() {
  // Without SA_RESTART the signal interrupts poll, so the wait loops see the flag at once.
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() {
  return gTerminate != 0;
}

}  // namespace zqrp::platform
