// Printing on an ePOS-Print printer over HTTP through the built library: a loopback HTTP server
// of the test stands for the printer's web service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "HttpTestServer.h"
#include "Library.h"
#ifndef _WIN32
#include "TlsFront.h"
#endif

namespace zqrp_abi {
namespace {

using zqrp::test::HttpRequest;
using zqrp::test::HttpResponse;
using zqrp::test::HttpTestServer;

const char* const kServicePath = "/cgi-bin/epos/service.cgi";

std::string Answer(bool aSuccess, const std::string& aCode) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><response "
         "success=\"" +
         std::string(aSuccess ? "true" : "false") + "\" code=\"" + aCode +
         "\" status=\"251658262\" battery=\"0\" "
         "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"/></s:Body></s:Envelope>";
}

HttpResponse Success(const HttpRequest&) {
  HttpResponse response;
  response.body = Answer(true, "");
  return response;
}

class EPosPrinter : public ::testing::Test {
 protected:
  // Opens a device with protocol epos on the server (connection by Address and Port, or URL).
  int Open(HttpTestServer& aServer, const std::string& aConnection = "") {
    const Result result =
        Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>E" +
                         std::to_string(aServer.Port()) + "</LogId><Connection><Type>HTTP</Type>" +
                         (aConnection.empty() ? "<Address>127.0.0.1</Address><Port>" +
                                                    std::to_string(aServer.Port()) + "</Port>"
                                              : aConnection) +
                         "<ConnectTimeout>2000</ConnectTimeout><ReadTimeout>1000</ReadTimeout>"
                         "</Connection><Parameters><Protocol>epos</Protocol><LineLength>42"
                         "</LineLength></Parameters></r>");
    EXPECT_EQ(result.status, 0) << result.error;
    fLogFile = Between(result.output, "<LogFileName>", "</LogFileName>");
    return std::stoi(Between(result.output, "<Handle>", "</Handle>"));
  }
  static std::string Request(int aHandle, const std::string& aBody) {
    return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters/>" + aBody + "</r>";
  }
  static Result PrintSmall(int aHandle) {
    return Call("PRINTNFR", Request(aHandle,
                                    "<NFReceipt><Lines><Text><Value>CIAO</Value><Alignment>left"
                                    "</Alignment></Text></Lines></NFReceipt>"));
  }
  void Close(int aHandle) { EXPECT_EQ(Call("CLOSE", Request(aHandle, "")).status, 0); }

  std::string fLogFile;
};

TEST_F(EPosPrinter, NonFiscalReceiptIsPostedToTheService) {
  HttpTestServer server(Success);
  const int handle = Open(server);
  const Result result =
      Call("PRINTNFR",
           Request(handle,
                   "<NFReceipt><Lines><Text><Value>Caffè &amp; cornetto</Value><Alignment>center"
                   "</Alignment><Effects>bold,underline</Effects></Text><Barcode><Value>"
                   "1234567</Value><Type>ean8</Type></Barcode><Barcode><Value>https://e.it/r?1"
                   "</Value><Type>qrcode</Type></Barcode></Lines></NFReceipt>"));
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  Close(handle);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kServicePath);
  EXPECT_EQ(requests[0].Header("content-type"), "text/xml; charset=utf-8");
  const std::string text =
      "<text lang=\"\" font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" width=\"1\" "
      "height=\"1\" reverse=\"false\" ";
  EXPECT_EQ(requests[0].body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
            "<parameter xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><devid>TMT30"
            "</devid><timeout>10000</timeout></parameter></s:Header><s:Body><epos-print "
            "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">"
            // The built-in layout's logo, the centred line (placed by the layout), the barcode,
            // the QR code, the closing blank line, the cut.
            "<logo key1=\"32\" key2=\"32\" align=\"center\"/>" +
                text +
                "em=\"true\" ul=\"true\" align=\"left\">             Caffè &amp; cornetto"
                "</text><feed/><barcode type=\"ean8\" hri=\"below\" font=\"font_a\" "
                "width=\"3\" height=\"65\" align=\"center\" rotate=\"false\">1234567"
                "</barcode><feed/><symbol type=\"qrcode_model_2\" width=\"7\" "
                "height=\"65\" align=\"center\" rotate=\"false\">https://e.it/r?1"
                "</symbol><feed/>" +
                text + "em=\"false\" ul=\"false\" align=\"left\">" + std::string(21, ' ') +
                "</text><feed/><cut type=\"feed\"/></epos-print></s:Body></s:Envelope>\r\n");
}

