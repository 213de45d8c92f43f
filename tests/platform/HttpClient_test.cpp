#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zqrp::platform {
namespace {

TEST(HttpClient, URLsInTheLogShowNoPassword) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://mail.example.com/post", "https://mail.example.com/post"},
      {"https://user:secret@mail.example.com/post?a=b@c",
       "https://user:***@mail.example.com/post?a=b@c"},
      {"http://user@mail.example.com:8080/", "http://user@mail.example.com:8080/"},
      {"http://mail.example.com:8080/x@y", "http://mail.example.com:8080/x@y"},
      {"not a url", "not a url"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(URLForLog(url), shown) << url;
}

}  // namespace
}  // namespace zqrp::platform
