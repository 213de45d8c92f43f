/*
 * Sends one-off POSTs through libcurl: HttpPost sends one body with optional authentication, and
 * HttpPostFiles sends a multipart form that can be cancelled. Both get a handle from NewClient,
 * which points the body and status-line callbacks into the caller's HttpAnswer, add their own
 * options, and let Perform run the transfer. A handle that cannot be created, an unreadable file,
 * or a failed transfer each leave status 0 and put their reason in statusText.
 */
#include "platform/HttpPost.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/Settings.h"

namespace zqrp::platform {

namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

std::size_t CollectBody(char* aData, std::size_t aSize, std::size_t aCount, void* aTarget) {
  // Returning any count other than the one given would make libcurl abort the transfer.
  static_cast<std::string*>(aTarget)->append(aData, aSize * aCount);
  return aSize * aCount;
}

// Keeps the reason phrase of the last status line.
std::size_t CollectStatus(char* aData, std::size_t aSize, std::size_t aCount, void* aTarget) {
  // libcurl hands each header line here, status lines included. A later status line (after a 100
  // Continue, say) replaces the earlier reason. "HTTP/1.1 404 Not Found\r\n" gives "Not Found",
  // while "HTTP/2 200\r\n" has no second space and gives "".
  const std::string line(aData, aSize * aCount);
  if (line.rfind("HTTP/", 0) == 0) {
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    std::string reason = second == std::string::npos ? std::string() : line.substr(second + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    *static_cast<std::string*>(aTarget) = reason;
  }
  return aSize * aCount;
}

// Non-zero stops the transfer: the caller's cancel flag has turned true.
int CheckCancel(void* aCancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // The progress counts are ignored; only the flag matters.
  return static_cast<const std::atomic<bool>*>(aCancel)->load() ? 1 : 0;
}

// A client with the settings every post shares: protocols, redirects, TLS, time-outs, and the
// answer's status and body collected into aAnswer.
CurlHandle NewClient(const std::string& aURL, HttpAnswer& aAnswer, long aConnectTimeoutMs,
                     long aTimeoutMs) {
  // The global initialisation must precede curl_easy_init.
  InitialiseHttpClient();
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return curl;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, aURL.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Peer and host checks are on for every post made here, with TLS 1.2 as the lowest version.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string& caFile = Settings::Current().caFile;
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, aConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, aTimeoutMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectBody);
  // These point into aAnswer, so the answer must outlive the handle; both callers keep it local
  // and return it only after the transfer.
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &aAnswer.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, CollectStatus);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &aAnswer.statusText);
  return curl;
}

// Runs the transfer and fills the answer's status.
void Perform(CURL* aClient, HttpAnswer& aAnswer, const char* aCancelledText = nullptr) {
  const CURLcode result = curl_easy_perform(aClient);
  // On failure status stays 0 and ok false. When a callback aborted the transfer and a cancel text
  // is given, that text replaces libcurl's.
  if (result != CURLE_OK) {
    aAnswer.statusText = result == CURLE_ABORTED_BY_CALLBACK && aCancelledText
                             ? aCancelledText
                             : curl_easy_strerror(result);
    return;
  }
  curl_easy_getinfo(aClient, CURLINFO_RESPONSE_CODE, &aAnswer.status);
  aAnswer.ok = aAnswer.status >= 200 && aAnswer.status < 300;
}

}  // namespace

void InitialiseHttpClient() {
  static std::once_flag initialised;
  // std::call_once makes concurrent first calls run curl_global_init exactly once.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpAnswer HttpPost(const std::string& aURL, const std::string& aBody,
                    const std::string& aContentType, zqHTTPAuthType aAuthType,
                    const std::string& aUser, const std::string& aPassword, long aConnectTimeoutMs,
                    long aTimeoutMs) {
  HttpAnswer answer;
  CurlHandle curl = NewClient(aURL, answer, aConnectTimeoutMs, aTimeoutMs);
  if (!curl) {
    answer.statusText = "Unable to create an HTTP client";
    return answer;
  }
  const std::string contentType = "Content-Type: " + aContentType;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, contentType.c_str()), curl_slist_free_all);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl reads the body from aBody's storage during the transfer; the explicit size lets it
  // contain zero bytes.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, aBody.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aBody.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  switch (aAuthType) {
    case at_Basic:
    case at_Digest:
      curl_easy_setopt(c, CURLOPT_HTTPAUTH,
                       aAuthType == at_Basic ? CURLAUTH_BASIC : CURLAUTH_DIGEST);
      curl_easy_setopt(c, CURLOPT_USERNAME, aUser.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, aPassword.c_str());
      break;
    case at_Bearer:
      curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
      // For bearer authentication the token is taken from aPassword, and aUser is not used.
      curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, aPassword.c_str());
      break;
    case at_None:
      break;
  }
  Perform(c, answer);
  return answer;
}

HttpAnswer HttpPostFiles(const std::string& aURL, const std::vector<HttpFilePart>& aParts,
                         long aConnectTimeoutMs, long aTimeoutMs,
                         const std::atomic<bool>* aCancel) {
  HttpAnswer answer;
  CurlHandle curl = NewClient(aURL, answer, aConnectTimeoutMs, aTimeoutMs);
  if (!curl) {
    answer.statusText = "Unable to create an HTTP client";
    return answer;
  }
  CURL* c = curl.get();
  // Declared after curl, the mime and the header list are destroyed before the handle that uses
  // them.
  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
  for (const HttpFilePart& part : aParts) {
    curl_mimepart* field = curl_mime_addpart(mime.get());
    curl_mime_name(field, part.name.c_str());
    // A file that cannot be opened ends the post before anything is sent.
    if (curl_mime_filedata(field, part.path.c_str()) != CURLE_OK) {
      answer.statusText = "Unable to read [" + part.path + "]";
      return answer;
    }
    curl_mime_type(field, part.contentType.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  // No "Expect: 100-continue": the body follows the headers at once.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Expect:"), curl_slist_free_all);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (aCancel) {
    // The progress callback runs only when a cancel flag is given; clearing NOPROGRESS is what
    // enables it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aCancel));
  }
  Perform(c, answer, "Cancelled");
  return answer;
}

}  // namespace zqrp::platform