TEST_F(EPosPrinter, FiscalReceiptsOnOneConnection) {
  HttpTestServer server(Success);
  const int handle = Open(server, "<URL>" + server.Url() + "</URL>");
  const std::string receipt =
      "<Receipt><Type>Sale</Type><StoreCode>1</StoreCode><TillCode>2</TillCode><Number>7"
      "</Number><Lines><ProductSale><Description>PANE</Description><Quantity>1</Quantity>"
      "<Price>2.50</Price><Amount>2.50</Amount><TaxCode>1000</TaxCode></ProductSale></Lines>"
      "<Taxes><Tax><Type>VAT</Type><Code>1000</Code><Rate>10</Rate></Tax></Taxes><Payments>"
      "<Payment><Type>Cash</Type><Amount>2.50</Amount></Payment></Payments></Receipt>";
  for (int i = 0; i < 2; ++i) {
    const Result result = Call("PRINTFR", Request(handle, receipt));
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Between(result.output, "<ReceiptNumber>", "</ReceiptNumber>"), "7");
  }
  const Result drawer = Call("OPENDR", Request(handle, "<Drawer><Number>1</Number></Drawer>"));
  EXPECT_EQ(drawer.status, 0) << drawer.error;
  Close(handle);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const HttpRequest& request : requests) {
    EXPECT_EQ(request.target, kServicePath);
    EXPECT_EQ(request.connection, 1);  // one connection for the three posts
  }
  EXPECT_NE(requests[0].body.find(">PANE"), std::string::npos) << requests[0].body;
  EXPECT_NE(requests[2].body.find("<pulse drawer=\"drawer_1\" time=\"pulse_100\"/>"),
            std::string::npos)
      << requests[2].body;
}

TEST_F(EPosPrinter, DigestAuthenticationAndNoPasswordInTheLog) {
  if (UnderWine()) GTEST_SKIP() << "Wine has no digest security package";
  HttpTestServer server([](const HttpRequest& aRequest) {
    if (!HttpTestServer::Authorised(aRequest, "Digest", "epson", "Pa55-word")) {
      return HttpTestServer::Challenge("Digest");
    }
    return Success(aRequest);
  });
  const int handle =
      Open(server, "<Address>127.0.0.1</Address><Port>" + std::to_string(server.Port()) +
                       "</Port><AuthType>Digest</AuthType><User>epson</User>"
                       "<Password>Pa55-word</Password>");
  const Result result = PrintSmall(handle);
  EXPECT_EQ(result.status, 0) << result.error;
  Close(handle);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("authorization"), "");
  EXPECT_EQ(requests[1].Header("authorization").rfind("Digest username=\"epson\"", 0), 0u);
  std::ifstream in(fLogFile, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("kIOHandler_HTTP"), std::string::npos);
  EXPECT_EQ(log.find("Pa55-word"), std::string::npos) << log;
}

