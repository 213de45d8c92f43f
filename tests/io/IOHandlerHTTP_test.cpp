/*
 * Tests kIOHandler_HTTP against a local HTTP test server. Each case builds a kConnection, makes a
 * handler that logs into a temporary folder and connects it, posts with Write, and then checks the
 * handler's response and error fields, the requests the server saw, and the log. The log is read
 * only after the handler is destroyed, when it is complete.
 */
#include "io/IOHandlerHTTP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "HttpTestServer.h"
#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/Exception.h"
#include "io/LoopbackPrinter.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::HttpRequest;
using test::HttpResponse;
using test::HttpTestServer;

kConnection HttpConnection(const std::string& aURL) {
  kConnection connection;
  connection.fConnectionType = zqConnectionType::HTTP;
  connection.fURL = aURL;
  // A connect timeout of 2000 ms and a read timeout of 1000 ms let the silent-server case fail
  // quickly.
  connection.SetConnectTimeout(2000);
  connection.SetReadTimeout(1000);
  return connection;
}

class HttpHandler : public ::testing::Test {
 protected:
  HttpHandler() : fFolder("httphandler_") {}

  std::unique_ptr<kIOHandler_HTTP> Handler(const kConnection& aConnection) {
    auto handler = std::make_unique<kIOHandler_HTTP>(aConnection, fFolder.Path().string(), "Http");
    // Connect is called here, so tests can call Write right away.
    handler->Connect();
    return handler;
  }
  // The log, complete once the handler is gone.
  std::string Log() const {
    std::string all;
    for (const auto& entry : fs::directory_iterator(fFolder.Path())) {
      all += test::ReadFile(entry.path());
    }
    return all;
  }

  test::TemporaryFolder fFolder;
};

TEST_F(HttpHandler, URLOfTheConnection) {
  struct Case {
    std::string url, address;
    int port;
    std::string expected;
  };
  // fURL wins when set; otherwise the address is used, with ":port" added only when the port is
  // not 0.
  const Case cases[] = {
      {"http://printer/x", "10.0.0.5", 8000, "http://printer/x"},
      {"", "10.0.0.5", 8000, "10.0.0.5:8000"},
      {"", "10.0.0.5", 0, "10.0.0.5"},
  };
  for (const Case& c : cases) {
    kConnection connection = HttpConnection(c.url);
    connection.fAddress = c.address;
    connection.fPort = c.port;
    EXPECT_EQ(kIOHandler_HTTP(connection, "", "").URL(), c.expected) << c.expected;
  }
}

TEST_F(HttpHandler, StatusTexts) {
  // Codes outside the handler's table, such as 0, 299 and 999, give "Unknown"; 207 and 208 share
  // one text.
  const std::pair<int, std::string> cases[] = {
      {100, "Continue"},
      {200, "OK"},
      {207, "Multi-Status (WebDAV)"},
      {208, "Multi-Status (WebDAV)"},
      {305, "Use Proxy "},
      {404, "Not Found"},
      {418, "I'm a teapot"},
      {500, "Internal Server Error"},
      {511, "Network Authentication Required"},
      {0, "Unknown"},
      {299, "Unknown"},
      {999, "Unknown"},
  };
  kIOHandler_HTTP handler(HttpConnection("http://x"), "", "");
  for (const auto& [code, text] : cases) EXPECT_EQ(handler.DecodeError(code), text) << code;
}

