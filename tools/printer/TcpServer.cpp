#include "printer/TcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/Exception.h"

namespace zqrp::printer {

namespace {

constexpr int kPollStepMs = 100;
volatile std::sig_atomic_t gTerminate = 0;

void OnTerminate(int) {
  gTerminate = 1;
}

std::string SystemMessage(int aError) {
  return std::system_category().message(aError);
}

// Waits up to aTimeoutMs for input on aFd; answers true when there is some.
bool Readable(int aFd, int aTimeoutMs) {
  pollfd entry{aFd, POLLIN, 0};
  const int ready = poll(&entry, 1, aTimeoutMs);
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

std::optional<TcpConnection> TcpServer::Accept() {
  while (!gTerminate) {
    if (!Readable(fSocket, kPollStepMs)) continue;
    const int client = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) return TcpConnection(client);
    if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
      throw Exception("accept failed: " + SystemMessage(errno));
    }
  }
  return std::nullopt;
}

bool TcpServer::Pending() const {
  return Readable(fSocket, 0);
}

TcpConnection::~TcpConnection() {
  if (fSocket >= 0) close(fSocket);
}

TcpConnection::TcpConnection(TcpConnection&& aOther) noexcept
    : fSocket(std::exchange(aOther.fSocket, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& aOther) noexcept {
  if (this != &aOther) {
    if (fSocket >= 0) close(fSocket);
    fSocket = std::exchange(aOther.fSocket, -1);
  }
  return *this;
}

bool TcpConnection::Receive(std::string& aBytes, int aIdleTimeoutMs,
                            const std::function<bool()>& aGiveUp) {
  for (int idleMs = 0; !gTerminate && idleMs < aIdleTimeoutMs; idleMs += kPollStepMs) {
    if (aGiveUp && aGiveUp()) return false;
    if (!Readable(fSocket, kPollStepMs)) continue;
    char buffer[16384];
    ssize_t n = -1;
    do {
      n = read(fSocket, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR && !gTerminate);
    // A peer that resets the connection has gone as much as one that closes it.
    if (n < 0 && errno == ECONNRESET) return false;
    if (n < 0 && errno != EINTR) throw Exception("read failed: " + SystemMessage(errno));
    if (n <= 0) return false;
    aBytes.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return false;
}

bool TcpConnection::Send(std::string_view aBytes) {
  while (!aBytes.empty()) {
    const ssize_t n = send(fSocket, aBytes.data(), aBytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    aBytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() {
  return gTerminate != 0;
}

}  // namespace zqrp::printer
