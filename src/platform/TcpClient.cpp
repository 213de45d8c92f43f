#include "platform/TcpClient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <system_error>

#include "base/Exception.h"

namespace zqrp::platform {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kChunkSize = 16384;
// ClearInput stops draining after this much, so a peer that never stops sending cannot hold it.
constexpr std::size_t kMaxDrain = 1 << 20;

std::string SystemMessage(int aError) {
  return std::system_category().message(aError);
}

// Milliseconds left until aDeadline for poll(), rounded up; 0 once it has passed.
int RemainingMs(TcpClient::Clock::time_point aDeadline) {
  const auto left = std::chrono::ceil<milliseconds>(aDeadline - TcpClient::Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

TcpClient::Clock::time_point DeadlineIn(std::int32_t aMilliseconds) {
  return TcpClient::Clock::now() + milliseconds(std::max<std::int32_t>(aMilliseconds, 0));
}

struct AddrInfoFree {
  void operator()(addrinfo* aInfo) const { freeaddrinfo(aInfo); }
};

}  // namespace

TcpClient::TcpClient(std::string aHost, std::uint16_t aPort, std::int32_t aConnectTimeoutMs)
    : fHost(std::move(aHost)), fPort(aPort), fConnectTimeoutMs(aConnectTimeoutMs) {}

TcpClient::~TcpClient() {
  CloseSocket();
}

std::string TcpClient::Endpoint() const {
  return fHost + ":" + std::to_string(fPort);
}

bool TcpClient::Connect() {
  Disconnect();
  if (fHost.empty()) throw Exception("Cannot connect: no host given");
  const auto deadline = DeadlineIn(fConnectTimeoutMs);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(fPort);
  const int resolved = getaddrinfo(fHost.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    throw Exception("Cannot resolve " + fHost + ": " +
                    (resolved == EAI_SYSTEM ? SystemMessage(errno) : gai_strerror(resolved)));
  }
  const std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);

  int lastError = ECONNREFUSED;
  for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    fSocket = fd;  // closed by CloseSocket whatever happens next
    int error = 0;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) error = errno;
    if (error == EINPROGRESS || error == EINTR) {
      pollfd p{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = poll(&p, 1, RemainingMs(deadline));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        CloseSocket();
        return false;  // the time-out covers every address
      }
      socklen_t length = sizeof error;
      if (ready < 0) {
        error = errno;
      } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
      }
    }
    if (error == 0) {
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // small frames go out at once
      return true;
    }
    lastError = error;
    CloseSocket();
  }
  throw Exception("Cannot connect to " + Endpoint() + ": " + SystemMessage(lastError));
}

void TcpClient::Disconnect() {
  CloseSocket();
  fPeerClosed = false;
  fInput.clear();
  fInputPos = 0;
}

bool TcpClient::Connected() {
  if (fSocket < 0) return false;
  if (InputBufferNotEmpty()) return true;
  try {
    Fill();
  } catch (const Exception&) {
    // Fill has marked the connection as gone.
  }
  return !fPeerClosed || InputBufferNotEmpty();
}

void TcpClient::Write(std::string_view aBytes) {
  CheckOpen();
  const char* next = aBytes.data();
  std::size_t left = aBytes.size();
  while (left > 0) {
    const ssize_t sent = send(fSocket, next, left, MSG_NOSIGNAL);
    if (sent >= 0) {
      next += sent;
      left -= static_cast<std::size_t>(sent);
      continue;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      pollfd p{fSocket, POLLOUT, 0};
      const int ready = poll(&p, 1, std::max<std::int32_t>(fWriteTimeoutMs, 0));
      if (ready == 0) {
        throw Exception("Write to " + Endpoint() + " timed out after " +
                        std::to_string(fWriteTimeoutMs) + " ms");
      }
      if (ready < 0 && errno != EINTR) {
        throw Exception("Write to " + Endpoint() + " failed: " + SystemMessage(errno));
      }
      continue;
    }
    if (error == EPIPE || error == ECONNRESET) fPeerClosed = true;
    throw Exception("Write to " + Endpoint() + " failed: " + SystemMessage(error));
  }
}

void TcpClient::Write(const std::vector<unsigned char>& aBytes) {
  Write(std::string_view(reinterpret_cast<const char*>(aBytes.data()), aBytes.size()));
}

TcpClient::ReadResult TcpClient::ReadByte(std::int32_t aTimeoutMs) {
  return ReadByteUntil(DeadlineIn(aTimeoutMs));
}

TcpClient::ReadResult TcpClient::ReadByteUntil(Clock::time_point aDeadline) {
  if (!InputBufferNotEmpty()) {
    CheckOpen();
    while (!Fill()) {
      if (fPeerClosed) return {ReadStatus::kClosed, 0};
      const int wait = RemainingMs(aDeadline);
      if (wait == 0) return {ReadStatus::kTimeout, 0};
      pollfd p{fSocket, POLLIN, 0};
      if (poll(&p, 1, wait) < 0 && errno != EINTR) {
        throw Exception("Read from " + Endpoint() + " failed: " + SystemMessage(errno));
      }
    }
  }
  const unsigned char byte = fInput[fInputPos++];
  if (fInputPos == fInput.size()) {
    fInput.clear();
    fInputPos = 0;
  }
  return {ReadStatus::kByte, byte};
}

void TcpClient::ClearInput() {
  fInput.clear();
  fInputPos = 0;
  if (fSocket < 0) return;
  try {
    std::size_t drained = 0;
    while (drained < kMaxDrain && Fill()) {
      drained += fInput.size();
      fInput.clear();
    }
  } catch (const Exception&) {
    // The failure shows again on the next read or write.
  }
  fInput.clear();
}

bool TcpClient::Fill() {
  if (fPeerClosed) return false;
  if (fInputPos == fInput.size()) {
    fInput.clear();
    fInputPos = 0;
  }
  unsigned char chunk[kChunkSize];
  for (;;) {
    const ssize_t received = recv(fSocket, chunk, sizeof chunk, 0);
    if (received > 0) {
      fInput.insert(fInput.end(), chunk, chunk + received);
      return true;
    }
    if (received == 0) {
      fPeerClosed = true;
      return false;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) return false;
    fPeerClosed = true;  // a failed TCP socket does not recover
    throw Exception("Read from " + Endpoint() + " failed: " + SystemMessage(error));
  }
}

void TcpClient::CloseSocket() {
  if (fSocket >= 0) close(fSocket);
  fSocket = -1;
}

void TcpClient::CheckOpen() const {
  if (fSocket < 0) throw Exception("Not connected to " + Endpoint());
}

}  // namespace zqrp::platform