TEST_F(HttpHandler, PostsAndKeepsTheAnswer) {
  HttpTestServer server([](const HttpRequest&) {
    HttpResponse response;
    response.body = "<ok/>";
    return response;
  });
  {
    auto handler = Handler(HttpConnection(server.Url("/print")));
    handler->SetContentType("text/xml; charset=utf-8");
    handler->SetParameter("X-Till", "07");
    // Header names match regardless of case, so the lowercase name replaces the earlier value.
    handler->SetParameter("x-till", "08");  // replaces the first
    EXPECT_TRUE(handler->Write("<doc>è</doc>"));
    EXPECT_EQ(handler->Response(), "<ok/>");
    EXPECT_EQ(handler->ResponseCode(), 200);
    EXPECT_FALSE(handler->ErrorFound());
    EXPECT_TRUE(handler->Write("<doc>2</doc>"));
    EXPECT_TRUE(handler->GetConnected());
    EXPECT_TRUE(handler->Disconnect());
    EXPECT_FALSE(handler->GetConnected());
    EXPECT_EQ(ErrorOf([&] { handler->ReadAll(); }), "ReadAll Unsupported");
    EXPECT_EQ(ErrorOf([&] { handler->InputBufferContainsData(); }),
              "InputBufferContainsData Unsupported");
    // A value containing CR LF, or a name containing a space, is rejected with an exception.
    EXPECT_EQ(ErrorOf([&] { handler->SetParameter("X-Bad", "a\r\nInjected: 1"); }),
              "HTTP header [X-Bad] is not valid");
    EXPECT_EQ(ErrorOf([&] { handler->SetParameter("Bad Name", "a"); }),
              "HTTP header [Bad Name] is not valid");
  }
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/print");
  EXPECT_EQ(requests[0].body, "<doc>è</doc>");
  EXPECT_EQ(requests[0].Header("content-type"), "text/xml; charset=utf-8");
  EXPECT_EQ(requests[0].Header("x-till"), "08");
  // The second post went on the same connection.
  EXPECT_EQ(requests[1].connection, 1);
  // The second post reused the first connection, since the server saw only one.
  EXPECT_EQ(server.Connections(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find(" - URL=" + server.Url("/print") + "\r\n"), std::string::npos) << log;
  // The logged length is in bytes: "<doc>è</doc>" is 5 + 2 + 6 = 13 because è takes two bytes in
  // UTF-8.
  EXPECT_NE(log.find(" - Write [13]:<doc>è</doc>\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" - Read:ResponseCode:200\r\n<ok/>\r\n"), std::string::npos) << log;
}

TEST_F(HttpHandler, FailedPostsAreRecorded) {
  HttpTestServer server([](const HttpRequest& aRequest) {
    HttpResponse response;
    if (aRequest.target == "/missing") {
      response.status = 404;
      response.reason = "Not Found";
    } else if (aRequest.target == "/broken") {
      response.status = 500;
      response.reason = "Internal Server Error";
    } else if (aRequest.target == "/moved") {
      response.status = 302;
      response.reason = "Found";
      response.headers.push_back("Location: /elsewhere");
    } else {
      // Any other path gets no answer, so the post ends on the read timeout.
      response.silent = true;
    }
    return response;
  });
  struct Case {
    std::string path;
    int code;
    std::string error;
  };
  // ErrorMessage is the status line or transport text followed by the code's text from
  // DecodeError. That is why "Not Found" appears twice for 404, and why a timeout with code 0 ends
  // in "Unknown".
  const Case cases[] = {
      {"/missing", 404, "HTTP/1.1 404 Not Found Not Found"},
      {"/broken", 500, "HTTP/1.1 500 Internal Server Error Internal Server Error"},
      {"/moved", 302, "HTTP/1.1 302 Found Found"},
      {"/silent", 0, "Timeout was reached Unknown"},
  };
  for (const Case& c : cases) {
    auto handler = Handler(HttpConnection(server.Url(c.path)));
    EXPECT_FALSE(handler->Write("x")) << c.path;
    EXPECT_TRUE(handler->ErrorFound()) << c.path;
    EXPECT_EQ(handler->ErrorCode(), c.code) << c.path;
    EXPECT_EQ(handler->ErrorMessage(), c.error) << c.path;
    EXPECT_EQ(handler->ResponseCode(), c.code) << c.path;
  }
  // Redirections are not followed.
  for (const HttpRequest& request : server.Requests()) EXPECT_NE(request.target, "/elsewhere");

  // Nothing listens on this loopback port, so the connection is refused and no HTTP code is set.
  const test::net::ClosedLoopbackPort port;
  const int closed = port.Port();
  auto refused = Handler(HttpConnection("http://127.0.0.1:" + std::to_string(closed) + "/"));
  EXPECT_FALSE(refused->Write("x"));
  EXPECT_EQ(refused->ErrorCode(), 0);
  EXPECT_EQ(refused->ErrorMessage(), "Couldn't connect to server Unknown");
  // Destroying the handler completes its log before the log is searched.
  refused.reset();
  // The log tells the particulars.
  EXPECT_NE(Log().find(" - ERROR - Post Error:Failed to connect to 127.0.0.1 port " +
                       std::to_string(closed) + " after "),
            std::string::npos)
      << Log();
}

TEST_F(HttpHandler, Authentication) {
  struct Case {
    zqHTTPAuthType type;
    std::string scheme;
  };
  const Case cases[] = {{at_Basic, "Basic"}, {at_Digest, "Digest"}, {at_Bearer, "Bearer"}};
  for (const Case& c : cases) {
    // The server accepts only the right user and password for the scheme and otherwise returns its
    // challenge.
    HttpTestServer server([&](const HttpRequest& aRequest) {
      if (!HttpTestServer::Authorised(aRequest, c.scheme, "till", "s3cret!"))
        return HttpTestServer::Challenge(c.scheme);
      return HttpResponse{};
    });
    {
      kConnection connection = HttpConnection(server.Url("/cgi-bin/epos/service.cgi"));
      connection.fAuthType = c.type;
      connection.fUser = "till";
      connection.fPassword = "s3cret!";
      auto handler = Handler(connection);
      EXPECT_TRUE(handler->Write("<doc/>")) << c.scheme << " " << handler->ErrorMessage();
      kConnection wrong = connection;
      wrong.fPassword = "wrong";
      auto refused = Handler(wrong);
      EXPECT_FALSE(refused->Write("<doc/>")) << c.scheme;
      EXPECT_EQ(refused->ErrorCode(), 401) << c.scheme;
    }
    const auto requests = server.Requests();
    // Basic and bearer credentials go with the first request; digest answers a challenge.
    EXPECT_EQ(requests.size(), c.type == at_Digest ? 4u : 2u) << c.scheme;
    EXPECT_EQ(requests[0].Header("authorization").empty(), c.type == at_Digest) << c.scheme;
    // The password must never appear in the log.
    EXPECT_EQ(Log().find("s3cret!"), std::string::npos) << c.scheme;
    // Clearing the folder means the next scheme's password check reads only that scheme's log.
    fs::remove_all(fFolder.Path());
  }
}

TEST_F(HttpHandler, TlsVerificationOffIsLogged) {
  kConnection connection = HttpConnection("https://127.0.0.1:9/");
  connection.fTlsVerify = false;
  { Handler(connection); }
  EXPECT_NE(Log().find(" - WARNING - TLS certificate verification is off for this printer "
                       "(TlsVerify=false)\r\n"),
            std::string::npos)
      << Log();
}

}  // namespace
}  // namespace zqrp
