#include "printdrivers/PrintDriverToshiba4610.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace zqrp {
namespace {

using test::ErrorOf;

// Named Toshiba 4610 commands, so that expected byte streams read as commands.
std::string B(std::initializer_list<int> aBytes) {
  std::string bytes;
  for (const int b : aBytes) bytes += static_cast<char>(b);
  return bytes;
}
const std::string CR = "\r", CRLF = "\r\n";
const std::string INIT = B({0x1B, 0x40});
const std::string SPACING_DEFAULT = B({0x1B, 0x32}), SPACING_NARROW = B({0x1B, 0x31}),
                  SPACING_ZERO = B({0x1B, 0x33, 0x00});
const std::string TABLE_LATIN = B({0x1B, 0x74, 0x01}), TABLE_GREEK = B({0x1B, 0x74, 0x14});
const std::string FEED_3 = B({0x1B, 0x64, 0x03}), CUT = B({0x1B, 0x69});
const std::string DRAWER = B({0x1B, 0x70, 0x30, 0x30, 0x30});
const std::string LEFT = B({0x1B, 0x61, 0x30}), CENTER = B({0x1B, 0x61, 0x31}),
                  RIGHT = B({0x1B, 0x61, 0x32});
const std::string FONT_A = B({0x1B, 0x21, 0x00}), FONT_B = B({0x1B, 0x21, 0x02});
// Double height and double width have commands of their own, behind a magnification of 1.
std::string Size(bool aDoubleHeight, bool aDoubleWidth) {
  return B({0x1D, 0x21, 0x00, 0x1B, 0x68, aDoubleHeight, 0x1B, 0x57, aDoubleWidth});
}
const std::string SIZE_1X1 = Size(false, false), SIZE_2X2 = Size(true, true);
std::string Magnification(int aValue) {
  return B({0x1D, 0x21, aValue});
}
const std::string REVERSE_OFF = B({0x1B, 0x48, 0x00}), REVERSE_ON = B({0x1B, 0x48, 0x01});
const std::string UNDERLINE_OFF = B({0x1B, 0x2D, 0x00}), UNDERLINE_ON = B({0x1B, 0x2D, 0x01});
const std::string BOLD_OFF = B({0x1B, 0x47, 0x00}), BOLD_ON = B({0x1B, 0x47, 0x01});
const std::string PLAIN = REVERSE_OFF + UNDERLINE_OFF + BOLD_OFF;
const std::string HRI_NONE = B({0x1D, 0x48, 0x00}), HRI_BELOW = B({0x1D, 0x48, 0x02});
// The generic driver asks for 12 mm: 94 dots at 200 dpi, less 30.
const std::string BARCODE_HEIGHT_12MM = B({0x1D, 0x68, 94 - 30});
std::string ModuleWidth(int aDots) {
  return B({0x1D, 0x77, aDots});
}
std::string BarcodeSymbol(int aSystem, const std::string& aData) {
  return B({0x1D, 0x6B, aSystem}) + aData + B({0x00});
}
const int EAN13 = 0x02, EAN8 = 0x03, UPCA = 0x00, UPCE = 0x01, CODE39 = 0x04, ITF = 0x05;
const std::string QR_MODULE_1 = B({0x1D, 0x5F, 0x01});
std::string QrCode(const std::string& aData) {
  return B({0x1D, 0x4F, 0x00, 0x02, 0x00}) + aData + B({0x00});
}
std::string Logo(int aKey) {
  return B({0x1D, 0x2F, 0x00, aKey});
}
std::string RasterHeader(int aWidthBytes, int aHeightBytes) {
  return B({0x1B, 0x2A, 0x00, aWidthBytes, aHeightBytes});
}

// A driver in the state the generic driver leaves it before drawing.
class Toshiba4610 : public ::testing::Test {
 protected:
  void SetUp() override { fDriver.BeginDocument(); }
  void Text(const std::string& aText, int aHeight = 1, int aWidth = 1,
            const std::string& aFont = "A", zqPDColor aColor = pdc_Black,
            zqPDJustification aJustification = pdj_left, zqPDTextEffectSet aEffects = {},
            bool aAddCR = true) {
    fDriver.AddText(0, 0, pdl_mm, aText, aFont, aHeight, aWidth, 0, aColor, aJustification,
                    aEffects, aAddCR);
  }
  // A barcode as the generic driver asks for it: 12 mm high, left-aligned.
  void AddBarcode(zqPDBarcodeType aType, const std::string& aValue, bool aPrintText,
                  zqPDJustification aJustification = pdj_left) {
    fDriver.AddBarcode(0, 0, pdl_mm, 50, 12.0, aType, aValue, aPrintText, 0, aJustification, 1);
  }
  kPrintDriverToshiba4610 fDriver;
};

TEST_F(Toshiba4610, TextAtEverySize) {
  struct Case {
    int height, width;
    std::string size;
  };
  const Case cases[] = {{1, 1, SIZE_1X1},           {2, 2, SIZE_2X2},
                        {2, 1, Size(true, false)},  {1, 2, Size(false, true)},
                        {3, 1, Magnification(2)},   {1, 3, Magnification(0x20)},
                        {4, 4, Magnification(0x33)}};
  for (const Case& c : cases) {
    fDriver.BeginDocument();
    Text("TOTALE", c.height, c.width);
    EXPECT_EQ(fDriver.RawBytes(), FONT_A + c.size + LEFT + PLAIN + "TOTALE" + CR)
        << c.height << " x " << c.width;
  }
}

TEST_F(Toshiba4610, TextFontsColoursAlignmentsAndEffects) {
  Text("B", 1, 1, "B", pdc_White, pdj_right, {pdte_bold, pdte_underline, pdte_italic});
  EXPECT_EQ(fDriver.RawBytes(),
            FONT_B + SIZE_1X1 + RIGHT + REVERSE_ON + UNDERLINE_ON + BOLD_ON + "B" + CR);

  // Font C is font A; a font the printer does not have sends no font command; justified text is
  // left-aligned.
  struct Case {
    const char* font;
    std::string command;
  };
  for (const Case& c : {Case{"C", FONT_A}, Case{"a", ""}, Case{"", ""}, Case{"font_a", ""}}) {
    fDriver.BeginDocument();
    Text("X", 1, 1, c.font, pdc_Black, pdj_justify);
    EXPECT_EQ(fDriver.RawBytes(), c.command + SIZE_1X1 + LEFT + PLAIN + "X" + CR) << c.font;
  }

  // Without add-CR the line goes on; a text never starts a line of its own (no CR LF).
  fDriver.BeginDocument();
  Text("UNO", 1, 1, "A", pdc_Black, pdj_center, {}, false);
  Text("DUE");
  EXPECT_EQ(fDriver.RawBytes(), FONT_A + SIZE_1X1 + CENTER + PLAIN + "UNO" + FONT_A + SIZE_1X1 +
                                    LEFT + PLAIN + "DUE" + CR);
}

TEST_F(Toshiba4610, TextInCodePage858UnlessGreek) {
  // The generic driver sends the euro sign as "Ç", which is 0x80 in code page 858.
  Text("TOTALE Ç 1,00");
  EXPECT_EQ(fDriver.RawBytes(), FONT_A + SIZE_1X1 + LEFT + PLAIN + "TOTALE \x80 1,00" + CR);

  // "ΣΥΝΟΛΟ" in code page 1253 (Greek capitals from 0xC1), and in 858, which has no Greek.
  const std::string greek = "ΣΥΝΟΛΟ";
  const std::string greek1253 = B({0xD3, 0xD5, 0xCD, 0xCF, 0xCB, 0xCF});
  struct Case {
    const char* charset;
    std::string table;
    std::string text;
  };
  const Case cases[] = {{"el", TABLE_GREEK, greek1253},
                        {"EL", TABLE_GREEK, greek1253},
                        {"gr", TABLE_GREEK, greek1253},
                        {"it", TABLE_LATIN, "??????"},
                        {"", TABLE_LATIN, "??????"}};
  for (const Case& c : cases) {
    fDriver.BeginDocument();
    fDriver.SetCharacterSet(c.charset);
    fDriver.SetCodePage(c.charset);
    Text(greek);
    EXPECT_EQ(fDriver.RawBytes(),
              c.table + c.table + FONT_A + SIZE_1X1 + LEFT + PLAIN + c.text + CR)
        << c.charset;
  }
  // The code page command follows its own argument; the text follows the character set.
  fDriver.BeginDocument();
  fDriver.SetCharacterSet("gr");
  fDriver.SetCodePage("858");
  EXPECT_EQ(fDriver.Charset(), "gr");
  EXPECT_EQ(fDriver.RawBytes(), TABLE_GREEK + TABLE_LATIN);
}

TEST_F(Toshiba4610, PagesAndTheirEndings) {
  struct Case {
    zqPDPrintMode mode;
    std::string ending;
  };
  const Case cases[] = {{pdpm_cutter, FEED_3 + CUT},
                        {pdpm_delayedcut, FEED_3 + CUT},
                        {pdpm_tearoff, FEED_3},
                        {pdpm_peeloff, FEED_3}};
  for (const Case& c : cases) {
    // The calls of the generic driver for a receipt without a layout charset.
    fDriver.BeginDocument();
    fDriver.BeginPage();
    fDriver.SetPrintMode(c.mode);
    fDriver.SetLineSpacing(pdls_Narrow);
    fDriver.SetCharacterSet("");
    fDriver.SetCodePage("");
    Text("TOTALE");
    fDriver.EndPage();
    EXPECT_EQ(fDriver.RawBytes(), INIT + CRLF + SPACING_DEFAULT + SPACING_NARROW + TABLE_LATIN +
                                      TABLE_LATIN + FONT_A + SIZE_1X1 + LEFT + PLAIN + "TOTALE" +
                                      CR + c.ending)
        << c.mode;
  }

  // The drawer-kick document.
  fDriver.SetPrintMode(pdpm_tearoff);
  fDriver.BeginDocument();
  fDriver.BeginPage();
  fDriver.OpenDrawer();
  fDriver.EndPage();
  EXPECT_EQ(fDriver.RawBytes(), INIT + CRLF + SPACING_DEFAULT + DRAWER + FEED_3);
}

TEST_F(Toshiba4610, LineSpacings) {
  struct Case {
    zqPDLineSpacing spacing;
    std::string command;
  };
  for (const Case& c : {Case{pdls_Zero, SPACING_ZERO}, Case{pdls_Narrow, SPACING_NARROW},
                        Case{pdls_Normal, SPACING_DEFAULT}, Case{pdls_Wide, SPACING_DEFAULT}}) {
    fDriver.BeginDocument();
    fDriver.SetLineSpacing(c.spacing);
    EXPECT_EQ(fDriver.RawBytes(), c.command) << c.spacing;
  }
}

TEST_F(Toshiba4610, LinearBarcodes) {
  struct Case {
    zqPDBarcodeType type;
    std::string value;
    bool printText;
    std::string expected;
  };
  const std::string digits12 = "800123456789";
  const std::string code13 = "ABCDEFGHIJKLM", code21 = "ABCDEFGHIJKLMNOPQRSTU";
  const Case cases[] = {
      // Code 128 goes out as Code 39, upper-cased.
      {pdbt_Code128, "abc123", true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(CODE39, "ABC123")},
      {pdbt_Code128, "abcdefghijklm", false,
       HRI_NONE + BARCODE_HEIGHT_12MM + ModuleWidth(2) + BarcodeSymbol(CODE39, code13)},
      {pdbt_Code128, "abcdefghijklmnopqrstu", true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(1) + BarcodeSymbol(CODE39, code21)},
      {pdbt_Ean13, digits12, true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(EAN13, digits12)},
      {pdbt_Ean8, "1234567", false,
       HRI_NONE + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(EAN8, "1234567")},
      {pdbt_UpcA, "01234567890", true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(UPCA, "01234567890")},
      {pdbt_UpcE, "0123456", true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(UPCE, "0123456")},
      // Interleaved 2 of 5 keeps the width of 3, even when long.
      {pdbt_Interleaved2of5, "12345678901234", true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(ITF, "12345678901234")},
      {pdbt_Code39, "code-39 è", true,
       HRI_BELOW + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(CODE39, "CODE-39 ?")},
      {pdbt_DataMatrix, "dm1", false,
       HRI_NONE + BARCODE_HEIGHT_12MM + ModuleWidth(3) + BarcodeSymbol(CODE39, "DM1")},
  };
  for (const Case& c : cases) {
    fDriver.BeginDocument();
    AddBarcode(c.type, c.value, c.printText);
    EXPECT_EQ(fDriver.RawBytes(), LEFT + c.expected) << c.value;
  }

  // The height is taken in the call's unit; the alignment comes first.
  fDriver.BeginDocument();
  fDriver.AddBarcode(0, 0, pdl_dots, 50, 100, pdbt_Ean8, "1234567", false, 0, pdj_right, 1);
  EXPECT_EQ(fDriver.RawBytes(), RIGHT + HRI_NONE + B({0x1D, 0x68, 70}) + ModuleWidth(3) +
                                    BarcodeSymbol(EAN8, "1234567"));
}

TEST_F(Toshiba4610, QrCodes) {
  // The value as it is (not upper-cased), in 7-bit ASCII; with print text, a centred line of it.
  AddBarcode(pdbt_QrCode, "https://x.it/a?b=1", true, pdj_center);
  EXPECT_EQ(fDriver.RawBytes(), CENTER + HRI_NONE + QR_MODULE_1 + QrCode("https://x.it/a?b=1") +
                                    SIZE_1X1 + CENTER + PLAIN + "https://x.it/a?b=1" + CR);

  fDriver.BeginDocument();
  AddBarcode(pdbt_QrCode, "caffè", false);
  EXPECT_EQ(fDriver.RawBytes(), LEFT + HRI_NONE + QR_MODULE_1 + QrCode("caff?"));
}

// A picture of aWidth x aHeight pixels whose left aBlack columns are black.
platform::Bitmap Picture(int aWidth, int aHeight, int aBlack) {
  platform::Bitmap picture(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aBlack; ++x) picture.SetPixel(x, y, platform::kBlack);
  }
  return picture;
}

