#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zqrp::platform {

// A TCP connection to a printer. The socket is non-blocking; every wait has a time-out, so no call
// blocks without bound (name resolution aside). Failures other than a connect time-out, a read
// time-out or the peer closing raise zqrp::Exception with the system's message. One user at a time:
// the class does no locking.
class TcpClient {
 public:
  using Clock = std::chrono::steady_clock;

  enum class ReadStatus {
    kByte,     // a byte was read
    kTimeout,  // nothing arrived in time
    kClosed,   // the peer closed the connection and everything it sent has been read
  };
  struct ReadResult {
    ReadStatus status = ReadStatus::kTimeout;
    unsigned char byte = 0;
  };

  TcpClient() = default;
  TcpClient(std::string aHost, std::uint16_t aPort, std::int32_t aConnectTimeoutMs);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  const std::string& Host() const { return fHost; }
  void SetHost(std::string aHost) { fHost = std::move(aHost); }
  std::uint16_t Port() const { return fPort; }
  void SetPort(std::uint16_t aPort) { fPort = aPort; }
  std::int32_t ConnectTimeout() const { return fConnectTimeoutMs; }
  void SetConnectTimeout(std::int32_t aMilliseconds) { fConnectTimeoutMs = aMilliseconds; }
  // How long Write waits for the peer to take more data before it gives up.
  std::int32_t WriteTimeout() const { return fWriteTimeoutMs; }
  void SetWriteTimeout(std::int32_t aMilliseconds) { fWriteTimeoutMs = aMilliseconds; }

  // Closes a previous connection, resolves the host (IPv4 or IPv6) and connects to the first of
  // its addresses that answers, all within the connect time-out. Answers false when the time-out
  // ran out; raises when the host is unknown or every address refused.
  bool Connect();
  // Closes the socket and drops buffered input; does nothing when not connected.
  void Disconnect();
  // True while the socket is open and the peer has not closed it, or input is still buffered.
  // Looks at the socket without waiting, reading what is there into the buffer.
  bool Connected();

  // Sends every byte; raises on failure or when the peer takes nothing for the write time-out.
  void Write(std::string_view aBytes);
  void Write(const std::vector<unsigned char>& aBytes);

  // The next byte, waiting at most aTimeoutMs (0: only what has already arrived).
  ReadResult ReadByte(std::int32_t aTimeoutMs);
  // The next byte, waiting until aDeadline: callers reading several bytes measure the time-out
  // once from the start.
  ReadResult ReadByteUntil(Clock::time_point aDeadline);

  bool InputBufferNotEmpty() const { return fInputPos < fInput.size(); }
  std::size_t InputBufferSize() const { return fInput.size() - fInputPos; }
  // Drops buffered input and whatever the system has received but not yet handed over.
  void ClearInput();

 private:
  // Reads what the socket has into the buffer without waiting. Answers false when nothing was
  // there; sets fPeerClosed on end of stream.
  bool Fill();
  void CloseSocket();
  std::string Endpoint() const;  // host:port for messages
  void CheckOpen() const;

  std::string fHost;
  std::uint16_t fPort = 0;
  std::int32_t fConnectTimeoutMs = 1000;
  std::int32_t fWriteTimeoutMs = 10000;
  std::intptr_t fSocket = -1;  // a SocketHandle
  bool fPeerClosed = false;
  std::vector<unsigned char> fInput;
  std::size_t fInputPos = 0;
};

}  // namespace zqrp::platform
