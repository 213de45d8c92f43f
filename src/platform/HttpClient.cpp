/*
 * Sends HTTP requests through libcurl, or through HttpDirect for plain requests that need nothing
 * libcurl adds. HttpClient keeps one curl handle, error buffer and cookie engine in its State
 * across requests, so the connection and cookies live on. Perform picks the route for each request
 * with DirectServes, sets every option again and runs the transfer through Run. ApplyCommon wires
 * CollectBody and CollectHeader to fill the HttpAnswer, and Run turns libcurl's result into ok,
 * status and error texts. HttpPostFiles makes a one-off multipart upload on a handle of its own.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

#include "base/Exception.h"
#include "platform/HttpAnswerReader.h"
#include "platform/HttpDirect.h"
#include "platform/Settings.h"

namespace zqrp::platform {

namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

std::string Trimmed(std::string_view aText) {
  // Trims as SetHttpStatusLine does, with the CR LF that libcurl leaves on each header line.
  while (!aText.empty() && (aText.back() == '\r' || aText.back() == '\n' || aText.back() == ' ')) {
    aText.remove_suffix(1);
  }
  while (!aText.empty() && aText.front() == ' ') aText.remove_prefix(1);
  return std::string(aText);
}

// Appends to the answer's body; a body beyond kMaxHttpBodyBytes stops the transfer (curl then fails
// it as a write error) and is dropped.
std::size_t CollectBody(char* aData, std::size_t aSize, std::size_t aCount, void* aTarget) {
  auto& answer = *static_cast<HttpAnswer*>(aTarget);
  const std::size_t size = aSize * aCount;
  // Written as a subtraction so the check cannot overflow. Returning 0, which differs from size,
  // makes libcurl stop with CURLE_WRITE_ERROR, and the error text lets Run tell that case apart.
  if (size > kMaxHttpBodyBytes - answer.body.size()) {
    answer.body.clear();
    answer.body.shrink_to_fit();
    answer.error = kHttpBodyTooLarge;
    return 0;
  }
  answer.body.append(aData, size);
  return size;
}

// Keeps the status line and the content type of the last answer (after a challenge or a
// "100 Continue", the final one).
std::size_t CollectHeader(char* aData, std::size_t aSize, std::size_t aCount, void* aTarget) {
  auto& answer = *static_cast<HttpAnswer*>(aTarget);
  const std::string_view line(aData, aSize * aCount);
  // Every status line, interim ones such as 100 or 401 included, replaces the earlier one and
  // clears its content type.
  if (line.rfind("HTTP/", 0) == 0) {
    SetHttpStatusLine(answer, line);
  } else if (SameAsciiNoCase(line.substr(0, 13), "content-type:")) {
    answer.contentType = Trimmed(line.substr(13));
  }
  // Returning the full count accepts the header; any other value would stop the transfer.
  return aSize * aCount;
}

// Non-zero stops the transfer: the caller's cancel flag has turned true.
int CheckCancel(void* aCancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // libcurl calls this only when progress is switched on, as HttpPostFiles does for a cancel flag.
  return static_cast<const std::atomic<bool>*>(aCancel)->load() ? 1 : 0;
}

// The settings every request shares: protocols, redirects, TLS, time-outs, and the answer's
// status, headers and body collected into aAnswer.
void ApplyCommon(CURL* aClient, const std::string& aURL, HttpAnswer& aAnswer,
                 long aConnectTimeoutMs, long aTimeoutMs, bool aVerifyTls, char* aErrorBuffer) {
  curl_easy_setopt(aClient, CURLOPT_URL, aURL.c_str());
  // Only http and https may be used.
  curl_easy_setopt(aClient, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed: a 3xx comes back as the answer, with ok false.
  curl_easy_setopt(aClient, CURLOPT_FOLLOWLOCATION, 0L);
  // TLS 1.2 is the lowest version accepted.
  curl_easy_setopt(aClient, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(aClient, CURLOPT_SSL_VERIFYPEER, aVerifyTls ? 1L : 0L);
  // 2 also checks the certificate's name against the host, not just its chain.
  curl_easy_setopt(aClient, CURLOPT_SSL_VERIFYHOST, aVerifyTls ? 2L : 0L);
  const std::string& caFile = Settings::Current().caFile;
  // An empty setting keeps libcurl's own CA bundle.
  if (!caFile.empty()) curl_easy_setopt(aClient, CURLOPT_CAINFO, caFile.c_str());
  // Time-outs then work without signals, which matters in a program with threads.
  curl_easy_setopt(aClient, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(aClient, CURLOPT_CONNECTTIMEOUT_MS, aConnectTimeoutMs);
  curl_easy_setopt(aClient, CURLOPT_TIMEOUT_MS, aTimeoutMs);
  curl_easy_setopt(aClient, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(aClient, CURLOPT_WRITEDATA, &aAnswer);
  curl_easy_setopt(aClient, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(aClient, CURLOPT_HEADERDATA, &aAnswer);
  // The buffer is cleared because libcurl writes to it only on failure; an older text would
  // otherwise be reported again.
  aErrorBuffer[0] = '\0';
  curl_easy_setopt(aClient, CURLOPT_ERRORBUFFER, aErrorBuffer);
}

// Runs the transfer and fills the answer's status or its error.
void Run(CURL* aClient, HttpAnswer& aAnswer, const char* aErrorBuffer,
         const char* aCancelledText = nullptr) {
  const CURLcode result = curl_easy_perform(aClient);
  if (result != CURLE_OK) {
    aAnswer.failReason = static_cast<int>(result);
    // Only HttpPostFiles passes a cancel text; elsewhere, an aborted transfer gets libcurl's text.
    if (result == CURLE_ABORTED_BY_CALLBACK && aCancelledText) {
      aAnswer.error = aCancelledText;
      aAnswer.errorDetail = aCancelledText;
    } else if (result == CURLE_WRITE_ERROR && aAnswer.error == kHttpBodyTooLarge) {
      aAnswer.errorDetail = aAnswer.error;
    } else {
      // The error buffer may be empty; FailHttpAnswer then uses libcurl's text.
      FailHttpAnswer(aAnswer, result, aErrorBuffer);
    }
    // An answer may have arrived before the failure (a body cut short).
    curl_easy_getinfo(aClient, CURLINFO_RESPONSE_CODE, &aAnswer.status);
    return;
  }
  // The answer is ok only for a 2xx status.
  curl_easy_getinfo(aClient, CURLINFO_RESPONSE_CODE, &aAnswer.status);
  aAnswer.ok = aAnswer.status >= 200 && aAnswer.status < 300;
}

bool IsToken(std::string_view aName) {
  if (aName.empty()) return false;
  for (const char c : aName) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Only the token characters of an HTTP header name pass: "X-Id" is accepted, while "X Id" and
    // "X:Id" are refused.
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

void InitialiseHttpClient() {
  static std::once_flag initialised;
  // call_once runs libcurl's global setup once per process, however many clients are made.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HttpClient::State {
  CurlHandle curl{nullptr, curl_easy_cleanup};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool cookieEngine = false;  // started once per handle: a reset keeps it and its cookies
  // Plain http:// requests without proxy, authentication or cookies: exchanged directly.
  HttpDirect direct;
  bool lastDirect = false;  // the last request went through direct
  std::string directURL;    // the URL last parsed for direct, and what it gave
  bool directURLServed = false;
  HttpDirectTarget directTarget;
};

HttpClient::HttpClient() : fState(std::make_unique<State>()) {
  InitialiseHttpClient();
}

HttpClient::~HttpClient() = default;

void HttpClient::SetHeader(const std::string& aName, const std::string& aValue) {
  // CR, LF and NUL are refused, so a value cannot add another header line.
  if (!IsToken(aName) || aValue.find_first_of("\r\n") != std::string::npos ||
      aValue.find('\0') != std::string::npos) {
    throw Exception("HTTP header [" + aName + "] is not valid");
  }
  // Names compare without case, so "content-type" replaces "Content-Type". An empty value only
  // removes the header.
  for (auto it = fHeaders.begin(); it != fHeaders.end(); ++it) {
    if (SameAsciiNoCase(it->first, aName)) {
      fHeaders.erase(it);
      break;
    }
  }
  if (!aValue.empty()) fHeaders.emplace_back(aName, aValue);
}

HttpAnswer HttpClient::Post(const std::string& aURL, std::string_view aBody,
                            const std::string& aContentType) {
  // A non-null body pointer marks a POST, even when the body is empty.
  return Perform(aURL, aContentType, &aBody);
}

HttpAnswer HttpClient::Get(const std::string& aURL) {
  return Perform(aURL, {}, nullptr);
}

bool HttpClient::Connected() const {
  // The question goes to whichever route carried the last request.
  if (fState->lastDirect) return fState->direct.Connected();
  if (!fState->curl) return false;
  curl_socket_t socket = CURL_SOCKET_BAD;
  return curl_easy_getinfo(fState->curl.get(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
         socket != CURL_SOCKET_BAD;
}

void HttpClient::Close() {
  fState->direct.Close();
  fState->curl.reset();
  // The handle, and the cookies held with it, are gone, so the next cookie request must start the
  // engine again.
  fState->cookieEngine = false;
}

bool HttpClient::DirectServes(const std::string& aURL) {
  // Authentication, cookies or a proxy send the request through libcurl.
  if (fOptions.authType != at_None || fOptions.cookies || HttpProxyConfigured()) return false;
  for (const auto& header : fHeaders) {
    if (!DirectHeaderAllowed(header.first)) return false;
  }
  // The parse is cached by URL, so repeated requests to one URL parse it once.
  if (aURL != fState->directURL) {
    fState->directURL = aURL;
    fState->directURLServed = ParseDirectTarget(aURL, fState->directTarget);
  }
  return fState->directURLServed;
}

HttpAnswer HttpClient::Perform(const std::string& aURL, const std::string& aContentType,
                               const std::string_view* aBody) {
  if (DirectServes(aURL)) {
    fState->lastDirect = true;
    return fState->direct.Exchange(fState->directTarget, fHeaders, fOptions.userAgent, aContentType,
                                   aBody, fOptions.connectTimeoutMs, fOptions.timeoutMs);
  }
  fState->lastDirect = false;
  HttpAnswer answer;
  // The handle lives on with its open connection; every option a request depends on is set
  // again below (a reset of the handle would lose its cookie list).
  if (!fState->curl) fState->curl.reset(curl_easy_init());
  CURL* c = fState->curl.get();
  if (!c) {
    answer.error = "Unable to create an HTTP client";
    return answer;
  }
  ApplyCommon(c, aURL, answer, fOptions.connectTimeoutMs, fOptions.timeoutMs, fOptions.verifyTls,
              fState->errorBuffer);
  HeaderList headers(nullptr, curl_slist_free_all);
  const auto add = [&](const std::string& aLine) {
    // curl_slist_append returns the list's new head, so the list is released into it and taken
    // back.
    headers.reset(curl_slist_append(headers.release(), aLine.c_str()));
  };
  for (const auto& [name, value] : fHeaders) add(name + ": " + value);
  if (!aContentType.empty()) add("Content-Type: " + aContentType);
  add("Expect:");  // the body follows the headers at once
  // libcurl reads the list during the transfer; headers lives until Perform returns, after Run.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT,
                   fOptions.userAgent.empty() ? nullptr : fOptions.userAgent.c_str());
  if (fOptions.cookies && !fState->cookieEngine) {
    // An empty file name starts the cookie engine without reading any file.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    fState->cookieEngine = true;
  }
  if (aBody) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The body is not copied: aBody must outlive Run, which it does, since the caller holds it
    // through the call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, aBody->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aBody->size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  // The reused handle may still carry an earlier request's credentials, so they are cleared before
  // this request's are set.
  curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
  curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
  curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, nullptr);
  switch (fOptions.authType) {
    case at_Basic:
    case at_Digest:
      curl_easy_setopt(c, CURLOPT_HTTPAUTH,
                       fOptions.authType == at_Basic ? CURLAUTH_BASIC : CURLAUTH_DIGEST);
      curl_easy_setopt(c, CURLOPT_USERNAME, fOptions.user.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, fOptions.password.c_str());
      break;
    case at_Bearer:
      curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
      // The bearer token is taken from the password field.
      curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, fOptions.password.c_str());
      break;
    case at_None:
      break;
  }
  Run(c, answer, fState->errorBuffer);
  return answer;
}

HttpAnswer HttpPostFiles(const std::string& aURL, const std::vector<HttpFilePart>& aParts,
                         long aConnectTimeoutMs, long aTimeoutMs,
                         const std::atomic<bool>* aCancel) {
  InitialiseHttpClient();
  HttpAnswer answer;
  // A handle of its own, cleaned up on return, so this upload shares no connection with any
  // HttpClient.
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    answer.error = "Unable to create an HTTP client";
    return answer;
  }
  CURL* c = curl.get();
  char errorBuffer[CURL_ERROR_SIZE];
  // Certificate checks are always on for uploads.
  ApplyCommon(c, aURL, answer, aConnectTimeoutMs, aTimeoutMs, true, errorBuffer);
  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
  for (const HttpFilePart& part : aParts) {
    curl_mimepart* field = curl_mime_addpart(mime.get());
    curl_mime_name(field, part.name.c_str());
    if (curl_mime_filedata(field, part.path.c_str()) != CURLE_OK) {
      answer.error = "Unable to read [" + part.path + "]";
      // A part that libcurl cannot attach ends the upload before any transfer, naming the file.
      // mime and curl are freed on return.
      return answer;
    }
    curl_mime_type(field, part.contentType.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  HeaderList headers(curl_slist_append(nullptr, "Expect:"), curl_slist_free_all);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (aCancel) {
    // The progress callback runs only when NOPROGRESS is 0, letting CheckCancel stop the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aCancel));
  }
  Run(c, answer, errorBuffer, "Cancelled");
  return answer;
}

std::string URLForLog(std::string_view aURL) {
  const auto scheme = aURL.find("://");
  if (scheme == std::string_view::npos) return std::string(aURL);
  const auto start = scheme + 3;
  const auto end = aURL.find_first_of("/?#", start);
  const std::string_view authority =
      aURL.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // The last '@' in the authority ends the user information.
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(aURL);
  const auto colon = authority.find(':');
  if (colon == std::string_view::npos || colon > at) return std::string(aURL);
  std::string result(aURL.substr(0, start + colon + 1));
  result.append("***").append(aURL.substr(start + at));
  return result;
}

}  // namespace zqrp::platform
