/*
 * Tests for the ePOS driver, which builds a whole document as one XML SOAP request in its text
 * buffer. BeginDocument starts a request, each drawing or control call appends an element, and
 * EndPage closes the envelope, leaving a single line. Expected requests are built by wrapping
 * command elements in kHead and kTail. Other tests check the table of printer error codes and how
 * ProcessResponse finds the response element by its namespace and sets ErrorMessage. They also
 * check HTTPPrint against loopback servers, and that every other output refuses with an exception.
 */
#include "printdrivers/PrintDriverePos.h"

#include <gtest/gtest.h>

#include <string>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "base/Base64.h"
#include "base/Xml.h"

namespace zqrp {
namespace {

// The request around its commands, as the printer receives it.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
    "<parameter xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><devid>TMT30</devid>"
    "<timeout>10000</timeout></parameter></s:Header><s:Body>"
    "<epos-print xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">";
// kTail closes what kHead opens, so Request gives the complete text of a document holding exactly
// aCommands.
const std::string kTail = "</epos-print></s:Body></s:Envelope>";
std::string Request(const std::string& aCommands) {
  return kHead + aCommands + kTail;
}

const std::string kEposNamespace = "http://www.epson-pos.com/schemas/2011/03/epos-print";
const std::string kSoapNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
// The message expected whenever an answer parses as XML but has no response element in the ePOS
// namespace inside the SOAP body.
const std::string kNoResponse = "The printer's answer holds no ePOS-Print response";

// A driver in the state the generic driver leaves it before drawing a receipt.
class EPos : public ::testing::Test {
 protected:
  // Calls document, page, print mode and narrow spacing in order, then passes the same name as
  // character set and code page. An empty name gives the empty lang attribute seen in the first
  // test.
  void Begin(zqPDPrintMode aMode = pdpm_cutter, const std::string& aCharset = "") {
    fDriver.BeginDocument();
    fDriver.BeginPage();
    fDriver.SetPrintMode(aMode);
    fDriver.SetLineSpacing(pdls_Narrow);
    fDriver.SetCharacterSet(aCharset);
    fDriver.SetCodePage(aCharset);
  }
  // The document as the text buffer holds it after EndPage: one line.
  std::string End() {
    fDriver.EndPage();
    EXPECT_EQ(fDriver.RawText().size(), 1u);
    // Falling back to an empty string keeps a wrong line count a plain failure rather than a call
    // to front() on an empty vector.
    return fDriver.RawText().empty() ? std::string() : fDriver.RawText().front();
  }
  void Barcode(zqPDBarcodeType aType, const std::string& aValue, bool aPrintText = true,
               zqPDJustification aJustification = pdj_center) {
    // Every barcode here uses 2 as module width and 12 mm height, with zero for degrees and QR
    // version.
    fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, aType, aValue, aPrintText, 0, aJustification, 0);
  }
  kPrintDriverePos fDriver;
};

TEST_F(EPos, OneTextLineWithCut) {
  Begin();
  // The font name passes through unchanged, and with the last flag true a <feed/> follows the
  // text. Cutter mode appends the cut at EndPage.
  fDriver.AddText(0, 0, pdl_mm, "ABC", "font_a", 1, 1, 0, pdc_Black, pdj_left, {}, true);
  EXPECT_EQ(
      End(),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<s:Envelope "
      "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header><parameter "
      "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><devid>TMT30</devid><timeout>"
      "10000</timeout></parameter></s:Header><s:Body><epos-print "
      "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><text lang=\"\" "
      "font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" width=\"1\" height=\"1\" "
      "reverse=\"false\" em=\"false\" ul=\"false\" "
      "align=\"left\">ABC</text><feed/><cut type=\"feed\"/></epos-print></s:Body></s:Envelope>");
  // After the document the driver is in string mode and reports 203 dpi.
  EXPECT_EQ(fDriver.OutputMode(), omString);
  EXPECT_EQ(fDriver.DPI(), 203);
}

TEST_F(EPos, EveryCommandKind) {
  // Delayed cut ends the request with the same cut as cutter mode. The lang attribute keeps "IT"
  // as given, while Charset() reports it in lower case.
  Begin(pdpm_delayedcut, "IT");
  // Zero width becomes 1 and height 2 stays. White turns reverse on, bold sets em and underline
  // sets ul, while italic adds nothing. Justify is sent as centre alignment.
  fDriver.AddText(0, 0, pdl_mm, "TOTALE", "font_b", 2, 0, 0, pdc_White, pdj_justify,
                  {pdte_bold, pdte_underline, pdte_italic}, true);
  // The five XML special characters are escaped and the euro sign stays UTF-8; with the last flag
  // false no <feed/> follows.
  fDriver.AddText(0, 0, pdl_mm, "A&B <C> \"D\" 'E' \xE2\x82\xAC", "font_a", 0, 3, 0, pdc_Black,
                  pdj_right, {}, false);
  // Empty text becomes a self-closing text element, still followed by its feed.
  fDriver.AddText(0, 0, pdl_mm, "", "font_a", 1, 1, 0, pdc_Black, pdj_left, {}, true);
  // The helper's text flag defaults to true, which gives hri below. Each barcode is followed by a
  // feed, and Code 128 values get the "{B" prefix.
  Barcode(pdbt_Code128, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  Barcode(pdbt_Interleaved2of5, "1234567890", false, pdj_left);
  Barcode(pdbt_Ean13, "400638133393");
  Barcode(pdbt_Ean13, "400638133393", false);
  // A QR code becomes a model 2 symbol element with width 7 and the same height of 65, and the
  // ampersand in its value is escaped.
  Barcode(pdbt_QrCode, "https://x.it/?a=1&b=2", true);
  // Line ends are truncated toward zero: 0.9 to 0, 800.7 to 800 and -1.5 to -1. Width 1 gives the
  // thin style and 3 the thick one, and the colour adds no attribute.
  fDriver.AddLine(0.9, 0, 800.7, 0, pdl_mm, 1, pdc_Black);
  fDriver.AddLine(-1.5, 3, 40, 3, pdl_dots, 3, pdc_White);
  // A 10 x 10 picture: a diagonal of dark grey (126), a red pixel (dark), a green pixel and a
  // grey of 127 (both light), a black corner.
  platform::Bitmap picture(10, 10);
  for (int i = 0; i < 10; ++i) picture.SetPixel(i, i, {126, 126, 126});
  picture.SetPixel(9, 0, {255, 0, 0});
  picture.SetPixel(8, 1, {0, 255, 0});
  picture.SetPixel(0, 2, {127, 127, 127});
  picture.SetPixel(0, 9, platform::kBlack);
  // The 10 x 10 picture is padded to 16 x 16 at one bit per pixel and sent as Base64 inside the
  // image element.
  fDriver.AddBitmap(0, 0, pdl_mm, 10, 10, picture, pdj_center);
  // The stored image keeps both key codes and is centred; OpenDrawer then adds the pulse for the
  // first drawer.
  fDriver.AddNVImage(32, 33);
  fDriver.OpenDrawer();
  EXPECT_EQ(fDriver.Charset(), "it");
  EXPECT_EQ(
      End(),
      Request("<text lang=\"IT\" font=\"font_b\" smooth=\"true\" dw=\"false\" dh=\"false\" "
              "width=\"1\" height=\"2\" reverse=\"true\" em=\"true\" ul=\"true\" "
              "align=\"center\">TOTALE</text><feed/>"
              "<text lang=\"IT\" font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" "
              "width=\"3\" height=\"1\" reverse=\"false\" em=\"false\" ul=\"false\" "
              "align=\"right\">A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos; \xE2\x82\xAC</text>"
              "<text lang=\"IT\" font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" "
              "width=\"1\" height=\"1\" reverse=\"false\" em=\"false\" ul=\"false\" "
              "align=\"left\"/><feed/>"
              "<barcode type=\"code128\" hri=\"below\" font=\"font_a\" width=\"1\" height=\"65\" "
              "align=\"center\" rotate=\"false\">{BABCDEFGHIJKLMNOPQRSTUVWXY</barcode><feed/>"
              "<barcode type=\"itf\" hri=\"none\" font=\"font_a\" width=\"3\" height=\"65\" "
              "align=\"left\" rotate=\"false\">1234567890</barcode><feed/>"
              "<barcode type=\"ean13\" hri=\"below\" font=\"font_a\" width=\"3\" height=\"65\" "
              "align=\"center\" rotate=\"false\">400638133393</barcode><feed/>"
              "<barcode type=\"ean13\" hri=\"none\" font=\"font_a\" width=\"3\" height=\"65\" "
              "align=\"center\" rotate=\"false\">400638133393</barcode><feed/>"
              "<symbol type=\"qrcode_model_2\" width=\"7\" height=\"65\" align=\"center\" "
              "rotate=\"false\">https://x.it/?a=1&amp;b=2</symbol><feed/>"
              "<hline x1=\"0\" x2=\"800\" style=\"thin\"/><feed/>"
              "<hline x1=\"-1\" x2=\"40\" style=\"thick\"/><feed/>"
              "<image width=\"16\" height=\"16\" align=\"center\">"
              "gEBAACAAEAAIAAQAAgABAACAgEAAAAAAAAAAAAAAAAA=</image>"
              "<logo key1=\"32\" key2=\"33\" align=\"center\"/>"
              "<pulse drawer=\"drawer_1\" time=\"pulse_100\"/>"
              "<cut type=\"feed\"/>"));
}

// Concatenates aText aCount times; a count of zero or less gives an empty string.
std::string Repeat(const std::string& aText, int aCount) {
  std::string text;
  for (int i = 0; i < aCount; ++i) text += aText;
  return text;
}

// For Code 128 the width follows the value's length in characters: 25 or 21 give 1, 20 or 13 give
// 2, and 12 gives 3. Every other type gets 3. Data Matrix gets no type attribute, and its value is
// escaped like text.
TEST_F(EPos, BarcodeTypesAndWidths) {
  struct Case {
    zqPDBarcodeType type;
    std::string value;
    std::string typeName;  // empty: no type attribute
    std::string width;
    std::string text;
  };
  const Case cases[] = {
      {pdbt_Code128, Repeat("A", 25), "code128", "1", "{B" + Repeat("A", 25)},
      {pdbt_Code128, Repeat("A", 21), "code128", "1", "{B" + Repeat("A", 21)},
      {pdbt_Code128, Repeat("A", 20), "code128", "2", "{B" + Repeat("A", 20)},
      {pdbt_Code128, Repeat("A", 13), "code128", "2", "{B" + Repeat("A", 13)},
      {pdbt_Code128, Repeat("A", 12), "code128", "3", "{B" + Repeat("A", 12)},
      // Characters count, not bytes: 12 euro signs are 36 bytes.
      {pdbt_Code128, Repeat("\xE2\x82\xAC", 12), "code128", "3", "{B" + Repeat("\xE2\x82\xAC", 12)},
      {pdbt_Ean8, "1234567", "ean8", "3", "1234567"},
      {pdbt_Code39, "ABC-123", "code39", "3", "ABC-123"},
      {pdbt_UpcA, "01234567890", "upc_a", "3", "01234567890"},
      {pdbt_UpcE, "0123456", "upc_e", "3", "0123456"},
      {pdbt_Interleaved2of5, Repeat("1", 30), "itf", "3", Repeat("1", 30)},
      {pdbt_DataMatrix, "X<Y", "", "3", "X&lt;Y"},
  };
  for (const Case& c : cases) {
    Begin(pdpm_tearoff);
    // 0.5 inch at 203 dpi is 101 dots; the module width, degrees and QR version are not used.
    fDriver.AddBarcode(0, 0, pdl_in, 9, 0.5, c.type, c.value, false, 90, pdj_right, 5);
    const std::string type = c.typeName.empty() ? "" : "type=\"" + c.typeName + "\" ";
    // 0.5 inch gives height 71 here and 12 mm (95 dots) gives 65 elsewhere, so the height sent is
    // 30 less than the length in dots.
    EXPECT_EQ(End(), Request("<barcode " + type + "hri=\"none\" font=\"font_a\" width=\"" +
                             c.width + "\" height=\"71\" align=\"right\" rotate=\"false\">" +
                             c.text + "</barcode><feed/>"))
        << c.value;
  }
}

// Both sides of a picture are rounded up to a multiple of 8: 10 x 10 to 16 x 16, 8 x 1 to 8 x 8,
// 17 x 8 to 24 x 8, and 1 x 9 to 8 x 16. At one bit per pixel, Base64 takes 4 characters per 3
// bytes rounded up: 32 bytes give 44, 8 give 12, 24 give 32, and 16 give 24.
TEST_F(EPos, BitmapSizes) {
  struct Case {
    int width, height;
    std::string attributes;
    std::size_t base64;
  };
  const Case cases[] = {{10, 10, "width=\"16\" height=\"16\"", 44},
                        {8, 1, "width=\"8\" height=\"8\"", 12},
                        {17, 8, "width=\"24\" height=\"8\"", 32},
                        {1, 9, "width=\"8\" height=\"16\"", 24}};
  for (const Case& c : cases) {
    Begin(pdpm_tearoff);
    // The size arguments are zero, yet the attributes follow the picture's own pixel size.
    fDriver.AddBitmap(0, 0, pdl_mm, 0, 0, platform::Bitmap(c.width, c.height, platform::kBlack),
                      pdj_left);
    const std::string request = End();
    const std::string open = "<image " + c.attributes + " align=\"left\">";
    // The image element must start right after the request head, with nothing before it.
    ASSERT_EQ(request.find(open), kHead.size()) << request;
    const std::size_t start = kHead.size() + open.size();
    const std::size_t end = request.find("</image>", start);
    ASSERT_EQ(request.substr(end), "</image>" + kTail);
    const auto bytes = Base64Decode(request.substr(start, end - start));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(end - start, c.base64);
    // The picture's own pixels are black, the added ones white.
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      // Each row holds (width + 7) / 8 bytes, the padded width over 8; 17 pixels give 3 bytes.
      const int row = static_cast<int>(i / static_cast<std::size_t>((c.width + 7) / 8));
      const int column = static_cast<int>(i % static_cast<std::size_t>((c.width + 7) / 8)) * 8;
      int expected = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // Bits run from the top bit down, so column + bit is the pixel's x. A bit is expected set
        // only inside the original picture, where every pixel is black.
        if (row < c.height && column + bit < c.width) expected |= 0x80 >> bit;
      }
      EXPECT_EQ((*bytes)[i], expected) << c.width << "x" << c.height << " byte " << i;
    }
  }
}

