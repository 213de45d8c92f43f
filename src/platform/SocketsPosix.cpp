/*
 * Implements the socket calls of Sockets.h over BSD sockets, with file descriptors widened to
 * SocketHandle and errno values as error codes. A client opens a socket with OpenStreamSocket,
 * starts StartConnect, waits with WaitForSocket for writing and reads the outcome with
 * PendingSocketError, then moves data with SendSome and ReceiveSome.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Sockets.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

void StartSockets() {}

SocketHandle OpenStreamSocket(int aFamily, int aProtocol, int& aError) {
  // Non-blocking mode and close-on-exec are set in the same call that creates the socket.
  const int fd = socket(aFamily, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, aProtocol);
  if (fd < 0) aError = errno;
  return fd < 0 ? kNoSocket : fd;
}

void CloseSocketHandle(SocketHandle aSocket) {
  if (aSocket != kNoSocket) close(static_cast<int>(aSocket));
}

int StartConnect(SocketHandle aSocket, const sockaddr* aAddress, std::size_t aLength) {
  if (connect(static_cast<int>(aSocket), aAddress, static_cast<socklen_t>(aLength)) == 0) {
    return 0;
  }
  // An interrupted connect keeps going in the background, so it is reported as in progress and
  // waited for like any other.
  return errno == EINTR ? EINPROGRESS : errno;  // an interrupted connect goes on
}

int PendingSocketError(SocketHandle aSocket) {
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR yields and clears the socket's pending error; 0 means the connection was made.
  if (getsockopt(static_cast<int>(aSocket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return errno;
  }
  return error;
}

int WaitForSocket(SocketHandle aSocket, bool aForWrite, int aTimeoutMs, int& aError) {
  pollfd p{static_cast<int>(aSocket), static_cast<short>(aForWrite ? POLLOUT : POLLIN), 0};
  for (;;) {
    const int ready = poll(&p, 1, aTimeoutMs);
    if (ready >= 0) return ready > 0 ? 1 : 0;
    // A signal during the wait restarts it with the full time-out, so the total wait can exceed
    // aTimeoutMs.
    if (errno == EINTR) continue;
    aError = errno;
    return -1;
  }
}

long SendSome(SocketHandle aSocket, const unsigned char* aBytes, std::size_t aSize, int& aError) {
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE.
  const ssize_t sent = send(static_cast<int>(aSocket), aBytes, aSize, MSG_NOSIGNAL);
  if (sent < 0) aError = errno;
  return static_cast<long>(sent);
}

long ReceiveSome(SocketHandle aSocket, unsigned char* aBuffer, std::size_t aSize, int& aError) {
  const ssize_t received = recv(static_cast<int>(aSocket), aBuffer, aSize, 0);
  if (received < 0) aError = errno;
  return static_cast<long>(received);
}

void SetNoDelay(SocketHandle aSocket) {
  const int on = 1;
  setsockopt(static_cast<int>(aSocket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

SocketHandle OpenListeningSocket(const addrinfo& aAddress, int& aError) {
  const int fd =
      socket(aAddress.ai_family, aAddress.ai_socktype | SOCK_CLOEXEC, aAddress.ai_protocol);
  if (fd < 0) {
    aError = errno;
    return kNoSocket;
  }
  const int yes = 1;
  // SO_REUSEADDR lets a restarted listener bind a port whose old connections are still in
  // TIME_WAIT; a failure to set it is ignored.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (bind(fd, aAddress.ai_addr, aAddress.ai_addrlen) != 0 || listen(fd, 8) != 0) {
    aError = errno;
    close(fd);
    return kNoSocket;
  }
  return fd;
}

SocketHandle AcceptSocket(SocketHandle aListener, int& aError) {
  // accept4 gives the new socket close-on-exec only, so unlike OpenStreamSocket's sockets it
  // blocks.
  const int fd = accept4(static_cast<int>(aListener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) aError = errno;
  return fd < 0 ? kNoSocket : fd;
}

std::uint16_t SocketLocalPort(SocketHandle aSocket) {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(static_cast<int>(aSocket), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return 0;
  }
  return ntohs(bound.ss_family == AF_INET6
                   ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                   : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

bool SocketWouldBlock(int aError) {
  return aError == EAGAIN || aError == EWOULDBLOCK;
}
bool SocketInProgress(int aError) {
  return aError == EINPROGRESS;
}
bool SocketInterrupted(int aError) {
  return aError == EINTR;
}
bool SocketPeerGone(int aError) {
  return aError == EPIPE || aError == ECONNRESET;
}
int SocketConnectionRefused() {
  return ECONNREFUSED;
}

std::string SocketErrorText(int aError) {
  return SystemErrorText(aError);
}

std::string ResolveErrorText(int aCode) {
  // EAI_SYSTEM puts the cause in errno, so errno's text replaces getaddrinfo's generic one.
  return aCode == EAI_SYSTEM ? SystemErrorText(errno) : gai_strerror(aCode);
}

}  // namespace zqrp::platform
