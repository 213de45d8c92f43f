#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/IOHandler.h"
#include "platform/HttpClient.h"

namespace zqrp {

// The transport to a printer that takes its documents by HTTP: each Write posts one text to the
// URL of the connection and keeps the answer for the caller. The connection stays open between
// posts when the server allows it.
class kIOHandler_HTTP : public kIOHandler {
 public:
  // The URL is the connection's URL, else its Address followed by ":" + Port when Port > 0.
  kIOHandler_HTTP(const kConnection& aConnection, const std::string& aDirectory,
                  const std::string& aFileName);
  ~kIOHandler_HTTP() override;

  // Logs the settings; answers true without contacting the server.
  bool Connect() override;
  bool Disconnect() override;
  bool GetConnected() override;
  // Posts aMessage (UTF-8); true for a 2xx answer. A failed post is recorded in the error state.
  bool Write(const std::string& aMessage) override;
  void ClearBuffers() override {}
  std::string ReadUpTo(const std::vector<unsigned char>&) override { return {}; }
  std::string ReadChars(std::int32_t) override { return {}; }
  std::string ReadAll() override;
  bool InputBufferContainsData() override;
  // Sets the request header aName to aValue, replacing one of the same name.
  void SetParameter(const std::string& aName, const std::string& aValue) override;
  // The status text of an HTTP status code; "Unknown" for other codes.
  std::string DecodeError(std::int32_t aErrorCode) override;
  std::string ClassName() const override { return "kIOHandler_HTTP"; }

  const std::string& URL() const { return fURL; }
  void SetURL(std::string aURL) { fURL = std::move(aURL); }
  void SetContentType(std::string aContentType) { fContentType = std::move(aContentType); }
  const std::string& Response() const { return fResponse; }
  std::int32_t ResponseCode() const { return fResponseCode; }

  // The status text of a code, shared with the other HTTP senders.
  static std::string StatusText(std::int32_t aCode);

 private:
  platform::HttpClient fHttpClient;
  std::string fContentType;
  std::string fURL;
  zqHTTPAuthType fAuthType = at_None;
  std::string fUser, fPassword;
  bool fTlsVerify = true;
  std::string fResponse;
  std::int32_t fResponseCode = 0;
};

}  // namespace zqrp
