#include "io/IOHandlerHTTP.h"

#include <utility>

#include "base/Exception.h"

namespace zqrp {

namespace {

constexpr std::pair<std::int32_t, const char*> kStatusTexts[] = {
    {100, "Continue"},
    {101, "Switching Protocol"},
    {102, "Processing (WebDAV)"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status (WebDAV)"},
    {208, "Multi-Status (WebDAV)"},
    {226, "IM Used (HTTP Delta encoding)"},
    {300, "Multiple Choice"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy "},
    {306, "unused"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity (WebDAV)"},
    {423, "Locked (WebDAV)"},
    {424, "Failed Dependency (WebDAV)"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected (WebDAV)"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

kIOHandler_HTTP::kIOHandler_HTTP(const kConnection& aConnection, const std::string& aDirectory,
                                 const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName),
      fAuthType(aConnection.fAuthType),
      fUser(aConnection.fUser),
      fPassword(aConnection.fPassword),
      fTlsVerify(aConnection.fTlsVerify) {
  if (!aConnection.fURL.empty()) {
    fURL = aConnection.fURL;
  } else {
    fURL = aConnection.fAddress;
    if (aConnection.fPort > 0) fURL += ":" + std::to_string(aConnection.fPort);
  }
  platform::HttpOptions& options = fHttpClient.Options();
  options.authType = fAuthType;
  options.user = fUser;
  options.password = fPassword;
  options.verifyTls = fTlsVerify;
  options.connectTimeoutMs = fConnectTimeout;
}

kIOHandler_HTTP::~kIOHandler_HTTP() = default;

bool kIOHandler_HTTP::Connect() {
  kIOHandler::Connect();
  Debug(let_info, "URL=" + platform::URLForLog(fURL));
  if (!fTlsVerify) {
    Debug(let_info,
          "WARNING - TLS certificate verification is off for this printer (TlsVerify=false)");
  }
  fHttpClient.Options().connectTimeoutMs = fConnectTimeout;
  return true;
}

bool kIOHandler_HTTP::Disconnect() {
  fHttpClient.Close();
  return !fHttpClient.Connected();
}

bool kIOHandler_HTTP::GetConnected() {
  return fHttpClient.Connected();
}

bool kIOHandler_HTTP::Write(const std::string& aMessage) {
  WriteLog(let_info, "Write [" + std::to_string(aMessage.size()) + "]", aMessage);
  platform::HttpOptions& options = fHttpClient.Options();
  options.connectTimeoutMs = fConnectTimeout;
  options.timeoutMs = static_cast<long>(fConnectTimeout) +
                      (fTemporaryReadTimeout > 0 ? fTemporaryReadTimeout : fReadTimeout);
  const platform::HttpAnswer answer = fHttpClient.Post(fURL, aMessage, fContentType);
  fResponse = answer.body;
  fResponseCode = static_cast<std::int32_t>(answer.status);
  // No answer, an answer cut short or an error status: the post failed.
  if (!answer.error.empty() || !answer.ok) {
    const std::string message = answer.error.empty() ? answer.statusLine : answer.error;
    WriteLog(let_error, "Post Error", answer.error.empty() ? message : answer.errorDetail);
    const auto code = static_cast<std::int32_t>(answer.status);
    if (code < 200 || code > 299) {
      fResponseCode = code;
      SetCustomError(code, message + " " + DecodeError(code));
      WriteLog(let_error, "Post Error", std::to_string(code) + " " + answer.statusText);
    } else {
      fResponseCode = 999;
      SetCustomError(999, message);
    }
  }
  WriteLog(let_info, "Read", "ResponseCode:" + std::to_string(fResponseCode) + "\r\n" + fResponse);
  return fResponseCode >= 200 && fResponseCode <= 299;
}

std::string kIOHandler_HTTP::ReadAll() {
  throw Exception("ReadAll Unsupported");
}

bool kIOHandler_HTTP::InputBufferContainsData() {
  throw Exception("InputBufferContainsData Unsupported");
}

void kIOHandler_HTTP::SetParameter(const std::string& aName, const std::string& aValue) {
  fHttpClient.SetHeader(aName, aValue);
}

std::string kIOHandler_HTTP::DecodeError(std::int32_t aErrorCode) {
  return StatusText(aErrorCode);
}

std::string kIOHandler_HTTP::StatusText(std::int32_t aCode) {
  for (const auto& [code, text] : kStatusTexts) {
    if (code == aCode) return text;
  }
  return "Unknown";
}

}  // namespace zqrp
