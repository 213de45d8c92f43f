#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/LogWriter.h"
#include "io/Connection.h"

namespace zqrp {

// The transport of a device: connects to the printer, writes and reads, keeps the transport's
// error state that the device reports, and owns the device log.
class kIOHandler {
 public:
  // Copies the time-outs of aConnection (when given). With a folder and a file name the handler
  // opens its log there.
  kIOHandler(const kConnection* aConnection, const std::string& aDirectory,
             const std::string& aFileName);
  virtual ~kIOHandler();
  kIOHandler(const kIOHandler&) = delete;
  kIOHandler& operator=(const kIOHandler&) = delete;

  virtual bool GetConnected() = 0;
  // The base part logs the handler and its settings; subclasses call it first.
  virtual bool Connect();
  virtual bool Disconnect() = 0;
  virtual void ClearBuffers() = 0;
  virtual bool Write(const std::string& aMessage) = 0;
  // Reads until one of the given byte values has been read (it ends the result).
  virtual std::string ReadUpTo(const std::vector<unsigned char>& aChars) = 0;
  virtual std::string ReadChars(std::int32_t aCharsNum) = 0;
  virtual std::string ReadAll() = 0;
  virtual std::string DecodeError(std::int32_t aErrorCode) = 0;
  virtual bool InputBufferContainsData() = 0;
  virtual void SetParameter(const std::string& aName, const std::string& aValue) = 0;

  // The name of the handler class, logged on every connect.
  virtual std::string ClassName() const = 0;

  // aTitle + ":" + aMessage, with the hexadecimal form of aMessage when HexLog is on.
  void WriteLog(tZQ_MessageType aEntryType, std::string_view aTitle, std::string_view aMessage);
  void Debug(tZQ_MessageType aEntryType, std::string_view aMessage);
  // Logs "Waiting for:" and the characters a read waits for, separated by commas (with their
  // hexadecimal codes when HexLog is on).
  void LogWaitingFor(const std::vector<unsigned char>& aChars);
  void SetCustomError(std::int32_t aErrorCode, const std::string& aErrorMessage);
  void ResetCustomError();
  std::string GetLogFileName() const;
  void SetTemporaryReadTimeout(std::int32_t aNewTimeout);
  void ResetTemporaryReadTimeout();

  bool ErrorFound() const { return fErrorFound; }
  std::int32_t ErrorCode() const { return fErrorCode; }
  const std::string& ErrorMessage() const { return fErrorMessage; }
  bool HexLog() const { return fHexLog; }
  void SetHexLog(bool aHexLog) { fHexLog = aHexLog; }
  std::int32_t ConnectTimeout() const { return fConnectTimeout; }
  std::int32_t ReadTimeout() const { return fReadTimeout; }
  const std::string& Version() const { return fVersion; }
  void SetVersion(std::string aVersion) { fVersion = std::move(aVersion); }
  std::int32_t CodePage() const { return fCodePage; }
  void SetCodePage(std::int32_t aCodePage) { fCodePage = aCodePage; }
  bool Connected() { return GetConnected(); }

  // Every character as its code in lower-case hexadecimal, at least two digits, separated by
  // blanks ("ab" -> "61 62", "\u20ac" -> "20ac").
  static std::string HexForm(std::string_view aText);

 protected:
  bool fErrorFound = false;
  std::int32_t fErrorCode = 0;
  std::string fErrorMessage;
  std::unique_ptr<tZQ_LogWriter> fLogger;
  bool fHexLog = false;
  std::int32_t fConnectTimeout = 1000;
  std::int32_t fReadTimeout = 1000;
  std::int32_t fTemporaryReadTimeout = 0;
  std::string fVersion;
  std::int32_t fCodePage = 0;
};

}  // namespace zqrp
