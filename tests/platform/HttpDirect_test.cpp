#include "platform/HttpDirect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "platform/HttpClient.h"

namespace zqrp::platform {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::HttpTestServer;

TEST(HttpDirect, ServesPlainHttpURLsOnly) {
  struct Case {
    std::string url;
    bool served;
    std::string host, port, path;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/cgi-bin/epos/service.cgi?devid=local_printer&timeout=10000", true,
       "127.0.0.1", "8080", "/cgi-bin/epos/service.cgi?devid=local_printer&timeout=10000"},
      {"127.0.0.1:9100/x", true, "127.0.0.1", "9100", "/x"},
      {"HTTP://printer.local/", true, "printer.local", "", "/"},
      {"http://printer-2", true, "printer-2", "", "/"},
      {"http://printer:8008/a%20b;c=d@e", true, "printer", "8008", "/a%20b;c=d@e"},
      {"https://printer/", false, "", "", ""},
      {"ftp://printer/", false, "", "", ""},
      {"ftp.example.com/x", false, "", "", ""},
      {"http://user:secret@printer/", false, "", "", ""},
      {"http://printer/a/../b", false, "", "", ""},
      {"http://printer/./b", false, "", "", ""},
      {"http://printer/a b", false, "", "", ""},
      {"http://printer/a#top", false, "", "", ""},
      {"http://printer/a\\b", false, "", "", ""},
      {"http://[::1]:8080/", false, "", "", ""},
      {"http://Printer/", false, "", "", ""},
      {"http://printer:80/", false, "", "", ""},
      {"http://printer:0080/", false, "", "", ""},
      {"http://printer:70000/", false, "", "", ""},
      {"http://printer:/", false, "", "", ""},
      {"http://printer:8x/", false, "", "", ""},
      {"http:///x", false, "", "", ""},
  };
  for (const Case& c : cases) {
    HttpDirectTarget target;
    ASSERT_EQ(ParseDirectTarget(c.url, target), c.served) << c.url;
    if (!c.served) continue;
    EXPECT_EQ(target.host, c.host) << c.url;
    EXPECT_EQ(target.port, c.port) << c.url;
    EXPECT_EQ(target.path, c.path) << c.url;
  }
  for (const char* name : {"Host", "content-length", "Connection", "Authorization", "Cookie"}) {
    EXPECT_FALSE(DirectHeaderAllowed(name)) << name;
  }
  EXPECT_TRUE(DirectHeaderAllowed("SOAPAction"));
}

// An answer and the server's requests as a test compares them: digits in the error's
// particulars (times, ports) are left out.
std::string Shown(const HttpAnswer& aAnswer) {
  std::string detail;
  for (const char c : aAnswer.errorDetail) {
    if (c < '0' || c > '9') detail += c;
  }
  // How much of an endless body arrives before the time-out depends on the machine.
  const bool cut = aAnswer.failReason == 28 && !aAnswer.body.empty();
  return "ok=" + std::to_string(aAnswer.ok) + " status=" + std::to_string(aAnswer.status) +
         " line=[" + aAnswer.statusLine + "] text=[" + aAnswer.statusText + "] type=[" +
         aAnswer.contentType + "] body=[" + (cut ? "(cut)" : aAnswer.body) + "] error=[" +
         aAnswer.error + "] code=" + std::to_string(aAnswer.failReason) + " detail=[" + detail +
         "]";
}

std::string Shown(const HttpRequest& aRequest) {
  std::string text = std::to_string(aRequest.connection) + " " + aRequest.method + " " +
                     aRequest.target + " " + aRequest.version;
  for (const auto& [name, value] : aRequest.headers) text += "|" + name + ": " + value;
  return text + "|" + aRequest.body;
}

// Requests made one after another through one client; each answer is shown.
using Steps = std::function<std::vector<std::string>(HttpClient&, const HttpTestServer&)>;

struct Outcome {
  std::vector<std::string> answers;
  std::vector<std::string> requests;
};

// Runs aSteps against a server answering with aAnswer, through the direct exchange or (cookies
// on) through libcurl, which the direct exchange must match in every answer and request.
Outcome RunSteps(const HttpTestServer::Handler& aAnswer, const Steps& aSteps, bool aThroughCurl) {
  HttpTestServer server(aAnswer);
  HttpClient client;
  client.Options().cookies = aThroughCurl;
  client.Options().timeoutMs = 400;
  client.Options().userAgent = "zqrp-test";
  client.SetHeader("SOAPAction", "\"\"");
  Outcome outcome;
  outcome.answers = aSteps(client, server);
  const std::string port = std::to_string(server.Port());
  for (const HttpRequest& request : server.Requests()) {
    std::string shown = Shown(request);
    shown.replace(shown.find(port), port.size(), "PORT");
    outcome.requests.push_back(shown);
  }
  return outcome;
}

std::vector<std::string> PostTwice(HttpClient& aClient, const HttpTestServer& aServer) {
  std::vector<std::string> shown;
  for (const char* body : {"<first/>", "<second/>"}) {
    shown.push_back(Shown(aClient.Post(aServer.Url("/cgi-bin/epos/service.cgi?devid=local"), body,
                                       "text/xml; charset=utf-8")));
    shown.push_back(aClient.Connected() ? "connected" : "closed");
  }
  return shown;
}

HttpTestServer::Handler Raw(std::string aBytes, bool aClose = false) {
  return [aBytes, aClose](const HttpRequest&) {
    HttpResponse response;
    response.raw = aBytes;
    response.close = aClose;
    return response;
  };
}

