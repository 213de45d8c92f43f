#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zqrp::test::net {

// One accepted connection seen from the printer's side; its calls run in the printer's thread.
// Every wait gives up when the printer stops or after a guard time, so a test cannot hang here.
class LoopbackPeer {
 public:
  LoopbackPeer(int aSocket, const std::atomic<bool>& aStop, std::string& aRecord)
      : fSocket(aSocket), fStop(aStop), fRecord(aRecord) {}
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  // Records what arrives until the client closes.
  void RecordUntilClosed() {
    while (ReceiveSome()) {
    }
  }
  // Records until aCount bytes have arrived in all; false when the client closed first.
  bool RecordAtLeast(std::size_t aCount) {
    while (fRecord.size() < aCount) {
      if (!ReceiveSome()) return false;
    }
    return true;
  }
  // Sends every byte; false when the client is gone.
  bool Send(std::string_view aBytes) {
    while (!aBytes.empty()) {
      const ssize_t sent = ::send(fSocket, aBytes.data(), aBytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      aBytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  // Closes the connection (the client sees the end of the stream).
  void Close() {
    if (fSocket >= 0) ::close(fSocket);
    fSocket = -1;
  }
  int Socket() const { return fSocket; }

 private:
  // Appends what arrives next; false when the client closed, the printer stopped or the guard
  // time ran out.
  bool ReceiveSome() {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fSocket >= 0 && !fStop && std::chrono::steady_clock::now() < guard) {
      pollfd p{fSocket, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char chunk[65536];
      const ssize_t received = ::recv(fSocket, chunk, sizeof chunk, 0);
      if (received < 0 && errno == EINTR) continue;
      if (received <= 0) return false;
      fRecord.append(chunk, static_cast<std::size_t>(received));
      return true;
    }
    return false;
  }

  int fSocket;
  const std::atomic<bool>& fStop;
  std::string& fRecord;
};

// A printer on a loopback address: listens on a port the system picks and, in its own thread,
// accepts one connection and runs a script on it. Without a script it listens and never accepts
// (the system still completes the handshake of the first client).
class LoopbackPrinter {
 public:
  using Script = std::function<void(LoopbackPeer&)>;

  // Raises std::runtime_error when it cannot listen on aAddress (e.g. no IPv6).
  explicit LoopbackPrinter(Script aScript, const std::string& aAddress = "127.0.0.1")
      : fAddress(aAddress) {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    if (aAddress.find(':') != std::string::npos) {
      family = AF_INET6;
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
      in6->sin6_family = AF_INET6;
      if (::inet_pton(AF_INET6, aAddress.c_str(), &in6->sin6_addr) != 1) Fail("bad address");
      length = sizeof(sockaddr_in6);
    } else {
      auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
      in4->sin_family = AF_INET;
      if (::inet_pton(AF_INET, aAddress.c_str(), &in4->sin_addr) != 1) Fail("bad address");
      length = sizeof(sockaddr_in);
    }
    fListener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fListener < 0) Fail("socket");
    const int on = 1;
    ::setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0) Fail("bind");
    // Without a script the queue holds one connection, so FillBacklog needs few sockets.
    if (::listen(fListener, aScript ? 8 : 0) != 0) Fail("listen");
    if (::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Fail("getsockname");
    }
    fPort = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (aScript) fThread = std::thread([this, script = std::move(aScript)] { Run(script); });
  }

  ~LoopbackPrinter() {
    fStop = true;
    if (fThread.joinable()) fThread.join();
    for (const int s : fFillers) ::close(s);
    if (fListener >= 0) ::close(fListener);
  }
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  std::uint16_t Port() const { return fPort; }
  const std::string& Address() const { return fAddress; }

  // Waits for the script to end and answers what it recorded.
  std::string Received() {
    if (fThread.joinable()) fThread.join();
    return fRecord;
  }

  // Fills the queue of a never accepting printer with connections of its own, so a further
  // connect stays in the handshake. False when the system keeps completing connections.
  // IPv4 printers only.
  bool FillBacklog() {
    for (int attempt = 0; attempt < 8; ++attempt) {
      const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (s < 0) return false;
      fFillers.push_back(s);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(fPort);
      ::inet_pton(AF_INET, fAddress.c_str(), &address.sin_addr);
      if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
      if (errno != EINPROGRESS) return false;
      pollfd p{s, POLLOUT, 0};
      if (::poll(&p, 1, 100) == 0) return true;  // the handshake does not complete
    }
    return false;
  }

  // Records everything until the client closes.
  static Script Record() {
    return [](LoopbackPeer& aPeer) { aPeer.RecordUntilClosed(); };
  }
  // Sends aReply at once, then records until the client closes.
  static Script Answer(std::string aReply) {
    return [aReply = std::move(aReply)](LoopbackPeer& aPeer) {
      aPeer.Send(aReply);
      aPeer.RecordUntilClosed();
    };
  }
  // Sends aBytes and closes the connection.
  static Script SendAndClose(std::string aBytes) {
    return [aBytes = std::move(aBytes)](LoopbackPeer& aPeer) {
      aPeer.Send(aBytes);
      aPeer.Close();
    };
  }

 private:
  [[noreturn]] void Fail(const char* aWhat) {
    const std::string message =
        std::string("loopback printer: ") + aWhat + ": " + std::strerror(errno);
    if (fListener >= 0) ::close(fListener);
    throw std::runtime_error(message);
  }

  void Run(const Script& aScript) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fStop && std::chrono::steady_clock::now() < guard) {
      pollfd p{fListener, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int s = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) continue;
      LoopbackPeer peer(s, fStop, fRecord);
      aScript(peer);
      peer.Close();
      return;
    }
  }

  std::string fAddress;
  int fListener = -1;
  std::uint16_t fPort = 0;
  std::atomic<bool> fStop{false};
  std::string fRecord;  // written by the thread, read after it ended
  std::vector<int> fFillers;
  std::thread fThread;
};

// A loopback port nothing listens on: bound without listening, so no one else takes it while
// the test runs and connecting to it is refused.
class ClosedLoopbackPort {
 public:
  ClosedLoopbackPort() {
    fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      const std::string message = std::string("closed port: ") + std::strerror(errno);
      if (fSocket >= 0) ::close(fSocket);
      throw std::runtime_error(message);
    }
    fPort = ntohs(address.sin_port);
  }
  ~ClosedLoopbackPort() { ::close(fSocket); }
  ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
  ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

  std::uint16_t Port() const { return fPort; }

 private:
  int fSocket = -1;
  std::uint16_t fPort = 0;
};

}  // namespace zqrp::test::net