TEST_F(EPos, DocumentsWithoutCutAndOperationsThatDoNothing) {
  // Opening the drawer alone, as the generic driver does it.
  fDriver.SetPrintMode(pdpm_tearoff);
  fDriver.BeginDocument();
  fDriver.BeginPage();
  fDriver.OpenDrawer();
  EXPECT_EQ(End(), Request("<pulse drawer=\"drawer_1\" time=\"pulse_100\"/>"));

  // A new document starts a new request; the operations without an ePOS command add nothing.
  for (const zqPDPrintMode mode : {pdpm_tearoff, pdpm_peeloff}) {
    Begin(mode);
    fDriver.SetPageOrientation(90);
    fDriver.SetMediaTracking(pdmt_noncontinuous);
    fDriver.SetMediaType(pdmp_directthermal);
    fDriver.SetPageLength(100, pdl_mm);
    fDriver.SetPageWidth(80, pdl_mm);
    fDriver.SetTopPosition(1, pdl_mm);
    fDriver.SetHomePosition(1, 1, pdl_mm);
    fDriver.SetLineSpacing(pdls_Wide);
    fDriver.SetCopies(2);
    fDriver.AddTextBlock(0, 0, 50, pdl_mm, "block", "font_a", 1, 1, 0, 2, pdj_left);
    fDriver.AddBox(0, 0, 10, 10, pdl_mm, 1, pdc_Black, 0);
    fDriver.AddCircle(0, 0, 10, pdl_mm, 1, pdc_Black);
    fDriver.AddEllipse(0, 0, 10, 5, pdl_mm, 1, pdc_Black);
    // With no commands the epos-print element is self-closing, and neither tear-off nor peel-off
    // adds a cut.
    EXPECT_EQ(End(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<s:Envelope "
              "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header><parameter "
              "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><devid>TMT30</devid>"
              "<timeout>10000</timeout></parameter></s:Header><s:Body><epos-print "
              "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"/></s:Body>"
              "</s:Envelope>");
  }
}

TEST_F(EPos, RefusedOutputs) {
  Begin();
  End();
  // Each output other than HTTP throws its own message, even after a finished document.
  EXPECT_EQ(test::ErrorOf([&] { fDriver.Print("queue", "title"); }),
            "Print is not supported with ePOS");
  EXPECT_EQ(test::ErrorOf([&] { fDriver.AnsiPrint("queue", "title"); }),
            "AnsiPrint is not supported with ePOS");
  EXPECT_EQ(test::ErrorOf([&] { fDriver.TCPPrint("127.0.0.1", 9100); }),
            "TCP Print is not supported with ePOS");
  EXPECT_EQ(test::ErrorOf([&] { fDriver.PrintToFile("/tmp/epos.xml"); }),
            "Print To File is not supported with ePOS");
}

// Codes are matched exactly and by case. Any other code, including lower case and empty, gives the
// code followed by " - Unknown error".
TEST(EPosDecodeError, EveryCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"EPTR_NOT_FOUND", "EPTR_NOT_FOUND - The device was not found."},
      {"EPTR_NOT_OPEN", "EPTR_NOT_OPEN - Failed to open the device."},
      {"EPTR_INVALID_WINDOW", "EPTR_INVALID_WINDOW - An unregistered window was specified."},
      {"EPTR_SYSTEM_ERROR", "EPTR_SYSTEM_ERROR - An unexpected error occurred."},
      {"EPTR_SCHEMA_ERROR", "EPTR_SCHEMA_ERROR - An XML structural error occurred."},
      {"EX_BADPORT", "EX_BADPORT - An internal communication error with the device occurred."},
      {"EX_TIMEOUT", "EX_TIMEOUT - A timeout error occurred during communication with the device."},
      {"EX_INVALID_VALUE", "EX_INVALID_VALUE - Invalid parameter was detected."},
      {"EPTR_UNRECOVERABLE", "EPTR_UNRECOVERABLE - Unrecoverable error occurred."},
      {"EPTR_CUTTER", "EPTR_CUTTER - Auto cutter error occurred."},
      {"EPTR_MECHANICAL", "EPTR_MECHANICAL - Mechanical error occurred."},
      {"EPTR_COVER_OPEN", "EPTR_COVER_OPEN - Cover open error occurred."},
      {"EPTR_REC_EMPTY", "EPTR_REC_EMPTY - No paper is left in the roll paper end detector."},
      {"EPTR_AUTOMATICAL", "EPTR_AUTOMATICAL - Automatic recovery error occurred."},
      {"XYZ", "XYZ - Unknown error"},
      {"eptr_cover_open", "eptr_cover_open - Unknown error"},
      {"", " - Unknown error"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(kPrintDriverePos::DecodeError(code), text);
  }
}

