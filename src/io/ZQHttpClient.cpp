/*
 * Sends requests through one platform::HttpClient. Each Post or Get first copies the public
 * settings into the client's options with ApplySettings. It then hands the answer to TakeAnswer,
 * which records the status and rejects a transfer that got no answer. After that the body is kept
 * in fResponse, and the status range decides the result.
 */
#include "io/ZQHttpClient.h"

namespace zqrp {

void ZQ_HttpClient::WriteClientLog(tZQ_MessageType aEntryType, const std::string& aTitle,
                                   const std::string& aMessage) {
  if (fOnWriteLog) fOnWriteLog(aEntryType, aTitle, aMessage);
}

void ZQ_HttpClient::ApplySettings() {
  platform::HttpOptions& options = fHttp.Options();
  // Seconds are converted to milliseconds, multiplied in long. The overall timeout covers connect
  // plus read, so the defaults 5 and 10 give 5000 and 15000 ms.
  options.connectTimeoutMs = static_cast<long>(fConnectTimeout) * 1000;
  options.timeoutMs = static_cast<long>(fConnectTimeout + fReadTimeout) * 1000;
  options.userAgent = fUserAgent;
  options.authType = fAuthType;
  options.user = fUser;
  // With bearer auth the token travels in the password slot, and fUser is passed unchanged.
  options.password = fAuthType == at_Bearer ? fBearer : fPassword;
}

bool ZQ_HttpClient::TakeAnswer(const platform::HttpAnswer& aAnswer) {
  // Here fLastStatusCode holds the transfer's fail reason rather than an HTTP code, and clearing
  // fResponse keeps no earlier body around.
  if (aAnswer.status == 0) {
    // No answer: the transfer's reason and text.
    fLastStatusCode = aAnswer.failReason;
    fLastStatusText = aAnswer.error;
    fResponse.clear();
    WriteClientLog(let_error, "HTTP Error",
                   std::to_string(fLastStatusCode) + " - " + fLastStatusText);
    return false;
  }
  fLastStatusCode = static_cast<std::int32_t>(aAnswer.status);
  fLastStatusText = aAnswer.statusText;
  return true;
}

bool ZQ_HttpClient::Post(const std::string& aURL, const std::string& aMessage) {
  WriteClientLog(let_info, "Write", platform::URLForLog(aURL));
  if (!aMessage.empty()) {
    WriteClientLog(let_info, "Write [" + std::to_string(aMessage.size()) + "]", aMessage);
  }
  ApplySettings();
  std::string contentType;
  // The match is exact and case-sensitive, so "application/JSON" or an empty fContentType is sent
  // form-encoded.
  if (fContentType == "application/xml") {
    contentType = fContentType + "; charset=" + fContentCharset;
  } else if (fContentType == "application/json") {
    contentType = fContentType;
  } else {
    contentType = "application/x-www-form-urlencoded";
  }
  const platform::HttpAnswer answer = fHttp.Post(aURL, aMessage, contentType);
  if (!TakeAnswer(answer)) return false;
  bool result = false;
  // A status can arrive together with a transfer error; then the body is dropped and the result
  // stays false, even for a 2xx.
  if (answer.error.empty()) {
    fResponse = answer.body;
    WriteClientLog(let_info, "Read [" + std::to_string(fResponse.size()) + "]", fResponse);
    fResponseContentType = answer.contentType;
    result = true;
  } else {
    fResponse.clear();
    WriteClientLog(let_error, "PostXml method error",
                   std::to_string(answer.failReason) + " - " + answer.error);
  }
  const bool success = fLastStatusCode >= 200 && fLastStatusCode <= 299;
  // 300 falls outside this range, so it logs an error and answers false; a 304 with no transfer
  // error answers true.
  const bool redirect = fLastStatusCode >= 301 && fLastStatusCode <= 308;
  if (!success && !redirect) {
    WriteClientLog(let_error, "HTTP Error",
                   std::to_string(fLastStatusCode) + " - " + fLastStatusText);
    return false;
  }
  return result;
}

bool ZQ_HttpClient::Get(const std::string& aURL) {
  ApplySettings();
  WriteClientLog(let_info, "GET", platform::URLForLog(aURL));
  const platform::HttpAnswer answer = fHttp.Get(aURL);
  if (!TakeAnswer(answer)) return false;
  bool result = false;
  if (answer.error.empty()) {
    fResponse = answer.body;
    WriteClientLog(let_info, "Read [" + std::to_string(fResponse.size()) + "]", fResponse);
    result = true;
  } else {
    fResponse.clear();
  }
  // Unlike Post, any status outside 2xx, redirects included, answers false.
  if (fLastStatusCode < 200 || fLastStatusCode > 299) {
    WriteClientLog(let_error, "HTTP Error",
                   std::to_string(fLastStatusCode) + " - " + fLastStatusText);
    return false;
  }
  return result;
}

void ZQ_HttpClient::SetRequestHeader(const std::string& aKey, const std::string& aValue) {
  fHttp.SetHeader(aKey, aValue);
}

bool ZQ_HttpClient::ManageCookies() {
  // ApplySettings never resets this option, so it stays on for every later request of this client.
  fHttp.Options().cookies = true;
  return true;
}

}  // namespace zqrp
