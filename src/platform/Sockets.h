#pragma once

// The system's stream sockets behind one small set of calls, for the TCP client: the system
// headers (BSD sockets or Winsock 2), a handle type and the few calls whose form differs. Error
// codes are the system's own (errno or WSAGetLastError); the predicates below classify them and
// SocketErrorText gives the same text for the same failure on both systems.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zqrp::platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// Readies the system's sockets for the process (once; Winsock needs it).
void StartSockets();
// A non-blocking stream socket that child processes do not inherit; kNoSocket and aError set
// when the system refuses one.
SocketHandle OpenStreamSocket(int aFamily, int aProtocol, int& aError);
void CloseSocketHandle(SocketHandle aSocket);
// Starts a connection: 0 when it is made, else the error code (SocketInProgress while it runs).
int StartConnect(SocketHandle aSocket, const sockaddr* aAddress, std::size_t aLength);
// The outcome of a connection that was in progress: 0 or the error code.
int PendingSocketError(SocketHandle aSocket);
// Waits until the socket can be read (or written), at most aTimeoutMs: 1 ready, 0 time-out,
// -1 failure with aError set.
int WaitForSocket(SocketHandle aSocket, bool aForWrite, int aTimeoutMs, int& aError);
// The wait for WaitForSocket that ends at aDeadline: milliseconds rounded up, 0 once it passed.
inline int MillisecondsUntil(std::chrono::steady_clock::time_point aDeadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(aDeadline - std::chrono::steady_clock::now())
          .count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}
// One send or receive without waiting: the byte count, or -1 with aError set (receive: 0 at the
// end of the stream). Sending never raises a signal.
long SendSome(SocketHandle aSocket, const unsigned char* aBytes, std::size_t aSize, int& aError);
long ReceiveSome(SocketHandle aSocket, unsigned char* aBuffer, std::size_t aSize, int& aError);
void SetNoDelay(SocketHandle aSocket);

// A socket listening on aAddress (bound, with a backlog of 8; the address may be taken again at
// once after a previous listener closed), kNoSocket and aError set when it cannot be.
SocketHandle OpenListeningSocket(const addrinfo& aAddress, int& aError);
// The next connection of a listener (blocking: wait until it is readable first); kNoSocket and
// aError set when there is none.
SocketHandle AcceptSocket(SocketHandle aListener, int& aError);
// The port a socket is bound to; 0 when unknown.
std::uint16_t SocketLocalPort(SocketHandle aSocket);

// The kind of an error code.
bool SocketWouldBlock(int aError);
bool SocketInProgress(int aError);
bool SocketInterrupted(int aError);
bool SocketPeerGone(int aError);  // reset by the peer, or a write after its close
int SocketConnectionRefused();

// "Connection refused", "Connection timed out", "Connection reset by peer" ... as the Linux
// system words them, on both systems.
std::string SocketErrorText(int aError);
// The text of a failed name resolution (getaddrinfo's code), the same on both systems.
std::string ResolveErrorText(int aCode);

}  // namespace zqrp::platform
