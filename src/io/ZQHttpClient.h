#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/LogWriter.h"
#include "platform/HttpClient.h"

namespace zqrp {

// A small HTTP client for one send: the print drivers post their documents with it. It never
// raises for HTTP failures: it answers false and leaves the code and the text in
// fLastStatusCode and fLastStatusText. Its log entries go to fOnWriteLog when one is set.
class ZQ_HttpClient {
 public:
  ZQ_HttpClient() = default;
  ZQ_HttpClient(const ZQ_HttpClient&) = delete;
  ZQ_HttpClient& operator=(const ZQ_HttpClient&) = delete;

  // Posts aMessage: "application/xml" and "application/json" with that content type (XML with
  // charset utf-8), any other content type as a form-encoded body. True for a 2xx answer and for
  // a redirection (3xx up to 308), which is not followed.
  bool Post(const std::string& aURL, const std::string& aMessage);
  bool Get(const std::string& aURL);
  void SetRequestHeader(const std::string& aKey, const std::string& aValue);
  // Keeps the cookies of the answers in memory and sends them back. Answers true.
  bool ManageCookies();

  zqHTTPAuthType fAuthType = at_None;
  std::string fUser, fPassword;
  std::int32_t fReadTimeout = 10;    // seconds
  std::int32_t fConnectTimeout = 5;  // seconds
  std::string fBearer;
  std::string fUserAgent;
  std::string fContentType;
  std::string fContentCharset = "utf-8";
  std::int32_t fLastStatusCode = 0;
  std::string fLastStatusText;
  std::string fResponse;
  std::string fResponseContentType;
  std::function<void(tZQ_MessageType, const std::string&, const std::string&)> fOnWriteLog;

 private:
  void ApplySettings();
  void WriteClientLog(tZQ_MessageType aEntryType, const std::string& aTitle,
                      const std::string& aMessage);
  // Fills the status fields from an answer; false (with an error entry) when none arrived.
  bool TakeAnswer(const platform::HttpAnswer& aAnswer);

  platform::HttpClient fHttp;
};

}  // namespace zqrp
