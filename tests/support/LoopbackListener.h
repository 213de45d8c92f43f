#pragma once

// A listening TCP socket on a free loopback port, for the test peers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zqrp::test {

// Returns the listening socket and stores its port in aPort.
inline int OpenLoopbackListener(int& aPort) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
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
