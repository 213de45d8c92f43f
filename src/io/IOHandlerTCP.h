#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/IOHandler.h"
#include "platform/TcpClient.h"

namespace zqrp {

// The transport to a printer on the network: a plain TCP connection to fAddress and the low 16
// bits of fPort. Text goes out in the code page (or as 8-bit characters without one) and comes
// back as 8-bit characters; every read waits at most the read time-out, counted from its start.
class kIOHandler_TCP : public kIOHandler {
 public:
  kIOHandler_TCP(const kConnection& aConnection, const std::string& aDirectory,
                 const std::string& aFileName);
  ~kIOHandler_TCP() override;

  bool GetConnected() override;
  // Answers false, with an error entry in the log, when the printer cannot be reached; the
  // error state is left alone.
  bool Connect() override;
  bool Disconnect() override;
  void ClearBuffers() override;
  // Raises on a sending failure.
  bool Write(const std::string& aMessage) override;
  // The bytes as they are, logged one character per byte.
  bool WriteBytes(const std::string& aBytes);
  bool WriteBytes(const std::vector<unsigned char>& aBytes);
  // The bytes after the terminator stay for the next read.
  std::string ReadUpTo(const std::vector<unsigned char>& aChars) override;
  std::vector<unsigned char> ReadBytesUpTo(const std::vector<unsigned char>& aChars);
  // What arrived in time, fewer characters when the time-out ran out.
  std::string ReadChars(std::int32_t aCharsNum) override;
  std::vector<unsigned char> ReadBytes(std::int32_t aCount);
  // Everything up to the peer closing the connection.
  std::string ReadAll() override;
  // Empty unless the peer closed the connection in time.
  std::vector<unsigned char> ReadAllBytes();
  std::string DecodeError(std::int32_t aErrorCode) override;
  bool InputBufferContainsData() override;
  void SetParameter(const std::string& aName, const std::string& aValue) override;
  std::string ClassName() const override { return "kIOHandler_TCP"; }

  const std::string& Host() const { return fClient.Host(); }
  std::uint16_t Port() const { return fClient.Port(); }

 private:
  enum class UpToEnd { kTerminator, kTimeout };

  platform::TcpClient::Clock::time_point ReadDeadline() const;
  // Reads up to a terminator and logs the text as "Read", or "Read Timeout" when none came.
  void CollectUpToLogged(const std::vector<unsigned char>& aChars, std::string& aBytes);
  // Reads until the peer closes (true) or the read time-out runs out (false), logging the text.
  bool CollectUntilClosed(std::string& aBytes);
  // Collects bytes up to and including one of aChars; the caller handles exceptions.
  UpToEnd CollectUpTo(const std::vector<unsigned char>& aChars, std::string& aBytes);
  // A byte within aDeadline; false on time-out, raises when the peer has closed the connection.
  bool NextByte(platform::TcpClient::Clock::time_point aDeadline, unsigned char& aByte);
  void LogWrite(std::string_view aBytes);
  void Send(std::string_view aBytes);

  platform::TcpClient fClient;
};

}  // namespace zqrp
