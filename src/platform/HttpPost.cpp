#include "platform/HttpPost.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zqrp::platform {

namespace {

std::size_t CollectBody(char* aData, std::size_t aSize, std::size_t aCount, void* aTarget) {
  static_cast<std::string*>(aTarget)->append(aData, aSize * aCount);
  return aSize * aCount;
}

// Keeps the reason phrase of the last status line.
std::size_t CollectStatus(char* aData, std::size_t aSize, std::size_t aCount, void* aTarget) {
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

}  // namespace

HttpAnswer HttpPost(const std::string& aURL, const std::string& aBody,
                    const std::string& aContentType, zqHTTPAuthType aAuthType,
                    const std::string& aUser, const std::string& aPassword, long aConnectTimeoutMs,
                    long aTimeoutMs) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpAnswer answer;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    answer.statusText = "Unable to create an HTTP client";
    return answer;
  }
  const std::string contentType = "Content-Type: " + aContentType;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, contentType.c_str()), curl_slist_free_all);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, aURL.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, aBody.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aBody.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, aConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, aTimeoutMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, CollectStatus);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer.statusText);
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
      curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, aPassword.c_str());
      break;
    case at_None:
      break;
  }
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    answer.statusText = curl_easy_strerror(result);
    return answer;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.ok = answer.status >= 200 && answer.status < 300;
  return answer;
}

}  // namespace zqrp::platform