TEST_F(EPosPrinter, PrinterErrorsBecomeTheCallsError) {
  struct Case {
    std::string name;
    HttpResponse response;
    std::string error;
  };
  const auto answer = [](int aStatus, const std::string& aReason, const std::string& aBody) {
    HttpResponse response;
    response.status = aStatus;
    response.reason = aReason;
    response.body = aBody;
    return response;
  };
  const Case cases[] = {
      {"cover open", answer(200, "OK", Answer(false, "EPTR_COVER_OPEN")),
       "EPTR_COVER_OPEN - Cover open error occurred."},
      {"unknown code", answer(200, "OK", Answer(false, "XYZ")), "XYZ - Unknown error"},
      {"not XML", answer(200, "OK", "<html><body>proxy"),
       "XML parse error: Start-end tags mismatch (line 1, column 17)"},
      {"no response", answer(200, "OK", "<html><body>proxy</body></html>"),
       "The printer's answer holds no ePOS-Print response"},
      {"404", answer(404, "Not Found", ""), "HTTP/1.1 404 Not Found Not Found"},
      {"500", answer(500, "Internal Server Error", ""),
       "HTTP/1.1 500 Internal Server Error Internal Server Error"},
  };
  for (const Case& c : cases) {
    HttpTestServer server([&](const HttpRequest&) { return c.response; });
    const int handle = Open(server);
    const Result result = PrintSmall(handle);
    EXPECT_EQ(result.status, -1) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    Close(handle);
  }
}

TEST_F(EPosPrinter, AServerThatNeverAnswers) {
  HttpTestServer server([](const HttpRequest&) {
    HttpResponse response;
    response.silent = true;
    return response;
  });
  const int handle = Open(server);
  const Result result = PrintSmall(handle);
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.error, "Timeout was reached Unknown");
  Close(handle);
}

// HTTPS to a printer with a certificate of its own: refused unless its authority is trusted
// (ZQRP_CA_FILE, a setting of the process: checked in a till of its own) or the connection
// turns verification off.
#ifndef _WIN32
TEST_F(EPosPrinter, HttpsPrinterIsVerified) {
  HttpTestServer server(Success);
  const auto folder =
      std::filesystem::path(::testing::TempDir()) / ("epos_tls_" + std::to_string(::getpid()));
  const zqrp::test::TlsFront tls(folder, server.Port());
  ASSERT_TRUE(tls.Ready());
  const std::string url = "<URL>https://localhost:" + std::to_string(tls.Port()) + "</URL>";

  const int verified = Open(server, url);
  const Result refused = PrintSmall(verified);
  EXPECT_EQ(refused.status, -1);
  EXPECT_EQ(refused.error, "SSL peer certificate or SSH remote key was not OK Unknown");
  Close(verified);
  EXPECT_EQ(server.Requests().size(), 0u);

  const int unverified = Open(server, url + "<TlsVerify>false</TlsVerify>");
  const Result accepted = PrintSmall(unverified);
  EXPECT_EQ(accepted.status, 0) << accepted.error;
  Close(unverified);
  EXPECT_EQ(server.Requests().size(), 1u);

  // A till that trusts the printer's authority.
  std::ofstream(folder / "open.xml")
      << "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>T</LogId><Connection><Type>HTTP</Type>" << url
      << "</Connection><Parameters><Protocol>epos</Protocol></Parameters></r>";
  std::ofstream(folder / "print.xml")
      << "<r><Handle>@HANDLE@</Handle><NFReceipt><Lines><Text><Value>CIAO</Value><Alignment>left</"
         "Alignment></Text>"
         "</Lines></NFReceipt></r>";
  std::ofstream(folder / "close.xml") << "<r><Handle>@HANDLE@</Handle></r>";
  const std::string command =
      "cd '" + folder.string() + "' && ZQRP_HOME='" + folder.string() + "' ZQRP_MAILQUEUE='" +
      (folder / "queue").string() + "' ZQRP_CA_FILE='" + tls.CertificateFile().string() + "' '" +
      ZQRP_MAIL_WORKER + "' '" + ZQRP_LIBRARY_PATH +
      "' OPEN=open.xml PRINTNFR=print.xml CLOSE=close.xml > worker.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << [&] {
    std::ifstream in(folder / "worker.out");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  EXPECT_EQ(server.Requests().size(), 2u);
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace zqrp_abi
