/*
 * Tests the decoder that turns a print request, a SOAP envelope around an epos-print element of
 * commands, into paper items. Two views of those items are checked: PaperText, a line-by-line text
 * of the paper, and PaperPreview, a picture of it. The text view puts a ten-column mark before
 * each line, spaces for a plain line or letters for bold, underline, reverse and size for a styled
 * one. It lays font A out in 48 columns of 12 dots on paper 576 dots wide. Whatever the decoder
 * cannot read becomes a note line in angle brackets instead of ending the decoding.
 */
#include "printer/EPosDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zqrp::printer {
namespace {

// A request as the library's ePOS driver sends it, around aCommands.
std::string Request(const std::string& aCommands) {
  // The envelope, header and namespace are the same for every test, so only the commands differ
  // from case to case.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
         "<parameter xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">"
         "<devid>TMT30</devid><timeout>10000</timeout></parameter></s:Header><s:Body>"
         "<epos-print xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">" +
         aCommands + "</epos-print></s:Body></s:Envelope>";
}

// Decodes a wrapped request and keeps only its text view.
std::string Text(const std::string& aCommands) {
  return PaperText(DecodeEPos(Request(aCommands)));
}

// A text element with every attribute, as the library writes it.
std::string TextElement(const std::string& aText, const std::string& aAttributes) {
  // The leading attributes are fixed; aAttributes supplies size, style and alignment.
  return "<text lang=\"\" font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" " +
         aAttributes + ">" + aText + "</text>";
}

// Attributes that give a line with no mark, hence the ten spaces of kMargin before it.
const std::string kPlain =
    "width=\"1\" height=\"1\" reverse=\"false\" em=\"false\" ul=\"false\" align=\"left\"";
// The mark before a plain line: nine columns and a space, as "[B      ] " is for a bold one.
const std::string kMargin(10, ' ');

TEST(EPosDecoder, EveryCommandOfAReceipt) {
  const std::string commands =
      TextElement("Caff\xC3\xA8", kPlain) + "<feed/>" +
      TextElement("TOTALE",
                  "width=\"2\" height=\"2\" reverse=\"false\" em=\"true\" ul=\"false\" "
                  "align=\"center\"") +
      "<feed/>" +
      TextElement("EURO ",
                  "width=\"1\" height=\"1\" reverse=\"true\" em=\"false\" ul=\"true\" "
                  "align=\"right\"") +
      TextElement("1,00",
                  "width=\"1\" height=\"1\" reverse=\"true\" em=\"false\" ul=\"true\" "
                  "align=\"right\"") +
      "<feed/>" + TextElement("", kPlain) +
      "<barcode type=\"ean13\" hri=\"below\" font=\"font_a\" width=\"3\" height=\"65\" "
      "align=\"center\" rotate=\"false\">800123456789</barcode><feed/>"
      "<barcode type=\"code128\" hri=\"none\" font=\"font_a\" width=\"2\" height=\"65\" "
      "align=\"left\" rotate=\"false\">{BAB-12</barcode><feed/>"
      "<symbol type=\"qrcode_model_2\" width=\"7\" height=\"65\" align=\"center\" "
      "rotate=\"false\">https://x.it/?a=1</symbol><feed/>"
      "<hline x1=\"0\" x2=\"576\" style=\"thin\"/><feed/>"
      "<image width=\"16\" height=\"2\" align=\"left\">gAH/AA==</image>"
      "<logo key1=\"32\" key2=\"33\" align=\"center\"/>"
      "<pulse drawer=\"drawer_1\" time=\"pulse_100\"/><cut type=\"feed\"/>";
  // The alignments in 48 columns: TOTALE at double width fills 6 of 24 wide columns, leaving 9 on
  // each side, shown as 18 spaces. EURO 1,00, two elements joined, ends at column 48 after 39
  // spaces. The 20 columns of the EAN13 note start after 14, the 22 of the QR note after 13, the
  // 12 of the logo after 18. A feed with no text pending gives an empty line, the empty text
  // element gives none, and a rule from 0 to 576 dots is 48 dashes.
  EXPECT_EQ(Text(commands),
            kMargin + "Caff\xC3\xA8\n" +                            //
                "[B   2x2] " + std::string(18, ' ') + "TOTALE\n" +  //
                "[ UR    ] " + std::string(39, ' ') + "EURO 1,00\n" + kMargin +
                std::string(14, ' ') + "<EAN13 800123456789>\n" + "\n" +                      //
                kMargin + "<CODE128 AB-12>\n" + "\n" +                                        //
                kMargin + std::string(13, ' ') + "<QR https://x.it/?a=1>\n" + "\n" +          //
                kMargin + std::string(48, '-') + "\n" + kMargin + "<image 16 x 2>\n" +        //
                kMargin + std::string(18, ' ') + "<logo 32 33>\n" + kMargin + "<drawer>\n" +  //
                kMargin + "----- cut -----\n");
}

TEST(EPosDecoder, ItemsCarryTheValuesOfTheAttributes) {
  // The feed after the rule adds no item, so four commands give four items.
  const auto items = DecodeEPos(Request(
      "<barcode type=\"code39\" hri=\"both\" width=\"2\" height=\"80\" align=\"right\">AB</barcode>"
      "<symbol type=\"qrcode_model_2\" width=\"5\" align=\"center\">Q</symbol>"
      "<image width=\"16\" height=\"2\" align=\"left\">gAH/AA==</image>"
      "<hline x1=\"120\" x2=\"240\" style=\"thick_double\"/><feed/>"));
  ASSERT_EQ(items.size(), 4u) << PaperText(items);
  EXPECT_EQ(items[0].kind, PaperItem::Kind::kBarcode);
  EXPECT_EQ(items[0].symbology, "CODE39");
  EXPECT_EQ(items[0].text, "AB");
  // hri both is held as 3.
  EXPECT_EQ(items[0].hriPosition, 3);
  EXPECT_EQ(items[0].moduleSize, 2);
  EXPECT_EQ(items[0].barHeight, 80);
  EXPECT_EQ(items[0].align, PaperAlign::kRight);
  EXPECT_EQ(items[1].kind, PaperItem::Kind::kQRCode);
  EXPECT_EQ(items[1].text, "Q");
  EXPECT_EQ(items[1].moduleSize, 5);
  EXPECT_EQ(items[1].align, PaperAlign::kCenter);
  // The raster: row by row, the leftmost dot in the most significant bit.
  ASSERT_EQ(items[2].kind, PaperItem::Kind::kImage);
  const platform::Bitmap& image = items[2].image;
  ASSERT_EQ(image.Width(), 16);
  ASSERT_EQ(image.Height(), 2);
  std::string dots;
  for (int y = 0; y < 2; ++y) {
    // # for a black dot, . for a white one and / after each row, so the raster reads as one
    // string.
    for (int x = 0; x < 16; ++x) dots += image.Pixel(x, y) == platform::kBlack ? '#' : '.';
    dots += '/';
  }
  EXPECT_EQ(dots, "#..............#/########......../");
  EXPECT_EQ(items[3].kind, PaperItem::Kind::kRule);
  EXPECT_EQ(items[3].x1, 120);
  EXPECT_EQ(items[3].x2, 240);
  // thick_double is held as a thickness of 3 with the double flag set.
  EXPECT_EQ(items[3].thickness, 3);
  EXPECT_TRUE(items[3].doubleRule);
  // The rule spans dots 120 to 240, at 12 dots a column columns 10 to 20, so 10 spaces come before
  // the 10 '=' of a double rule.
  EXPECT_EQ(PaperText({items[3]}), kMargin + std::string(10, ' ') + std::string(10, '=') + "\n");
}

TEST(EPosDecoder, TextFillsTheLineUntilAFeed) {
  struct Case {
    const char* name;
    std::string commands;
    std::string text;
  };
  // Each case fixes one rule of how text collects into a line and what ends it; the expected text
  // includes any wrap, mark or empty line that rule makes.
  const Case cases[] = {
      {"joined elements keep the style of the first",
       "<text em=\"true\">A</text><text em=\"false\">B</text><feed/>", "[B      ] AB\n"},
      {"attributes stay in force", "<text ul=\"true\" align=\"center\"/><text>AB</text><feed/>",
       "[ U     ] " + std::string(23, ' ') + "AB\n"},
      {"a line feed in the text", "<text>A&#10;B</text><feed/>", kMargin + "A\n" + kMargin + "B\n"},
      {"feed of lines", "<text>A</text><feed line=\"3\"/>", kMargin + "A\n\n\n"},
      {"feed of no line", "<text>A</text><feed line=\"0\"/><feed/>", kMargin + "A\n\n"},
      {"feed of dots", "<text>A</text><feed unit=\"60\"/>", kMargin + "A\n"},
      {"dw and dh", "<text dw=\"true\" dh=\"true\">A</text><feed/>", "[    2x2] A\n"},
      {"a width after dw", "<text dw=\"true\" width=\"3\">A</text><feed/>", "[    3x1] A\n"},
      {"font B", "<text font=\"font_b\">" + std::string(64, 'b') + "</text><feed/>",
       kMargin + std::string(64, 'b') + "\n"},
      {"wrapped at the paper width", "<text>" + std::string(50, 'x') + "</text><feed/>",
       kMargin + std::string(48, 'x') + "\n" + kMargin + "xx\n"},
      {"wrapped at double width", "<text width=\"2\">" + std::string(25, 'y') + "</text><feed/>",
       "[    2x1] " + std::string(24, 'y') + "\n[    2x1] y\n"},
      {"tab", "<text>a&#9;b</text><feed/>", kMargin + "a       b\n"},
      {"carriage return dropped", "<text>a&#13;b</text><feed/>", kMargin + "ab\n"},
      {"a cut prints the line", "<text>A</text><cut/>",
       kMargin + "A\n" + kMargin + "----- cut -----\n"},
      {"a barcode prints the line", "<text>A</text><barcode type=\"ean8\">1234567</barcode>",
       kMargin + "A\n" + kMargin + "<EAN8 1234567>\n"},
      {"a rule on a line of text", "<text>A</text><hline x1=\"0\" x2=\"120\"/><feed/>",
       kMargin + "A\n" + kMargin + std::string(10, '-') + "\n"},
      {"the drawer leaves the line", "<text>A</text><pulse/><feed/>",
       kMargin + "<drawer>\n" + kMargin + "A\n"},
      {"feed to the cutter", "<text>A</text><feed pos=\"cutting\"/>", kMargin + "A\n"},
      {"line spacing", "<text linespc=\"60\">A</text><feed/>", kMargin + "A\n"},
  };
  // A feed of 60 dots and a line spacing leave the text unchanged, a tab moves to column 8, and a
  // carriage return is dropped. A cut, barcode or rule prints the pending line first, while the
  // drawer note is printed at once, before the line still pending. Double width wraps after 24
  // characters, and font B takes 64 on one line.
  for (const Case& c : cases) EXPECT_EQ(Text(c.commands), c.text) << c.name;
}

TEST(EPosDecoder, LineSpacingAndFeedsInDots) {
  const auto items =
      DecodeEPos(Request("<text linespc=\"60\">A</text><feed/><feed unit=\"90\"/><text>B</text>"
                         "<feed/>"));
  // Three items: line A, the 90-dot feed and line B; the one-line feed that ends A adds no item of
  // its own.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].lineSpacing, 60);
  EXPECT_EQ(items[1].lineSpacing, 90);
  // The spacing of 60 set on the first text still holds for B, which sets none, while the dot feed
  // carries its own 90.
  EXPECT_EQ(items[2].lineSpacing, 60);
}

TEST(EPosDecoder, BarcodeTypesAndCodeSets) {
  struct Case {
    const char* type;
    const char* data;
    const char* shown;
  };
  // jan13 is shown as EAN13. For code128 a leading {B or {C is left out of the shown data, and
  // data without one is shown whole.
  const Case cases[] = {
      {"ean13", "800123456789", "<EAN13 800123456789>"},
      {"jan13", "800123456789", "<EAN13 800123456789>"},
      {"ean8", "1234567", "<EAN8 1234567>"},
      {"upc_a", "01234567890", "<UPC-A 01234567890>"},
      {"upc_e", "0123456", "<UPC-E 0123456>"},
      {"code39", "AB1", "<CODE39 AB1>"},
      {"itf", "1234", "<ITF 1234>"},
      {"codabar", "A12B", "<CODABAR A12B>"},
      {"code93", "AB", "<CODE93 AB>"},
      {"code128", "{BAB-12", "<CODE128 AB-12>"},
      {"code128", "{C1234", "<CODE128 1234>"},
      {"code128", "NOSET", "<CODE128 NOSET>"},
  };
  // A barcode is printed at once, so a job of one barcode ends without the note that pending text
  // would get.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(std::string("<barcode type=\"") + c.type + "\">" + c.data + "</barcode>"),
              kMargin + c.shown + "\n")
        << c.type << " " << c.data;
  }
}

