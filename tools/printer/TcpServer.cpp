/*
 * TCP listening and connection handling over the platform socket layer, plus the process-wide
 * termination flag. The constructor resolves the host and port, tries the addresses IPv4 first and
 * records the port it bound. Accept and Receive wait in kPollStepMs steps and check gTerminate
 * between steps, so SIGTERM or SIGINT ends them within about one step once CatchTerminationSignals
 * has installed OnTerminate. A TcpConnection owns its socket handle and closes it on destruction,
 * on move-assignment, or never when moved from.
 */
#include "printer/TcpServer.h"

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "platform/Sockets.h"

namespace zqrp::printer {

namespace {

constexpr int kPollStepMs = 100;
// The only state the signal handler touches; a volatile sig_atomic_t is the type a handler may
// portably write.
volatile std::sig_atomic_t gTerminate = 0;

void OnTerminate(int) {
  gTerminate = 1;
}

using platform::kNoSocket;
using platform::SocketErrorText;

// Waits up to aTimeoutMs for input on aSocket; answers true when there is some.
bool Readable(std::intptr_t aSocket, int aTimeoutMs) {
  int error = 0;
  const int ready = platform::WaitForSocket(aSocket, false, aTimeoutMs, error);
  // An interrupted wait counts as no input, so the caller's loop rechecks gTerminate instead of
  // failing.
  if (ready < 0 && !platform::SocketInterrupted(error)) {
    throw Exception("poll failed: " + SocketErrorText(error));
  }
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
  // The service is always the port's digits, so AI_NUMERICSERV skips any service lookup.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  const std::string service = std::to_string(aPort);
  platform::StartSockets();
  if (const int error = getaddrinfo(aHost.c_str(), service.c_str(), &hints, &addresses);
      error != 0) {
    throw Exception("Cannot listen on " + endpoint + ": " + platform::ResolveErrorText(error));
  }
  // IPv4 first: "localhost" then takes the address clients of 127.0.0.1 reach.
  std::vector<const addrinfo*> candidates;
  for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
    candidates.push_back(address);
  }
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const addrinfo* aAddress) { return aAddress->ai_family == AF_INET; });
  // Holds the error of the last failed attempt; it stays 0 when the resolver gave no candidates,
  // hence "no address".
  int lastError = 0;
  for (const addrinfo* address : candidates) {
    fSocket = platform::OpenListeningSocket(*address, lastError);
    if (fSocket == kNoSocket) continue;
    // With port 0 the system picks the port, so it is read back from the socket.
    fPort = platform::SocketLocalPort(fSocket);
    break;
  }
  freeaddrinfo(addresses);
  if (fSocket == kNoSocket) {
    throw Exception("Cannot listen on " + endpoint + ": " +
                    (lastError != 0 ? SocketErrorText(lastError) : "no address"));
  }
}

TcpServer::~TcpServer() {
  platform::CloseSocketHandle(fSocket);
}

std::optional<TcpConnection> TcpServer::Accept() {
  while (!gTerminate) {
    if (!Readable(fSocket, kPollStepMs)) continue;
    int error = 0;
    const std::intptr_t client = platform::AcceptSocket(fSocket, error);
    if (client != kNoSocket) return TcpConnection(client);
    // A client that gave up before it was accepted is no failure of the server.
    if (!platform::SocketInterrupted(error) && !platform::SocketWouldBlock(error) &&
        !platform::SocketPeerGone(error)) {
      throw Exception("accept failed: " + SocketErrorText(error));
    }
  }
  return std::nullopt;
}

bool TcpServer::Pending() const {
  return Readable(fSocket, 0);
}

TcpConnection::~TcpConnection() {
  platform::CloseSocketHandle(fSocket);
}

TcpConnection::TcpConnection(TcpConnection&& aOther) noexcept
    : fSocket(std::exchange(aOther.fSocket, kNoSocket)) {}

// The self-check keeps a self-move from closing the socket it keeps.
TcpConnection& TcpConnection::operator=(TcpConnection&& aOther) noexcept {
  if (this != &aOther) {
    platform::CloseSocketHandle(fSocket);
    fSocket = std::exchange(aOther.fSocket, kNoSocket);
  }
  return *this;
}

bool TcpConnection::Receive(std::string& aBytes, int aIdleTimeoutMs,
                            const std::function<bool()>& aGiveUp) {
  // Time is counted in steps, not measured: 30000 ms allows 300 waits, and a wait cut short still
  // counts as a full step.
  for (int idleMs = 0; !gTerminate && idleMs < aIdleTimeoutMs; idleMs += kPollStepMs) {
    if (aGiveUp && aGiveUp()) return false;
    if (!Readable(fSocket, kPollStepMs)) continue;
    unsigned char buffer[16384];
    long n = -1;
    int error = 0;
    do {
      n = platform::ReceiveSome(fSocket, buffer, sizeof buffer, error);
    } while (n < 0 && platform::SocketInterrupted(error) && !gTerminate);
    // A peer that resets the connection has gone as much as one that closes it.
    if (n < 0 && platform::SocketPeerGone(error)) return false;
    if (n < 0 && !platform::SocketInterrupted(error)) {
      throw Exception("read failed: " + SocketErrorText(error));
    }
    // 0 is an orderly close by the peer; a negative n here is an interrupted read after
    // termination.
    if (n <= 0) return false;
    aBytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    return true;
  }
  return false;
}

bool TcpConnection::Send(std::string_view aBytes) {
  while (!aBytes.empty()) {
    int error = 0;
    const long n = platform::SendSome(
        fSocket, reinterpret_cast<const unsigned char*>(aBytes.data()), aBytes.size(), error);
    // Send has no termination check; it loops until everything is sent or the socket fails.
    if (n < 0 && platform::SocketInterrupted(error)) continue;
    if (n <= 0) return false;
    aBytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void CatchTerminationSignals() {
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);
}

bool TerminationRequested() {
  return gTerminate != 0;
}

}  // namespace zqrp::printer
