/*
 * Implements the socket calls of Sockets.h over Winsock 2. A SOCKET is carried in SocketHandle,
 * error codes come from WSAGetLastError, and StartSockets runs WSAStartup before any socket is
 * made. Non-blocking mode is set after creation with ioctlsocket, and waits use select. The
 * predicates map Winsock's codes onto the classes the caller tests, and ResolveErrorText gives
 * name lookup failures the Linux texts.
 */
#include <algorithm>
#include <mutex>

#include "platform/Sockets.h"
#include "platform/SystemError.h"

namespace zqrp::platform {

void StartSockets() {
  // Once per process; the matching WSACleanup is left to the process's end, since other code
  // of the host may be using sockets as well.
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data{};
    // WSAStartup's result is not checked; if it fails, later socket calls fail with their own
    // Winsock errors.
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

SocketHandle OpenStreamSocket(int aFamily, int aProtocol, int& aError) {
  StartSockets();
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket, as SOCK_CLOEXEC
  // does on Linux.
  const SOCKET s =
      WSASocketW(aFamily, SOCK_STREAM, aProtocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    aError = WSAGetLastError();
    return kNoSocket;
  }
  u_long nonBlocking = 1;
  // A socket that cannot be made non-blocking is closed, since its callers expect connect, send
  // and receive to return at once.
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    aError = WSAGetLastError();
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketHandle>(s);
}

void CloseSocketHandle(SocketHandle aSocket) {
  if (aSocket != kNoSocket) closesocket(static_cast<SOCKET>(aSocket));
}

int StartConnect(SocketHandle aSocket, const sockaddr* aAddress, std::size_t aLength) {
  if (connect(static_cast<SOCKET>(aSocket), aAddress, static_cast<int>(aLength)) == 0) return 0;
  // A pending non-blocking connect reports WSAEWOULDBLOCK here, which SocketInProgress accepts.
  // Unlike on Linux, an interrupted call's code is passed on unchanged.
  return WSAGetLastError();
}

int PendingSocketError(SocketHandle aSocket) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(static_cast<SOCKET>(aSocket), SOL_SOCKET, SO_ERROR,
                 reinterpret_cast<char*>(&error), &length) != 0) {
    return WSAGetLastError();
  }
  return error;
}

int WaitForSocket(SocketHandle aSocket, bool aForWrite, int aTimeoutMs, int& aError) {
  // select rather than WSAPoll: older Windows versions never report a failed connection to
  // WSAPoll. A failed connection shows in the exception set.
  const auto s = static_cast<SOCKET>(aSocket);
  fd_set wanted;
  fd_set failed;
  FD_ZERO(&wanted);
  FD_ZERO(&failed);
  FD_SET(s, &wanted);
  FD_SET(s, &failed);
  // Splits the time-out into seconds and microseconds: 2500 ms gives 2 s and 500000 microseconds.
  timeval limit{aTimeoutMs / 1000, (aTimeoutMs % 1000) * 1000};
  // Winsock ignores the first argument. Watching the exception set makes a refused connection end
  // the wait; the result is 1 either way, and PendingSocketError then tells which.
  const int ready =
      select(0, aForWrite ? nullptr : &wanted, aForWrite ? &wanted : nullptr, &failed, &limit);
  if (ready == SOCKET_ERROR) {
    aError = WSAGetLastError();
    return -1;
  }
  return ready > 0 ? 1 : 0;
}

long SendSome(SocketHandle aSocket, const unsigned char* aBytes, std::size_t aSize, int& aError) {
  // Sizes are capped at 2^30 so the count fits Winsock's int; a larger buffer is sent in part,
  // like any short send.
  const int chunk = static_cast<int>(std::min<std::size_t>(aSize, 1 << 30));
  const int sent =
      send(static_cast<SOCKET>(aSocket), reinterpret_cast<const char*>(aBytes), chunk, 0);
  if (sent == SOCKET_ERROR) {
    aError = WSAGetLastError();
    return -1;
  }
  return sent;
}

