#include "printer/TcpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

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
  const std::string endpoint = aHost + ":" + std::to_string(aPort);
  // A numeric address or a host name (such as localhost): the first of its addresses that can
  // be listened on.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  const std::string service = std::to_string(aPort);
  if (const int error = getaddrinfo(aHost.c_str(), service.c_str(), &hints, &addresses);
      error != 0) {
    throw Exception("Cannot listen on " + endpoint + ": " + gai_strerror(error));
  }
  // IPv4 first: "localhost" then takes the address clients of 127.0.0.1 reach.
  std::vector<const addrinfo*> candidates;
  for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
    candidates.push_back(address);
  }
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const addrinfo* aAddress) { return aAddress->ai_family == AF_INET; });
  int lastError = EADDRNOTAVAIL;
  for (const addrinfo* address : candidates) {
    const int candidate =
        socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (candidate < 0) {
      lastError = errno;
      continue;
    }
    const int yes = 1;
    setsockopt(candidate, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (bind(candidate, address->ai_addr, address->ai_addrlen) != 0 || listen(candidate, 8) != 0 ||
        getsockname(candidate, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      lastError = errno;
      close(candidate);
      continue;
    }
    fSocket = candidate;
    fPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    break;
  }
  freeaddrinfo(addresses);
  if (fSocket < 0)
    throw Exception("Cannot listen on " + endpoint + ": " + SystemMessage(lastError));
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
