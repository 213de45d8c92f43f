/*
 * Keeps one non-blocking TCP connection. Connect resolves the host and tries its addresses in
 * turn, all against one deadline. Write pushes bytes out and waits on the socket whenever it is
 * full. Reads go through an input buffer that Fill tops up without waiting: fInput with fInputPos
 * holds received bytes not yet handed out. fPeerClosed records end of stream or a failed read and
 * stops further Fill calls until Disconnect clears it.
 */
#include "platform/TcpClient.h"

#include <algorithm>
#include <memory>

#include "base/Exception.h"
#include "platform/Sockets.h"

namespace zqrp::platform {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kChunkSize = 16384;
// ClearInput stops draining after this much, so a peer that never stops sending cannot hold it.
constexpr std::size_t kMaxDrain = 1 << 20;

TcpClient::Clock::time_point DeadlineIn(std::int32_t aMilliseconds) {
  // Negative time-outs count as zero, so e.g. -5 gives a deadline of now and the waits return at
  // once.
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
  // The service is the decimal port, so AI_NUMERICSERV spares a lookup of service names.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(fPort);
  StartSockets();
  const int resolved = getaddrinfo(fHost.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) throw Exception("Cannot resolve " + fHost + ": " + ResolveErrorText(resolved));
  const std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);

  // This is reported when no address yields a more specific error.
  int lastError = SocketConnectionRefused();
  for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
    int error = 0;
    fSocket = OpenStreamSocket(a->ai_family, a->ai_protocol, error);
    if (fSocket == kNoSocket) {
      lastError = error;
      continue;
    }
    // From here the socket is closed by CloseSocket whatever happens next.
    error = StartConnect(fSocket, a->ai_addr, a->ai_addrlen);
    // A connect still under way is waited for against the shared deadline, and its outcome is then
    // read with PendingSocketError. A negative wait result skips that step, so the address fails
    // with whatever error holds after the wait.
    if (SocketInProgress(error)) {
      const int ready = WaitForSocket(fSocket, true, MillisecondsUntil(deadline), error);
      if (ready == 0) {
        CloseSocket();
        return false;  // the time-out covers every address
      }
      if (ready > 0) error = PendingSocketError(fSocket);
    }
    if (error == 0) {
      SetNoDelay(fSocket);  // small frames go out at once
      return true;
    }
    lastError = error;
    CloseSocket();
  }
  throw Exception("Cannot connect to " + Endpoint() + ": " + SocketErrorText(lastError));
}

void TcpClient::Disconnect() {
  CloseSocket();
  fPeerClosed = false;
  fInput.clear();
  fInputPos = 0;
}

bool TcpClient::Connected() {
  if (fSocket == kNoSocket) return false;
  // Buffered bytes still count as a live connection even after the peer has closed.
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
  const auto* next = reinterpret_cast<const unsigned char*>(aBytes.data());
  std::size_t left = aBytes.size();
  while (left > 0) {
    int error = 0;
    const long sent = SendSome(fSocket, next, left, error);
    if (sent >= 0) {
      next += sent;
      left -= static_cast<std::size_t>(sent);
      continue;
    }
    if (SocketInterrupted(error)) continue;
    if (SocketWouldBlock(error)) {
      // The write time-out covers each stall separately, so a peer that keeps taking a few bytes
      // at a time can make Write last longer than fWriteTimeoutMs in total.
      const int ready =
          WaitForSocket(fSocket, true, std::max<std::int32_t>(fWriteTimeoutMs, 0), error);
      if (ready == 0) {
        throw Exception("Write to " + Endpoint() + " timed out after " +
                        std::to_string(fWriteTimeoutMs) + " ms");
      }
      if (ready < 0) {
        throw Exception("Write to " + Endpoint() + " failed: " + SocketErrorText(error));
      }
      continue;
    }
    // A peer that has gone marks the connection closed before the raise, as Fill does for reads.
    if (SocketPeerGone(error)) fPeerClosed = true;
    throw Exception("Write to " + Endpoint() + " failed: " + SocketErrorText(error));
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
    // Fill answers false both when nothing has arrived yet and at end of stream, and fPeerClosed
    // tells the two apart. After a wait that times out, the loop tries Fill once more, and then
    // the deadline check returns kTimeout.
    while (!Fill()) {
      if (fPeerClosed) return {ReadStatus::kClosed, 0};
      const int wait = MillisecondsUntil(aDeadline);
      if (wait == 0) return {ReadStatus::kTimeout, 0};
      int error = 0;
      if (WaitForSocket(fSocket, false, wait, error) < 0) {
        throw Exception("Read from " + Endpoint() + " failed: " + SocketErrorText(error));
      }
    }
  }
  const unsigned char byte = fInput[fInputPos++];
  // Emptying the buffer once it is fully read keeps it from growing across reads.
  if (fInputPos == fInput.size()) {
    fInput.clear();
    fInputPos = 0;
  }
  return {ReadStatus::kByte, byte};
}

void TcpClient::ClearInput() {
  fInput.clear();
  fInputPos = 0;
  if (fSocket == kNoSocket) return;
  try {
    std::size_t drained = 0;
    // Each Fill adds at most kChunkSize bytes, so the drain stops after the first pass that
    // reaches 1 MiB, or earlier when the socket has nothing more.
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
  // Unread bytes stay ahead of the new ones; only a fully read buffer is reset.
  if (fInputPos == fInput.size()) {
    fInput.clear();
    fInputPos = 0;
  }
  unsigned char chunk[kChunkSize];
  for (;;) {
    int error = 0;
    const long received = ReceiveSome(fSocket, chunk, sizeof chunk, error);
    if (received > 0) {
      fInput.insert(fInput.end(), chunk, chunk + received);
      return true;
    }
    if (received == 0) {
      fPeerClosed = true;
      return false;
    }
    if (SocketInterrupted(error)) continue;
    if (SocketWouldBlock(error)) return false;
    fPeerClosed = true;  // a failed TCP socket does not recover
    throw Exception("Read from " + Endpoint() + " failed: " + SocketErrorText(error));
  }
}

void TcpClient::CloseSocket() {
  CloseSocketHandle(fSocket);
  fSocket = kNoSocket;
}

void TcpClient::CheckOpen() const {
  if (fSocket == kNoSocket) throw Exception("Not connected to " + Endpoint());
}

}  // namespace zqrp::platform
