#pragma once

#include <cstdint>
#include <string>

namespace zqrp::platform {

// A TCP listener that takes connections one after the other, each read to its end as one
// print job. Every wait goes through poll() in short steps, so that a termination signal (see
// CatchTerminationSignals) ends it promptly. Failures raise zqrp::Exception.
class TcpServer {
 public:
  // Listens on aHost (a numeric IPv4 or IPv6 address) and aPort; port 0 takes a free one.
  TcpServer(const std::string& aHost, std::uint16_t aPort);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // The port actually bound.
  std::uint16_t Port() const { return fPort; }

  // Waits for the next connection and reads it until the peer closes it or sends nothing for
  // aIdleTimeoutMs. Answers false, with nothing read, when a termination signal came first; a
  // signal during a connection ends the job with what has arrived.
  bool ReceiveJob(std::string& aBytes, int aIdleTimeoutMs);

 private:
  int fSocket = -1;
  std::uint16_t fPort = 0;
};

// From now on SIGTERM and SIGINT only set a flag that TerminationRequested answers.
void CatchTerminationSignals();
bool TerminationRequested();

}  // namespace zqrp::platform
