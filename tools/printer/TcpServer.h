#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zqrp::printer {

// One accepted TCP connection, closed when the object goes.
class TcpConnection {
 public:
  explicit TcpConnection(std::intptr_t aSocket) : fSocket(aSocket) {}
  ~TcpConnection();
  TcpConnection(TcpConnection&& aOther) noexcept;
  TcpConnection& operator=(TcpConnection&& aOther) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Appends what arrives to aBytes once something has, waiting up to aIdleTimeoutMs. Answers
  // false, with nothing appended, when the peer closed, the time passed, a termination signal
  // came, or aGiveUp (asked between short waits) answered true.
  bool Receive(std::string& aBytes, int aIdleTimeoutMs, const std::function<bool()>& aGiveUp = {});

  // Sends all of aBytes; false when the peer has gone.
  bool Send(std::string_view aBytes);

 private:
  std::intptr_t fSocket = -1;  // a platform::SocketHandle
};

// A TCP listener that hands out connections one after the other. Every wait is made
// in short steps, so that a termination signal (see CatchTerminationSignals) ends it
// promptly. Failures raise zqrp::Exception.
class TcpServer {
 public:
  // Listens on aHost (a numeric IPv4 or IPv6 address) and aPort; port 0 takes a free one.
  TcpServer(const std::string& aHost, std::uint16_t aPort);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // The port actually bound.
  std::uint16_t Port() const { return fPort; }

  // Waits for the next connection; nothing when a termination signal came first.
  std::optional<TcpConnection> Accept();

  // Whether a client is waiting to be accepted.
  bool Pending() const;

 private:
  std::intptr_t fSocket = -1;  // a platform::SocketHandle
  std::uint16_t fPort = 0;
};

// From now on SIGTERM and SIGINT only set a flag that TerminationRequested answers.
void CatchTerminationSignals();
bool TerminationRequested();

}  // namespace zqrp::printer
