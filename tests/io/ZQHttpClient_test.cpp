/*
 * Runs ZQ_HttpClient against a local HttpTestServer whose handler picks a reply by request path.
 * Each test attaches an Entries recorder to the client's log callback and sends Post or Get. It
 * then checks the status fields, the response body and type, the logged lines in order, and the
 * headers the server received through Requests(), which keeps requests in arrival order.
 */
#include "io/ZQHttpClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "io/LoopbackPrinter.h"

namespace zqrp {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::HttpTestServer;

// The client's log entries as "I|title|message" or "E|title|message".
struct Entries {
  std::vector<std::string> lines;
  // The lambda captures this, so the Entries object must outlive every request the client logs
  // while attached; assigning replaces any earlier fOnWriteLog.
  void Attach(ZQ_HttpClient& aClient) {
    aClient.fOnWriteLog = [this](tZQ_MessageType aType, const std::string& aTitle,
                                 const std::string& aMessage) {
      lines.push_back(std::string(aType == let_error ? "E|" : "I|") + aTitle + "|" + aMessage);
    };
  }
};

// Routes by exact target: /missing gives 404 with a two-byte body, /moved gives 302 with a
// Location header and no body, and any other path gives an XML body with the default status, which
// the tests expect to be 200 OK.
HttpResponse Answer(const HttpRequest& aRequest) {
  HttpResponse response;
  if (aRequest.target == "/missing") {
    response.status = 404;
    response.reason = "Not Found";
    response.body = "no";
  } else if (aRequest.target == "/moved") {
    response.status = 302;
    response.reason = "Found";
    response.headers.push_back("Location: /elsewhere");
  } else {
    response.contentType = "application/xml";
    response.body = "<ok/>";
  }
  return response;
}

TEST(ZQHttpClient, PostsAndLogs) {
  HttpTestServer server(Answer);
  ZQ_HttpClient client;
  Entries entries;
  entries.Attach(client);
  client.fContentType = "application/xml";
  EXPECT_TRUE(client.Post(server.Url("/print"), "<doc/>"));
  EXPECT_EQ(client.fLastStatusCode, 200);
  EXPECT_EQ(client.fLastStatusText, "OK");
  EXPECT_EQ(client.fResponse, "<ok/>");
  EXPECT_EQ(client.fResponseContentType, "application/xml");
  // The log shows the URL, then the sent body with its length in brackets (6 for <doc/>), then the
  // reply with its length (5 for <ok/>).
  EXPECT_EQ(entries.lines, (std::vector<std::string>{"I|Write|" + server.Url("/print"),
                                                     "I|Write [6]|<doc/>", "I|Read [5]|<ok/>"}));
  // An XML content type goes out with a UTF-8 charset appended.
  EXPECT_EQ(server.Requests()[0].Header("content-type"), "application/xml; charset=utf-8");

  // Other content types go as a form body; JSON as JSON.
  client.fContentType = "text/plain";
  EXPECT_TRUE(client.Post(server.Url("/print"), "a=1"));
  client.fContentType = "application/json";
  EXPECT_TRUE(client.Post(server.Url("/print"), "{}"));
  EXPECT_EQ(server.Requests()[1].Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(server.Requests()[2].Header("content-type"), "application/json");
}

TEST(ZQHttpClient, FailuresAndRedirections) {
  HttpTestServer server(Answer);
  ZQ_HttpClient client;
  Entries entries;
  entries.Attach(client);
  // A 404 makes Post return false, but the body read is still logged, followed by an error entry
  // that joins code and reason.
  EXPECT_FALSE(client.Post(server.Url("/missing"), ""));
  EXPECT_EQ(client.fLastStatusCode, 404);
  EXPECT_EQ(client.fLastStatusText, "Not Found");
  EXPECT_EQ(entries.lines,
            (std::vector<std::string>{"I|Write|" + server.Url("/missing"), "I|Read [2]|no",
                                      "E|HTTP Error|404 - Not Found"}));
  // A redirection is neither followed nor a failure.
  EXPECT_TRUE(client.Post(server.Url("/moved"), ""));
  EXPECT_EQ(client.fLastStatusCode, 302);
  // Only two requests in all, /missing and /moved, so the Location target was never fetched.
  EXPECT_EQ(server.Requests().size(), 2u);

  // Nothing answers on this port, as the expected connect failure shows; the status fields then
  // carry a transport error number and its text instead of an HTTP status.
  const test::net::ClosedLoopbackPort closed;
  entries.lines.clear();
  EXPECT_FALSE(client.Get("http://127.0.0.1:" + std::to_string(closed.Port()) + "/"));
  EXPECT_EQ(client.fLastStatusCode, 7);
  EXPECT_EQ(client.fLastStatusText, "Couldn't connect to server");
  EXPECT_EQ(entries.lines.back(), "E|HTTP Error|7 - Couldn't connect to server");
}

TEST(ZQHttpClient, BearerTokenAndCookies) {
  HttpTestServer server([](const HttpRequest& aRequest) {
    // A request without the expected bearer token gets a challenge; an authorised one is answered
    // with a session cookie.
    if (!HttpTestServer::Authorised(aRequest, "Bearer", "", "t0ken"))
      return HttpTestServer::Challenge("Bearer");
    HttpResponse response;
    response.headers.push_back("Set-Cookie: session=42");
    return response;
  });
  ZQ_HttpClient client;
  client.fAuthType = at_Bearer;
  client.fBearer = "t0ken";
  // With cookie handling on, the cookie set in the reply to /a is sent back with /b.
  EXPECT_TRUE(client.ManageCookies());
  EXPECT_TRUE(client.Get(server.Url("/a")));
  EXPECT_TRUE(client.Get(server.Url("/b")));
  EXPECT_EQ(server.Requests()[1].Header("cookie"), "session=42");
}

}  // namespace
}  // namespace zqrp