TEST(EPosDecoder, WhatCannotBeReadBecomesNotes) {
  struct Case {
    const char* name;
    std::string commands;
    std::string text;
  };
  // A note takes its own line before the line still pending, so a bad attribute on a text shows
  // the note first and the text after; the faulty value is quoted as written.
  const Case cases[] = {
      {"unknown element", "<sound pattern=\"pattern_a\"/>", kMargin + "<unknown element sound>\n"},
      {"unknown attribute", "<feed foo=\"1\"/>", kMargin + "<unknown attribute foo of feed>\n\n"},
      {"bad boolean", "<text em=\"yes\">A</text><feed/>",
       kMargin + "<bad text em=\"yes\">\n" + kMargin + "A\n"},
      {"bad size", "<text width=\"9\">A</text><feed/>",
       kMargin + "<bad text width=\"9\">\n" + kMargin + "A\n"},
      {"bad alignment", "<text align=\"middle\">A</text><feed/>",
       kMargin + "<bad text align=\"middle\">\n" + kMargin + "A\n"},
      {"bad font", "<text font=\"font_z\">A</text><feed/>",
       kMargin + "<bad text font=\"font_z\">\n" + kMargin + "A\n"},
      {"control character", "<text>A&#1;</text><feed/>",
       kMargin + "<control character 0x01 in text>\n" + kMargin + "A\n"},
      {"element inside text", "<text>A<b/></text><feed/>",
       kMargin + "<element b inside text>\n" + kMargin + "A\n"},
      {"text outside a command", "<feed/>loose", "\n" + kMargin + "<text outside a command>\n"},
      {"no feed at the end", "<text>A</text>",
       kMargin + "A\n" + kMargin + "<no feed at the end of the job>\n"},
      {"barcode without type", "<barcode>123</barcode>", kMargin + "<barcode without type>\n"},
      {"unknown barcode type", "<barcode type=\"pdf\">123</barcode>",
       kMargin + "<bad barcode type=\"pdf\">\n"},
      {"barcode without data", "<barcode type=\"ean13\"/>", kMargin + "<barcode without data>\n"},
      {"bad module width", "<barcode type=\"itf\" width=\"7\">12</barcode>",
       kMargin + "<bad barcode width=\"7\">\n" + kMargin + "<ITF 12>\n"},
      {"bad HRI position", "<barcode type=\"itf\" hri=\"left\">12</barcode>",
       kMargin + "<bad barcode hri=\"left\">\n" + kMargin + "<ITF 12>\n"},
      {"unknown symbol type", "<symbol type=\"pdf417_standard\">A</symbol>",
       kMargin + "<bad symbol type=\"pdf417_standard\">\n"},
      {"symbol without data", "<symbol type=\"qrcode_model_2\"/>",
       kMargin + "<symbol without data>\n"},
      {"image without height", "<image width=\"8\">AA==</image>",
       kMargin + "<image without height>\n"},
      {"image of bad Base64", "<image width=\"8\" height=\"1\">A*==</image>",
       kMargin + "<bad Base64 data of image>\n"},
      {"image of too few bytes", "<image width=\"16\" height=\"2\">AAA=</image>",
       kMargin + "<image of 16 x 2 with 2 bytes instead of 4>\n"},
      {"image of another mode", "<image width=\"8\" height=\"1\" mode=\"gray16\">AA==</image>",
       kMargin + "<bad image mode=\"gray16\">\n"},
      {"image too wide", "<image width=\"4096\" height=\"1\">AA==</image>",
       kMargin + "<bad image width=\"4096\">\n"},
      {"logo without key", "<logo key1=\"1\"/>", kMargin + "<logo without key2>\n"},
      {"logo of bad key", "<logo key1=\"1\" key2=\"300\"/>", kMargin + "<bad logo key2=\"300\">\n"},
      {"hline without end", "<hline x1=\"0\"/>", kMargin + "<hline without x2>\n"},
      {"bad cut", "<cut type=\"half\"/>", kMargin + "<bad cut type=\"half\">\n"},
      {"bad drawer", "<pulse drawer=\"drawer_3\"/>", kMargin + "<bad pulse drawer=\"drawer_3\">\n"},
      {"bad pulse time", "<pulse time=\"pulse_50\"/>", kMargin + "<bad pulse time=\"pulse_50\">\n"},
      {"bad feed", "<feed line=\"-1\"/>", kMargin + "<bad feed line=\"-1\">\n"},
  };
  // For an image, the expected byte count is its width in bytes times its height: 16 dots make 2
  // bytes, times 2 rows is 4.
  for (const Case& c : cases) EXPECT_EQ(Text(c.commands), c.text) << c.name;
}