TEST_F(Toshiba4610, BitmapsGrowToTheNextMultipleOf8) {
  // 16 x 16 is sent as 24 x 24: 3 bytes a row, 24 rows; the left half of the picture is black.
  fDriver.AddBitmap(0, 0, pdl_mm, 16, 16, Picture(16, 16, 8), pdj_center);
  std::string rows;
  for (int y = 0; y < 24; ++y) rows += y < 16 ? B({0xFF, 0x00, 0x00}) : B({0x00, 0x00, 0x00});
  EXPECT_EQ(fDriver.RawBytes(),
            CENTER + SPACING_ZERO + RasterHeader(3, 3) + rows + CRLF + CRLF + SPACING_DEFAULT);

  // Every size grows by 1 to 8 pixels.
  struct Case {
    int width, height;
    int widthBytes, heightBytes;
  };
  const Case cases[] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {7, 9, 1, 2}, {8, 8, 2, 2}, {20, 3, 3, 1}};
  for (const Case& c : cases) {
    const std::string raster = kPrintDriverToshiba4610::Raster(Picture(c.width, c.height, 0));
    EXPECT_EQ(raster,
              RasterHeader(c.widthBytes, c.heightBytes) +
                  std::string(static_cast<std::size_t>(c.widthBytes * 8 * c.heightBytes), '\0') +
                  CRLF)
        << c.width << " x " << c.height;
  }

  // A pixel is black below a luminance of 127; the leftmost pixel is the most significant bit.
  platform::Bitmap grey(10, 1);
  grey.SetPixel(0, 0, {126, 126, 126});
  grey.SetPixel(1, 0, {127, 127, 127});
  grey.SetPixel(9, 0, {0, 0, 200});
  EXPECT_EQ(kPrintDriverToshiba4610::Raster(grey),
            RasterHeader(2, 1) + B({0x80, 0x40}) + std::string(14, '\0') + CRLF);
}