// A driver that has received an answer from the printer.
class AnsweredDriver : public kPrintDriverePos {
 public:
  explicit AnsweredDriver(std::string aAnswer) {
    fRAWResponse = std::move(aAnswer);
    fErrorMessage = "an earlier failure";
  }
};

// Wraps aBody in a SOAP envelope with a Body and no Header.
std::string Envelope(const std::string& aBody) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"" + kSoapNamespace +
         "\"><s:Body>" + aBody + "</s:Body></s:Envelope>";
}

TEST(EPosProcessResponse, Answers) {
  struct Case {
    const char* name;
    std::string answer;
    bool result;
    std::string message;
  };
  // The response is found by namespace, not prefix. An explicit prefix, a prefix declared on the
  // envelope and a default namespace declared on the body all match. An unqualified element, a
  // prefix bound to another namespace, an element outside any body or a missing body give
  // kNoResponse. success must be exactly "true": "TRUE" fails with the empty code's unknown-error
  // message.
  const Case cases[] = {
      {"success",
       Envelope("<response success=\"true\" code=\"\" status=\"251658262\" battery=\"0\" "
                "xmlns=\"" +
                kEposNamespace + "\"/>"),
       true, ""},
      {"failure with a code",
       Envelope("<response success=\"false\" code=\"EPTR_COVER_OPEN\" status=\"0\" xmlns=\"" +
                kEposNamespace + "\"/>"),
       false, "EPTR_COVER_OPEN - Cover open error occurred."},
      {"unknown code",
       Envelope("<response success=\"false\" code=\"XYZ\" xmlns=\"" + kEposNamespace + "\"/>"),
       false, "XYZ - Unknown error"},
      {"success not exactly true",
       Envelope("<response success=\"TRUE\" code=\"\" xmlns=\"" + kEposNamespace + "\"/>"), false,
       " - Unknown error"},
      {"prefixed namespace",
       Envelope("<e:response xmlns:e=\"" + kEposNamespace + "\" success=\"true\" code=\"\"/>"),
       true, ""},
      {"prefix declared on the envelope",
       "<S:Envelope xmlns:S=\"" + kSoapNamespace + "\" xmlns:p=\"" + kEposNamespace +
           "\"><S:Header/><S:Body><p:response success=\"false\" code=\"EX_TIMEOUT\"/></S:Body>"
           "</S:Envelope>",
       false, "EX_TIMEOUT - A timeout error occurred during communication with the device."},
      {"default namespace declared on the body",
       "<s:Envelope xmlns:s=\"" + kSoapNamespace + "\"><s:Body xmlns=\"" + kEposNamespace +
           "\"><response success=\"true\"/></s:Body></s:Envelope>",
       true, ""},
      {"no body", "<s:Envelope xmlns:s=\"" + kSoapNamespace + "\"><s:Header/></s:Envelope>", false,
       kNoResponse},
      {"no response", Envelope("<html><p>Proxy error</p></html>"), false, kNoResponse},
      {"response in another namespace", Envelope("<response success=\"true\"/>"), false,
       kNoResponse},
      {"response of another prefix",
       Envelope("<x:response xmlns=\"" + kEposNamespace +
                "\" xmlns:x=\"urn:other\" success=\"true\"/>"),
       false, kNoResponse},
      {"response outside the body", "<response success=\"true\" xmlns=\"" + kEposNamespace + "\"/>",
       false, kNoResponse},
  };
  for (const Case& c : cases) {
    AnsweredDriver driver(c.answer);
    EXPECT_EQ(driver.ProcessResponse(), c.result) << c.name;
    EXPECT_EQ(driver.ErrorMessage(), c.message) << c.name;
  }
}