TEST(EPosDecoder, RequestsThatAreNoPrintJobs) {
  struct Case {
    const char* name;
    std::string request;
    std::string text;
  };
  // Each request lacks the envelope or the command element, or is not XML at all; parse errors
  // keep the reader's line and column, and a wrong namespace is noted while the commands are still
  // decoded.
  const Case cases[] = {
      {"empty", "", kMargin + "<XML parse error: No document element found (line 1, column 1)>\n"},
      {"malformed", "<epos-print><text>A</feed></epos-print>",
       kMargin + "<XML parse error: Start-end tags mismatch (line 1, column 22)>\n"},
      {"an envelope without epos-print",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>",
       kMargin + "<no epos-print element>\n"},
      {"another document", "<receipt/>", kMargin + "<no epos-print element>\n"},
      {"epos-print of another namespace",
       "<epos-print xmlns=\"urn:x\"><text>A</text><feed/></epos-print>",
       kMargin + "<epos-print outside the ePOS-Print namespace>\n" + kMargin + "A\n"},
      {"epos-print alone",
       "<epos-print xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><text>A</text>"
       "<feed/></epos-print>",
       kMargin + "A\n"},
      {"prefixed commands",
       "<e:epos-print xmlns:e=\"http://www.epson-pos.com/schemas/2011/03/epos-print\"><e:text>A"
       "</e:text><e:feed/></e:epos-print>",
       kMargin + "A\n"},
  };
  // Decoded as given, without Request, since each case is itself the whole request.
  for (const Case& c : cases) EXPECT_EQ(PaperText(DecodeEPos(c.request)), c.text) << c.name;
}