TEST_F(Toshiba4610, StoredLogoIsCentredAndTakesItsFirstKey) {
  fDriver.AddNVImage(32, 7);
  EXPECT_EQ(fDriver.RawBytes(), CENTER + Logo(32));
}

TEST_F(Toshiba4610, OperationsWithoutOutput) {
  EXPECT_EQ(fDriver.DPI(), 200);
  EXPECT_EQ(fDriver.OutputMode(), omBytes);
  EXPECT_EQ(fDriver.LengthInDots(pdl_mm, 12), 94);
  // Separator lines and shapes are not printed; the page settings have no command.
  fDriver.AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);
  fDriver.AddBox(0, 0, 10, 10, pdl_mm, 1, pdc_Black, 0);
  fDriver.AddCircle(0, 0, 10, pdl_mm, 1, pdc_Black);
  fDriver.AddEllipse(0, 0, 10, 5, pdl_mm, 1, pdc_Black);
  fDriver.AddTextBlock(0, 0, 10, pdl_mm, "TEXT", "A", 1, 1, 0, 2, pdj_left);
  fDriver.SetCopies(2);
  fDriver.SetHomePosition(1, 1, pdl_mm);
  fDriver.SetTopPosition(1, pdl_mm);
  fDriver.SetPageLength(100, pdl_mm);
  fDriver.SetPageWidth(80, pdl_mm);
  fDriver.SetPageOrientation(90);
  fDriver.SetMediaTracking(pdmt_noncontinuous);
  fDriver.SetMediaType(pdmp_directthermal);
  fDriver.SetPrintMode(pdpm_cutter);
  EXPECT_EQ(fDriver.RawBytes(), "");
}

TEST_F(Toshiba4610, RefusesTextMode) {
  fDriver.SetOutputMode(omString);
  EXPECT_EQ(ErrorOf([&] { Text("TOTALE"); }), "OutputMode is set to string. You cannot add Bytes");
}

}  // namespace
}  // namespace zqrp
