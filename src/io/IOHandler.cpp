#include "io/IOHandler.h"

#include <cstdio>

#include "platform/CodePage.h"

namespace zqrp {

kIOHandler::kIOHandler(const kConnection* aConnection, const std::string& aDirectory,
                       const std::string& aFileName) {
  if (aConnection) {
    fReadTimeout = aConnection->ReadTimeout();
    fConnectTimeout = aConnection->ConnectTimeout();
  }
  if (!aDirectory.empty() && !aFileName.empty()) {
    fLogger = std::make_unique<tZQ_LogWriter>(aFileName, aDirectory, 0, true);
    fLogger->Write(let_info, "*************************** START ***************************");
  }
}

kIOHandler::~kIOHandler() {
  if (fLogger)
    fLogger->Write(let_info, "*************************** STOP ****************************");
}

bool kIOHandler::Connect() {
  Debug(let_info, "*************************************************************");
  Debug(let_info, ClassName());
  Debug(let_info, fVersion);
  Debug(let_info, "ConnectTimeout=" + std::to_string(fConnectTimeout));
  Debug(let_info, "ReadTimeout=" + std::to_string(fReadTimeout));
  return true;
}

std::string kIOHandler::HexForm(std::string_view aText) {
  std::string hex;
  hex.reserve(aText.size() * 3);
  char code[12];
  for (std::size_t pos = 0; pos < aText.size();) {
    if (!hex.empty()) hex += ' ';
    std::snprintf(code, sizeof code, "%02x",
                  static_cast<unsigned>(platform::NextCodePoint(aText, pos)));
    hex += code;
  }
  return hex;
}

void kIOHandler::WriteLog(tZQ_MessageType aEntryType, std::string_view aTitle,
                          std::string_view aMessage) {
  if (!fLogger) return;
  if (!fHexLog) {
    fLogger->Write(aEntryType, aTitle, aMessage);  // joined by the writer, without a copy here
    return;
  }
  std::string line;
  line.reserve(aTitle.size() + 1 + aMessage.size() * 4 + 3);
  line.append(aTitle).append(":").append(aMessage);
  line.append(" [").append(HexForm(aMessage)).append("]");
  fLogger->Write(aEntryType, line);
}

void kIOHandler::LogWaitingFor(const std::vector<unsigned char>& aChars) {
  std::string line = "Waiting for:";
  std::string hex;
  char code[4];
  for (std::size_t i = 0; i < aChars.size(); ++i) {
    if (i > 0) {
      line += ',';
      hex += ',';
    }
    platform::AppendUtf8(line, aChars[i]);
    std::snprintf(code, sizeof code, "%02x", aChars[i]);
    hex += code;
  }
  if (fHexLog) line.append(" [").append(hex).append("]");
  Debug(let_info, line);
}

void kIOHandler::Debug(tZQ_MessageType aEntryType, std::string_view aMessage) {
  if (fLogger) fLogger->Write(aEntryType, aMessage);
}

void kIOHandler::SetCustomError(std::int32_t aErrorCode, const std::string& aErrorMessage) {
  fErrorFound = true;
  fErrorCode = aErrorCode;
  fErrorMessage = aErrorMessage;
}

void kIOHandler::ResetCustomError() {
  fErrorFound = false;
  fErrorCode = 0;
  fErrorMessage.clear();
}

std::string kIOHandler::GetLogFileName() const {
  return fLogger ? fLogger->GetFileName() : std::string();
}

void kIOHandler::SetTemporaryReadTimeout(std::int32_t aNewTimeout) {
  Debug(let_info, "Set Read Timeout to " + std::to_string(aNewTimeout) + "ms from " +
                      std::to_string(fReadTimeout) + " ms");
  if (aNewTimeout > 0) {
    fTemporaryReadTimeout = fReadTimeout;
    fReadTimeout = aNewTimeout;
  }
}

void kIOHandler::ResetTemporaryReadTimeout() {
  Debug(let_info, "Reset Timeout to " + std::to_string(fTemporaryReadTimeout) + " ms");
  if (fTemporaryReadTimeout != 0) fReadTimeout = fTemporaryReadTimeout;
}

}  // namespace zqrp
