#pragma once

// Loopback TCP peers for the tests, on Linux and on Windows (Winsock): a listening socket on a
// free loopback port and the few socket calls whose names differ.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zqrp::test {

#ifdef _WIN32
using TestSocket = SOCKET;
inline constexpr TestSocket kNoTestSocket = INVALID_SOCKET;
using TestPollFd = WSAPOLLFD;
inline int PollTestSockets(TestPollFd* aFds, unsigned aCount, int aTimeoutMs) {
  return WSAPoll(aFds, aCount, aTimeoutMs);
}
inline void CloseTestSocket(TestSocket aSocket) {
  closesocket(aSocket);
}
inline constexpr int kNoSignal = 0;
inline constexpr int kDontWait = 0;  // a send after a ready wait takes what it can
#else
using TestSocket = int;
inline constexpr TestSocket kNoTestSocket = -1;
using TestPollFd = pollfd;
inline int PollTestSockets(TestPollFd* aFds, unsigned aCount, int aTimeoutMs) {
  return poll(aFds, aCount, aTimeoutMs);
}
inline void CloseTestSocket(TestSocket aSocket) {
  close(aSocket);
}
inline constexpr int kNoSignal = MSG_NOSIGNAL;
inline constexpr int kDontWait = MSG_DONTWAIT;
#endif

// Returns the listening socket and stores its port in aPort.
inline TestSocket OpenLoopbackListener(int& aPort) {
#ifdef _WIN32
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
#endif
  const TestSocket listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 8);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  aPort = ntohs(address.sin_port);
  return listener;
}

}  // namespace zqrp::test