TEST(EPosDecoder, PreviewIsAPictureOfThePaper) {
  const auto items = DecodeEPos(Request(
      "<text reverse=\"true\" width=\"2\" height=\"2\" align=\"center\">TOTALE</text><feed/>"
      "<hline x1=\"0\" x2=\"288\" style=\"medium\"/><feed/>"
      "<image width=\"16\" height=\"2\" align=\"left\">gAH/AA==</image><cut/>"));
  const platform::Bitmap preview = PaperPreview(items);
  // The preview is as wide as the paper's 576 dots.
  EXPECT_EQ(preview.Width(), 576);
  // The margin, the reverse text of 48 dots, the rule in the middle of its line of 30 dots, the
  // image, the cut and the margin.
  EXPECT_EQ(preview.Height(), 8 + 48 + 30 + 2 + 24 + 8);
  // The reverse text: a black box of 6 characters of 24 dots, here under the baseline.
  int black = 0;
  // Row 8 + 42 crosses the reverse box of the double-size text; the black there is exactly 6
  // characters of 24 dots, so the box covers the text's width and no more.
  for (int x = 0; x < 576; ++x) black += preview.Pixel(x, 8 + 2 * 21) == platform::kBlack;
  EXPECT_EQ(black, 6 * 24);
  // Row 14 of the rule's 30-dot line; a medium rule is two rows thick, and its end at dot 288 is
  // left undrawn, as the checks around it show.
  const int rule = 8 + 48 + 14;
  EXPECT_EQ(preview.Pixel(0, rule), platform::kBlack);
  EXPECT_EQ(preview.Pixel(287, rule + 1), platform::kBlack);
  EXPECT_EQ(preview.Pixel(288, rule), platform::kWhite);
  EXPECT_EQ(preview.Pixel(0, rule - 1), platform::kWhite);
  EXPECT_EQ(preview.Pixel(0, rule + 2), platform::kWhite);
  // The image starts right after the rule's line and is drawn as its raster reads in the item
  // test: row 0 black at dots 0 and 15, row 1 black through dot 7.
  const int image = 8 + 48 + 30;
  EXPECT_EQ(preview.Pixel(0, image), platform::kBlack);
  EXPECT_EQ(preview.Pixel(1, image), platform::kWhite);
  EXPECT_EQ(preview.Pixel(15, image), platform::kBlack);
  EXPECT_EQ(preview.Pixel(7, image + 1), platform::kBlack);
  EXPECT_EQ(preview.Pixel(8, image + 1), platform::kWhite);
}

}  // namespace
}  // namespace zqrp::printer