TEST(HttpDirect, AnswersAsLibcurlDoes) {
  struct Case {
    std::string name;
    HttpTestServer::Handler answer;
    Steps steps = PostTwice;
  };
  HttpResponse plain;
  plain.body = "<ok/>";
  HttpResponse notFound;
  notFound.status = 404;
  notFound.reason = "Not Found";
  notFound.contentType = "text/html";
  notFound.body = "missing";
  HttpResponse closing = plain;
  closing.close = true;
  const Case cases[] = {
      {"kept connection", [plain](const HttpRequest&) { return plain; }},
      {"error status", [notFound](const HttpRequest&) { return notFound; }},
      {"connection closed by the answer", [closing](const HttpRequest&) { return closing; }},
      {"chunked body with extensions and trailers",
       Raw("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
           "4;x=y\r\nabcd\r\n3\r\nefg\r\n0\r\nX-Trailer: 1\r\n\r\n")},
      {"lines ended by LF alone", Raw("HTTP/1.1 200 Fine\nContent-Length: 2\n\nok")},
      {"interim answer first",
       Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Type: a/b\r\n"
           "Content-Length: 3\r\n\r\nnew")},
      {"no content", Raw("HTTP/1.1 204 No Content\r\n\r\n")},
      {"HTTP/1.0 body up to the close",
       Raw("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the close", true)},
      {"status line without reason", Raw("HTTP/1.1 503\r\nContent-Length: 0\r\n\r\n")},
      {"body cut short", Raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true)},
      {"chunked body cut short",
       Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true)},
      {"malformed chunk",
       Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n")},
      {"not HTTP", Raw("hello there\r\n\r\n", true)},
      {"status code of four digits", Raw("HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n")},
      {"status code of letters", Raw("HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n")},
      {"status code without blank", Raw("HTTP/1.1 200OK\r\nContent-Length: 0\r\n\r\n")},
      {"version 1.2", Raw("HTTP/1.2 200 OK\r\nContent-Length: 0\r\n\r\n")},
      {"version 1.1 without status", Raw("HTTP/1.1\r\nContent-Length: 0\r\n\r\n")},
      {"length that is no number", Raw("HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nok")},
      {"bytes after the answer", Raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1")},
      {"HTTP/1.0 kept alive",
       Raw("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok")},
      {"chunks arriving until the time-out",
       [](const HttpRequest&) {
         HttpResponse response;
         response.stream = true;
         response.streamPause = std::chrono::milliseconds(20);
         return response;
       }},
      {"no answer at all",
       [](const HttpRequest&) {
         HttpResponse response;
         response.drop = true;
         return response;
       }},
      {"silence until the time-out",
       [](const HttpRequest&) {
         HttpResponse response;
         response.silent = true;
         return response;
       }},
      // The kept connection is closed by the printer without an answer to the second request:
      // the request is sent again on a new connection.
      {"kept connection lost",
       [plain](const HttpRequest& aRequest) {
         HttpResponse response = plain;
         response.drop = aRequest.body == "<second/>" && aRequest.connection == 1;
         return response;
       }},
      {"get", [plain](const HttpRequest&) { return plain; },
       [](HttpClient& aClient, const HttpTestServer& aServer) {
         return std::vector<std::string>{Shown(aClient.Get(aServer.Url("/status"))),
                                         Shown(aClient.Post(aServer.Url(), "a=1", ""))};
       }},
  };
  for (const Case& c : cases) {
    const Outcome direct = RunSteps(c.answer, c.steps, false);
    const Outcome curl = RunSteps(c.answer, c.steps, true);
    EXPECT_EQ(direct.answers, curl.answers) << c.name;
    EXPECT_EQ(direct.requests, curl.requests) << c.name;
  }
}

// An answer of another HTTP version is refused, whichever versions the libcurl of the system
// speaks.
TEST(HttpDirect, OtherVersionsRefused) {
  for (const auto& [line, version] : {std::pair<std::string, std::string>{"HTTP/2 200", "2.0"},
                                      {"HTTP/3 200", "3.0"},
                                      {"HTTP/1.2 200 OK", "1.2"}}) {
    HttpTestServer server(Raw(line + "\r\nContent-Length: 0\r\n\r\n"));
    HttpClient client;
    const HttpAnswer answer = client.Post(server.Url("/"), "x", "text/plain");
    EXPECT_FALSE(answer.ok) << line;
    EXPECT_EQ(answer.status, 0) << line;
    EXPECT_EQ(answer.error, "Unsupported protocol") << line;
    EXPECT_EQ(answer.failReason, 1) << line;
    EXPECT_EQ(answer.errorDetail, "Unsupported HTTP version (" + version + ") in response");
    EXPECT_FALSE(client.Connected());
  }
}

TEST(HttpDirect, RefusedConnectionAsLibcurl) {
  int port = 0;
  test::CloseTestSocket(test::OpenLoopbackListener(port));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  HttpClient direct;
  HttpClient curl;
  curl.Options().cookies = true;
  const HttpAnswer answer = direct.Post(url, "x", "text/plain");
  EXPECT_EQ(Shown(answer), Shown(curl.Post(url, "x", "text/plain")));
  EXPECT_EQ(answer.error, "Couldn't connect to server");
  EXPECT_EQ(answer.failReason, 7);
  EXPECT_FALSE(direct.Connected());
}

}  // namespace
}  // namespace zqrp::platform