TEST(EPosProcessResponse, NotXml) {
  // Each answer that does not parse as XML, the empty one included, fails with the parser's own
  // exception text after a fixed prefix. The expectation gets that text by parsing the same answer
  // directly.
  for (const std::string answer : {"<html><body>Bad Gateway</html>", "", "busy"}) {
    AnsweredDriver driver(answer);
    EXPECT_FALSE(driver.ProcessResponse());
    EXPECT_EQ(driver.ErrorMessage(),
              "Error in parsing XML Response: " + test::ErrorOf([&] { ParseXmlDocument(answer); }))
        << answer;
  }
}

TEST(EPosHttpPrint, PostsAndReadsTheAnswer) {
  kPrintDriverePos driver;
  driver.BeginDocument();
  driver.BeginPage();
  // A drawer pulse alone makes a one-command request to post.
  driver.OpenDrawer();
  driver.EndPage();

  test::LoopbackHttpServer success(
      200, "OK",
      Envelope("<response success=\"true\" code=\"\" xmlns=\"" + kEposNamespace + "\"/>"));
  EXPECT_TRUE(driver.HTTPPrint(success.Url("/cgi-bin/epos/service.cgi"), at_None, "", ""))
      << driver.ErrorMessage();
  EXPECT_EQ(driver.ErrorMessage(), "");
  const std::string request = success.LastRequest();
  // The posted request contains exactly the request built for the pulse.
  EXPECT_NE(request.find(Request("<pulse drawer=\"drawer_1\" time=\"pulse_100\"/>")),
            std::string::npos)
      << request;

  test::LoopbackHttpServer failure(
      200, "OK",
      Envelope("<response success=\"false\" code=\"EPTR_REC_EMPTY\" xmlns=\"" + kEposNamespace +
               "\"/>"));
  // HTTP 200 with success false still fails, and the message is the decoded printer code.
  EXPECT_FALSE(driver.HTTPPrint(failure.Url(), at_None, "", ""));
  EXPECT_EQ(driver.ErrorMessage(),
            "EPTR_REC_EMPTY - No paper is left in the roll paper end detector.");

  // A failed post keeps the transport's message: the answer is not read.
  test::LoopbackHttpServer broken(500, "Internal Server Error", "<html/>");
  EXPECT_FALSE(driver.HTTPPrint(broken.Url(), at_None, "", ""));
  EXPECT_EQ(driver.ErrorMessage(), "Print Error 500\r\nInternal Server Error");
}

}  // namespace
}  // namespace zqrp
