/*
 * Tests for the ESC/POS and plain-text print drivers. Each test drives a driver through
 * BeginDocument, BeginPage, the Add and Set calls and EndPage. It then compares the buffered bytes
 * or lines with streams built from the named command constants below. BeginDocument empties the
 * buffer and emits nothing, so tests call it between cases, and each expectation covers only the
 * calls since the last reset. The output tests send a buffer to a local recording TCP printer, a
 * loopback HTTP server or a file. They check what arrives and the error messages on refused or
 * failing targets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LoopbackHttpServer.h"
#include "RecordingPrinter.h"
#include "TestSupport.h"
#include "printdrivers/PrintDriverEscPos.h"
#include "printdrivers/PrintDriverText.h"

namespace zqrp {
namespace {

// Named ESC/POS commands, so that expected byte streams read as commands.
const std::string CRLF = "\r\n";
// Each int is narrowed to char, so values above 0x7F keep their bit pattern in the string. The
// byte checks further down cast back to unsigned char when they read single bytes.
std::string B(std::initializer_list<int> aBytes) {
  std::string bytes;
  for (const int b : aBytes) bytes += static_cast<char>(b);
  return bytes;
}
const std::string INIT = B({0x1B, 0x40});
const std::string LEFT = B({0x1B, 0x61, 0x30}), CENTER = B({0x1B, 0x61, 0x31});
const std::string SIZE_1X1 = B({0x1D, 0x21, 0x00}), SIZE_2X2 = B({0x1D, 0x21, 0x11});
const std::string FONT_A = B({0x1B, 0x4D, 0x00});
const std::string REVERSE_OFF = B({0x1D, 0x42, 0x00}), REVERSE_ON = B({0x1D, 0x42, 0x01});
const std::string UNDERLINE_OFF = B({0x1B, 0x2D, 0x00});
const std::string BOLD_OFF = B({0x1B, 0x45, 0x00}), BOLD_ON = B({0x1B, 0x45, 0x01});
// The two cuts differ only in their last byte; CutsOfTheDialects shows which dialect name selects
// which.
const std::string CUT = B({0x1D, 0x56, 0x41, 0x1B}), CUT_BIXOLON = B({0x1D, 0x56, 0x41, 0x32});

// A driver in the state the generic driver leaves it before drawing.
class EscPos : public ::testing::Test {
 protected:
  // Every test starts from an empty buffer in document state; a test that needs the page-level
  // commands still calls BeginPage itself.
  void SetUp() override { fDriver.BeginDocument(); }
  // Draws at the origin in mm with font "A" and left justification, with the other arguments fixed
  // and false as the last flag. aHeight and aWidth act as character multipliers, as the 2x2 case
  // below shows.
  void Text(const std::string& aText, int aHeight = 1, int aWidth = 1, zqPDColor aColor = pdc_Black,
            zqPDTextEffectSet aEffects = {}) {
    fDriver.AddText(0, 0, pdl_mm, aText, "A", aHeight, aWidth, 0, aColor, pdj_left, aEffects,
                    false);
  }
  kPrintDriverEscPos fDriver;
};

// The CRLF right after INIT comes from BeginPage, as the next test shows. The text's own CRLF is
// written only when EndPage follows it. The cut is then followed by a return to left alignment.
TEST_F(EscPos, TextLineWithCut) {
  fDriver.SetPrintMode(pdpm_cutter);
  fDriver.BeginPage();
  Text("TOTALE");
  fDriver.EndPage();
  // Each text is preceded by its full attribute set in a fixed order: size, font, alignment,
  // reverse, underline, bold.
  EXPECT_EQ(fDriver.RawBytes(), INIT + CRLF + SIZE_1X1 + FONT_A + LEFT + REVERSE_OFF +
                                    UNDERLINE_OFF + BOLD_OFF + "TOTALE" + CRLF + CUT + LEFT);
}

TEST_F(EscPos, SettingsAfterBeginPage) {
  fDriver.BeginPage();
  fDriver.SetLineSpacing(pdls_Narrow);
  fDriver.SetCharacterSet("");
  fDriver.SetCodePage("");
  // Empty names still emit commands. These are the narrow spacing and the default character-set
  // and code-page bytes that the cases below are compared against.
  EXPECT_EQ(fDriver.RawBytes(), INIT + CRLF + B({0x1B, 0x31, 0x1B, 0x52, 0x06, 0x1B, 0x74, 0x13}));
  struct Case {
    const char* charset;
    std::string bytes;
  };
  // Two-letter names change only the character-set byte and match regardless of case. Numeric
  // strings change only the code-page byte, except "-1", which gives the same bytes as the empty
  // name.
  const Case cases[] = {{"de", B({0x1B, 0x52, 0x02, 0x1B, 0x74, 0x13})},
                        {"FR", B({0x1B, 0x52, 0x01, 0x1B, 0x74, 0x13})},
                        {"16", B({0x1B, 0x52, 0x06, 0x1B, 0x74, 0x10})},
                        {"-1", B({0x1B, 0x52, 0x06, 0x1B, 0x74, 0x13})},
                        {"274", B({0x1B, 0x52, 0x06, 0x1B, 0x74, 0x12})}};
  for (const Case& c : cases) {
    fDriver.BeginDocument();
    fDriver.SetCharacterSet(c.charset);
    // The same string goes to both setters, so each case shows how one name affects both commands.
    fDriver.SetCodePage(c.charset);
    EXPECT_EQ(fDriver.RawBytes(), c.bytes) << c.charset;
  }
  // Normal and Wide produce the same two-byte command, and only Zero carries a spacing byte. The
  // zero form also opens the bitmap and line streams below, and the normal form closes the bitmap.
  for (const auto& [spacing, bytes] :
       {std::pair{pdls_Zero, B({0x1B, 0x33, 0x00})}, std::pair{pdls_Normal, B({0x1B, 0x32})},
        std::pair{pdls_Wide, B({0x1B, 0x32})}}) {
    fDriver.BeginDocument();
    fDriver.SetLineSpacing(spacing);
    EXPECT_EQ(fDriver.RawBytes(), bytes);
  }
}

TEST_F(EscPos, TextAttributesAndCodePage858) {
  // The UTF-8 input is re-encoded into the printer's code page, so the accented e becomes 0x8A and
  // the euro sign 0xD5. White text switches reverse on and bold gives BOLD_ON, while italic emits
  // nothing of its own.
  Text("caff\xC3\xA8 \xE2\x82\xAC", 2, 2, pdc_White, {pdte_bold, pdte_italic});
  EXPECT_EQ(fDriver.RawBytes(), SIZE_2X2 + FONT_A + LEFT + REVERSE_ON + UNDERLINE_OFF + BOLD_ON +
                                    "caff" + B({0x8A}) + " " + B({0xD5}));
  fDriver.BeginDocument();
  // Font "Z" emits no font command at all. The size byte for width 3 and height 1 is 0x20, against
  // 0x11 for 2x2. So width minus one sits in the high nibble and height minus one in the low
  // nibble.
  fDriver.AddText(0, 0, pdl_mm, "x", "Z", 1, 3, 0, pdc_Black, pdj_right, {pdte_underline}, false);
  // The first text's CRLF appears only when this second text starts, and the buffer ends right
  // after "y". Font "SB" gets its own font command, and justify falls back to LEFT.
  fDriver.AddText(0, 0, pdl_mm, "y", "SB", 1, 1, 0, pdc_Black, pdj_justify, {}, true);
  EXPECT_EQ(fDriver.RawBytes(), B({0x1D, 0x21, 0x20, 0x1B, 0x61, 0x32}) + REVERSE_OFF +
                                    B({0x1B, 0x2D, 0x01}) + BOLD_OFF + "x" + CRLF + SIZE_1X1 +
                                    B({0x1B, 0x4D, 0x62}) + LEFT + REVERSE_OFF + UNDERLINE_OFF +
                                    BOLD_OFF + "y");
}

// Delayed cut writes the same cut as cutter mode at EndPage. The empty and the lower-case names
// give the default cut, and only the other name changes its last byte.
TEST_F(EscPos, CutsOfTheDialects) {
  for (const auto& [dialect, cut] :
       {std::pair{"", CUT}, std::pair{"Bixolon", CUT_BIXOLON}, std::pair{"epson", CUT}}) {
    fDriver.BeginDocument();
    fDriver.SetDialect(dialect);
    fDriver.SetPrintMode(pdpm_delayedcut);
    fDriver.EndPage();
    EXPECT_EQ(fDriver.RawBytes(), cut + LEFT) << dialect;
  }
  fDriver.BeginDocument();
  // Tear-off mode makes EndPage write nothing, so the drawer pulse is the whole buffer.
  fDriver.SetPrintMode(pdpm_tearoff);
  fDriver.EndPage();
  fDriver.OpenDrawer();
  EXPECT_EQ(fDriver.RawBytes(), B({0x1B, 0x70, 0x30, 0x30, 0x30}));
}

TEST_F(EscPos, Barcodes) {
  struct Case {
    const char* name;
    zqPDBarcodeType type;
    std::string value;
    bool printText;
    std::string expected;
  };
  // 12 mm is 95 dots at this driver's resolution (see LengthInDots below), and the height command
  // carries 65, which is 30 dots less. Every case shares this height, the centred alignment, and
  // the CRLF after the height and after the byte that follows 0x1D 0x77.
  const std::string height65 = B({0x1D, 0x68, 0x41}) + CRLF;
  // The byte after 0x1D 0x48 is 0x02 only when the text flag is set. Code 128 values get a "{B"
  // prefix, which the length byte counts: 13 characters give 15 (0x0F), 21 give 23 (0x17), 12 give
  // 14 (0x0E). The byte after 0x1D 0x77 falls as the value grows: 3 for 12 characters, 2 for 13, 1
  // for 21.
  const Case cases[] = {
      {"EAN-13 with text", pdbt_Ean13, "800123456789", true,
       CENTER + B({0x1D, 0x48, 0x02}) + height65 + B({0x1D, 0x77, 0x03}) + CRLF +
           B({0x1D, 0x6B, 0x43, 0x0C}) + "800123456789"},
      {"Code 128 of 13", pdbt_Code128, "ABCDEFGHIJKLM", false,
       CENTER + B({0x1D, 0x48, 0x00}) + height65 + B({0x1D, 0x77, 0x02}) + CRLF +
           B({0x1D, 0x6B, 0x49, 0x0F}) + "{BABCDEFGHIJKLM"},
      {"Code 128 of 21", pdbt_Code128, std::string(21, '7'), false,
       CENTER + B({0x1D, 0x48, 0x00}) + height65 + B({0x1D, 0x77, 0x01}) + CRLF +
           B({0x1D, 0x6B, 0x49, 0x17}) + "{B" + std::string(21, '7')},
      {"Code 128 of 12", pdbt_Code128, std::string(12, '1'), false,
       CENTER + B({0x1D, 0x48, 0x00}) + height65 + B({0x1D, 0x77, 0x03}) + CRLF +
           B({0x1D, 0x6B, 0x49, 0x0E}) + "{B" + std::string(12, '1')},
      {"Interleaved 2 of 5", pdbt_Interleaved2of5, "1234", false,
       CENTER + B({0x1D, 0x48, 0x00}) + height65 + B({0x1D, 0x77, 0x02}) + CRLF +
           B({0x1D, 0x6B, 0x46, 0x04}) + "1234"},
      {"Data Matrix prints as Code 39", pdbt_DataMatrix, "X1", false,
       CENTER + B({0x1D, 0x48, 0x00}) + height65 + B({0x1D, 0x77, 0x03}) + CRLF +
           B({0x1D, 0x6B, 0x45, 0x02}) + "X1"},
      {"QR code", pdbt_QrCode, "ABC", false,
       CENTER + B({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00}) +
           B({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x07}) +
           B({0x1D, 0x28, 0x6B, 0x06, 0x00, 0x31, 0x50, 0x30}) + "ABC" + CRLF +
           B({0x0D, 0x0A, 0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30})},
  };
  for (const Case& c : cases) {
    fDriver.BeginDocument();
    // Every type is drawn with the same position and size arguments; only the type, value and text
    // flag change.
    fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, c.type, c.value, c.printText, 0, pdj_center, 1);
    EXPECT_EQ(fDriver.RawBytes(), c.expected) << c.name;
  }
  // A QR code with its text: the value follows as a text line; other characters become "?".
  fDriver.BeginDocument();
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_QrCode, "\xC3\xA8", true, 0, pdj_center, 1);
  EXPECT_NE(fDriver.RawBytes().find(B({0x31, 0x50, 0x30}) + "?" + CRLF), std::string::npos);
  // The text line that follows resets to 1x1 and centred, with reverse, underline and bold off. It
  // carries the accented e as 0x8A.
  EXPECT_NE(fDriver.RawBytes().find(SIZE_1X1 + CENTER + REVERSE_OFF + UNDERLINE_OFF + BOLD_OFF +
                                    B({0x8A})),
            std::string::npos);
}

// Pixels are grouped into bands of 24 rows, with three bytes per column and the top row in the top
// bit of the first byte. The 30 rows make two bands, and the second band is only partly filled.
TEST_F(EscPos, BitmapsBecomeBandsOf24Dots) {
  platform::Bitmap image(10, 30);
  image.SetPixel(0, 0, platform::kBlack);   // band 1, column 0, first byte, top bit
  image.SetPixel(9, 29, platform::kBlack);  // band 2, column 9, row 5: first byte
  image.SetPixel(1, 23, {100, 100, 100});   // dark: 100 < 127
  image.SetPixel(2, 23, {127, 127, 127});   // light
  fDriver.AddBitmap(0, 0, pdl_mm, 10, 30, image, pdj_left);
  const std::string& bytes = fDriver.RawBytes();
  const std::string bandHeader = B({0x1B, 0x2A, 0x21, 0x18, 0x00});
  const std::string prefix = LEFT + B({0x1B, 0x33, 0x00});
  // Each band is a 5-byte header, 72 column bytes and a CRLF. The stream ends with one more CRLF
  // and the normal line-spacing command, which undoes the zero spacing set in the prefix.
  ASSERT_EQ(bytes.size(), prefix.size() + 2 * (5 + 72 + 2) + 2 + 2);
  EXPECT_EQ(bytes.substr(0, prefix.size() + 5), prefix + bandHeader);
  const std::string band1 = bytes.substr(prefix.size() + 5, 72);
  EXPECT_EQ(static_cast<unsigned char>(band1[0]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(band1[3 + 2]), 0x01);  // column 1, rows 16-23: row 23
  EXPECT_EQ(static_cast<unsigned char>(band1[6 + 2]), 0x00);  // column 2 stays light
  const std::string band2 = bytes.substr(prefix.size() + 5 + 72 + 2 + 5, 72);
  // Band row 5 is bit 5 counted from the top of the first byte: 0x80 >> 5 = 0x04.
  EXPECT_EQ(static_cast<unsigned char>(band2[9 * 3]), 0x04);  // row 29 = band row 5
  EXPECT_EQ(bytes.substr(bytes.size() - 4), CRLF + B({0x1B, 0x32}));
}

// A one-unit line becomes a single bitmap band. The column count rounds up to a multiple of 24, so
// 800 becomes 816 (34 x 24), just as the 10-pixel picture above got 72 / 3 = 24 columns. Only the
// first 800 columns are dark.
TEST_F(EscPos, SeparatorLineAndStoredLogo) {
  fDriver.AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);
  const std::string& bytes = fDriver.RawBytes();
  const std::string header = LEFT + B({0x1B, 0x33, 0x00, 0x1B, 0x2A, 0x21, 0x30, 0x03});  // 816
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  int dark = 0;
  for (int x = 0; x < 816; ++x) {
    // Reads the first of the three bytes of column x; its top bit is row 0.
    const auto first = static_cast<unsigned char>(bytes[header.size() + 3 * x]);
    dark += (first & 0x80) != 0;
    EXPECT_EQ(first & 0x7F, 0) << x;  // only the first row holds dots
  }
  EXPECT_EQ(dark, 800);

  // A line that does not start at the origin is drawn whole as well.
  fDriver.BeginDocument();
  // The span from 100 to 199 darkens 99 columns, and its column count of 120 is again a multiple
  // of 24.
  fDriver.AddLine(100, 5, 199, 5, pdl_mm, 1, pdc_Black);
  int shifted = 0;
  for (int x = 0; x < 120; ++x) {
    shifted +=
        (static_cast<unsigned char>(fDriver.RawBytes()[header.size() - 2 + 3 * x + 2]) & 0x80) != 0;
  }
  EXPECT_EQ(fDriver.RawBytes().substr(header.size() - 2, 2), B({0x78, 0x00}));  // 100 -> 120
  EXPECT_EQ(shifted, 99);

  fDriver.BeginDocument();
  // The stored image is printed centred, and the two 0x20 bytes at the end are its key codes 32
  // and 32.
  fDriver.AddNVImage(32, 32);
  EXPECT_EQ(fDriver.RawBytes(),
            CENTER + B({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, 0x20, 0x20, 0x01, 0x01}));
}

// The ESC/POS driver starts in byte mode, so OpenDrawer is accepted and a string RawCommand
// throws. In string mode the same driver refuses bytes instead.
TEST(PrintDriverBuffers, LazyLineBreaksAndModes) {
  kPrintDriverEscPos bytes;
  bytes.BeginDocument();
  bytes.OpenDrawer();
  EXPECT_EQ(test::ErrorOf([&] { bytes.RawCommand("x"); }),
            "OutputMode is set to Bytes. You cannot add strings");
  kPrintDriverText text;
  text.SetOutputMode(omString);
  // In string mode each RawCommand is kept as its own line, and RawTextJoined ends every line, the
  // last one included, with CRLF.
  text.RawCommand("one");
  text.RawCommand("two");
  EXPECT_EQ(text.RawText(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(text.RawTextJoined(), "one\r\ntwo\r\n");
  // The text driver's OpenDrawer neither writes nor throws; ErrorOf gives "(no error)" when the
  // call returns normally.
  EXPECT_EQ(test::ErrorOf([&] { text.OpenDrawer(); }), "(no error)");
  kPrintDriverEscPos inString;
  inString.SetOutputMode(omString);
  EXPECT_EQ(test::ErrorOf([&] { inString.OpenDrawer(); }),
            "OutputMode is set to string. You cannot add Bytes");
  // Lengths are truncated, not rounded: 12 mm is 12 / 25.4 x 203 = 95.9 dots, which gives 95, and
  // 7.9 dots give 7.
  EXPECT_EQ(bytes.LengthInDots(pdl_mm, 12), 95);
  EXPECT_EQ(bytes.LengthInDots(pdl_in, 1), 203);
  EXPECT_EQ(bytes.LengthInDots(pdl_dots, 7.9), 7);
  bytes.SetCharacterSet("EL");
  // Charset names are stored in lower case.
  EXPECT_EQ(bytes.Charset(), "el");
}

// The text copy holds one line per printed item on a 46-column line, counted in characters, not
// bytes.
TEST(PrintDriverText, LinesOfTheTextCopy) {
  kPrintDriverText driver;
  driver.BeginDocument();
  driver.AddText(0, 0, pdl_mm, "TOTALE", "A", 1, 2, 0, pdc_Black, pdj_left, {}, true);
  driver.AddText(0, 0, pdl_mm, "Caff\xC3\xA8  1,20", "A", 1, 1, 0, pdc_Black, pdj_right, {}, true);
  driver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_Ean13, "123", true, 0, pdj_center, 1);
  driver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_Ean13, "456", false, 0, pdj_center, 1);
  driver.AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);
  driver.AddLine(0, 0, 0, 10, pdl_mm, 1, pdc_Black);
  driver.AddNVImage(32, 32);
  driver.AddBitmap(0, 0, pdl_mm, 1, 1, platform::Bitmap(1, 1), pdj_left);
  driver.AddText(0, 0, pdl_mm, std::string(50, 'x'), "A", 1, 1, 0, pdc_Black, pdj_center, {}, true);
  // Width 2 puts two spaces between the letters. The accented price line, 11 characters in 13
  // bytes, is padded with 35 spaces to 46 columns. "123" is centred with (46 - 3) / 2 = 21 spaces,
  // and the horizontal line becomes 46 dashes. The barcode without text, the vertical line, the
  // stored image and the bitmap add no line. The 50-character text stays whole and unpadded.
  EXPECT_EQ(driver.ContentText(),
            (std::vector<std::string>{
                "T  O  T  A  L  E", std::string(35, ' ') + "Caff\xC3\xA8  1,20",
                std::string(21, ' ') + "123", std::string(46, '-'), std::string(50, 'x')}));
  // Nothing reaches RawText, and BeginDocument empties the text copy as well.
  EXPECT_TRUE(driver.RawText().empty());
  driver.BeginDocument();
  EXPECT_TRUE(driver.ContentText().empty());
}

TEST(PrintDriverOutput, TcpPrintSendsTheBuffer) {
  test::RecordingPrinter printer;
  kPrintDriverEscPos driver;
  driver.BeginDocument();
  driver.BeginPage();
  driver.AddText(0, 0, pdl_mm, "PROVA", "A", 1, 1, 0, pdc_Black, pdj_left, {}, true);
  ASSERT_TRUE(driver.TCPPrint("127.0.0.1", printer.Port())) << driver.ErrorMessage();
  ASSERT_TRUE(printer.WaitFor("PROVA"));
  // The printer must receive exactly the buffered bytes, including INIT and the CRLF from
  // BeginPage.
  EXPECT_EQ(printer.Received(), driver.RawBytes());

  kPrintDriverText text;
  text.SetOutputMode(omString);
  text.RawCommand("caff\xC3\xA8");
  // Sending string lines converts the UTF-8 accented e to 0x8A and ends the line with CRLF,
  // followed by one more CRLF.
  ASSERT_TRUE(text.TCPPrint("127.0.0.1", printer.Port()));
  ASSERT_TRUE(printer.WaitFor("caff" + B({0x8A}) + "\r\n\r\n"));

  // As the driver of the text protocol it sends the lines it rendered.
  kPrintDriverText protocol;
  protocol.SetOutputMode(omString);
  // The euro sign becomes 0xD5 and the separator 46 dashes, the same lines ContentText holds. Each
  // line ends with CRLF, and one more CRLF follows the last.
  protocol.AddText(0, 0, pdl_mm, "TOTALE \xE2\x82\xAC", "A", 1, 1, 0, pdc_Black, pdj_left, {},
                   true);
  protocol.AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);
  ASSERT_TRUE(protocol.TCPPrint("127.0.0.1", printer.Port()));
  ASSERT_TRUE(printer.WaitFor("TOTALE " + B({0xD5}) + "\r\n" + std::string(46, '-') + "\r\n\r\n"));
}

TEST(PrintDriverOutput, EmptyBufferAndRefusedConnection) {
  test::RecordingPrinter printer;
  kPrintDriverEscPos driver;
  driver.BeginDocument();
  // An empty buffer still counts as a successful print: one connection is opened and no byte is
  // sent.
  EXPECT_TRUE(driver.TCPPrint("127.0.0.1", printer.Port()));
  // Polls at most 200 times, 10 ms apart, which is two seconds, for the connection to register.
  for (int i = 0; i < 200 && printer.Connections() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(printer.Connections(), 1);
  EXPECT_EQ(printer.Received(), "");
  // The test expects loopback port 9 to refuse the connection, and the message must name that
  // reason.
  EXPECT_FALSE(driver.TCPPrint("127.0.0.1", 9));
  EXPECT_NE(driver.ErrorMessage().find("refused"), std::string::npos) << driver.ErrorMessage();
}

TEST(PrintDriverOutput, HttpPrintPostsTheText) {
  test::LoopbackHttpServer server(200, "OK", "<response success=\"true\"/>");
  kPrintDriverText driver;
  driver.SetOutputMode(omString);
  driver.RawCommand("<epos-print/>");
  // The text goes out as a POST to the URL's path, with an XML UTF-8 content type and a Basic
  // authorization header built from the user and password. The body is the joined text ending in
  // CRLF, 15 characters here.
  ASSERT_TRUE(driver.HTTPPrint(server.Url("/print"), at_Basic, "user", "pw"))
      << driver.ErrorMessage();
  EXPECT_EQ(driver.RawResponse(), "<response success=\"true\"/>");
  const std::string request = server.LastRequest();
  EXPECT_EQ(request.rfind("POST /print HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Content-Type: application/xml; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(request.find("Authorization: Basic dXNlcjpwdw==\r\n"), std::string::npos);
  EXPECT_EQ(request.substr(request.size() - 15), "<epos-print/>\r\n");

  // A 500 answer fails with the status code and reason phrase in ErrorMessage, while RawResponse
  // still holds the body.
  test::LoopbackHttpServer failing(500, "Internal Server Error", "busy");
  EXPECT_FALSE(driver.HTTPPrint(failing.Url(), at_None, "", ""));
  EXPECT_EQ(driver.ErrorMessage(), "Print Error 500\r\nInternal Server Error");
  EXPECT_EQ(driver.RawResponse(), "busy");
  EXPECT_FALSE(driver.HTTPPrint("http://127.0.0.1:9/", at_None, "", ""));
  // No answer: the transfer's reason and text.
  EXPECT_EQ(driver.ErrorMessage(), "Print Error 7\r\nCouldn't connect to server");
}

TEST(PrintDriverOutput, PrintToFileAndMissingQueue) {
  kPrintDriverText text;
  text.SetOutputMode(omString);
  text.RawCommand("caff\xC3\xA8");
  // The file name carries the process id, so test processes running at the same time write
  // different files.
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("print_" + std::to_string(::getpid()) + ".txt");
  text.PrintToFile(path.string());
  std::ifstream in(path, std::ios::binary);
  // The accented e that TCP output sent as 0x8A is written here as 0xE8.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "caff" + B({0xE8}) + "\r\n");  // code page 1252
  std::filesystem::remove(path);
  // An unwritable path throws Exception rather than failing silently.
  EXPECT_THROW(text.PrintToFile("/no/such/folder/file.txt"), Exception);
}

}  // namespace
}  // namespace zqrp