long ReceiveSome(SocketHandle aSocket, unsigned char* aBuffer, std::size_t aSize, int& aError) {
  const int chunk = static_cast<int>(std::min<std::size_t>(aSize, 1 << 30));
  const int received =
      recv(static_cast<SOCKET>(aSocket), reinterpret_cast<char*>(aBuffer), chunk, 0);
  if (received == SOCKET_ERROR) {
    aError = WSAGetLastError();
    return -1;
  }
  return received;
}

void SetNoDelay(SocketHandle aSocket) {
  const BOOL on = TRUE;
  setsockopt(static_cast<SOCKET>(aSocket), IPPROTO_TCP, TCP_NODELAY,
             reinterpret_cast<const char*>(&on), sizeof on);
}

SocketHandle OpenListeningSocket(const addrinfo& aAddress, int& aError) {
  StartSockets();
  // Windows lets a port be listened on again at once without SO_REUSEADDR (which would let
  // another program take it over).
  const SOCKET s = WSASocketW(aAddress.ai_family, aAddress.ai_socktype, aAddress.ai_protocol,
                              nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    aError = WSAGetLastError();
    return kNoSocket;
  }
  if (bind(s, aAddress.ai_addr, static_cast<int>(aAddress.ai_addrlen)) != 0 || listen(s, 8) != 0) {
    aError = WSAGetLastError();
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketHandle>(s);
}

SocketHandle AcceptSocket(SocketHandle aListener, int& aError) {
  // The accepted socket takes its properties from the listener, which was never made non-blocking,
  // so it blocks.
  const SOCKET s = accept(static_cast<SOCKET>(aListener), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    aError = WSAGetLastError();
    return kNoSocket;
  }
  return static_cast<SocketHandle>(s);
}

std::uint16_t SocketLocalPort(SocketHandle aSocket) {
  sockaddr_storage bound{};
  int length = sizeof bound;
  if (getsockname(static_cast<SOCKET>(aSocket), reinterpret_cast<sockaddr*>(&bound), &length) !=
      0) {
    return 0;
  }
  return ntohs(bound.ss_family == AF_INET6
                   ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                   : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

bool SocketWouldBlock(int aError) {
  return aError == WSAEWOULDBLOCK;
}
bool SocketInProgress(int aError) {
  // WSAEWOULDBLOCK is counted both as in progress and as would-block, because Winsock reports a
  // pending connect with it.
  return aError == WSAEWOULDBLOCK || aError == WSAEINPROGRESS;
}
bool SocketInterrupted(int aError) {
  return aError == WSAEINTR;
}
bool SocketPeerGone(int aError) {
  // Besides a reset, an aborted connection and a send after shutdown count as the peer being gone.
  return aError == WSAECONNRESET || aError == WSAECONNABORTED || aError == WSAESHUTDOWN;
}
int SocketConnectionRefused() {
  return WSAECONNREFUSED;
}

std::string SocketErrorText(int aError) {
  return SystemErrorText(aError);
}

std::string ResolveErrorText(int aCode) {
  // Winsock's getaddrinfo codes get the texts Linux gives for the matching EAI codes; any other
  // code falls back to the system text.
  switch (aCode) {
    case WSAHOST_NOT_FOUND:
      return "Name or service not known";
    case WSATRY_AGAIN:
      return "Temporary failure in name resolution";
    case WSANO_RECOVERY:
      return "Non-recoverable failure in name resolution";
    case WSANO_DATA:
      return "No address associated with hostname";
    case WSAEAFNOSUPPORT:
      return "ai_family not supported";
    case WSATYPE_NOT_FOUND:
      return "Servname not supported for ai_socktype";
    case WSA_NOT_ENOUGH_MEMORY:
      return "Memory allocation failure";
    default:
      return SystemErrorText(aCode);
  }
}

}  // namespace zqrp::platform
