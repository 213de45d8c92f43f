/*
 * Tests kPrintDriverImage, which draws the items of a page one after another on a monochrome
 * picture, from the top margin down. Each new item starts where the cursor was left, plus the
 * line-spacing gap. The constants give the layout of a new driver at 300 dpi. Helper functions
 * measure a page: the box around its black pixels, black counts in an area, crops and
 * pixel-by-pixel comparisons. Codes are read back with zbarimg only where kCanDecode is set, and
 * the last test prints a receipt through kFiscalPrinter_GENERIC with protocol Image.
 */
#include "printdrivers/PrintDriverImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "device/ReceiptPrinterHandler.h"
#include "device/ResultRecords.h"
#include "generic/GenericDriver.h"

namespace zqrp {
namespace {

using platform::Bitmap;
using platform::MonoBitmap;

// The page of a new driver: 944 pixels wide, "Consolas" (DejaVu Sans Mono through fontconfig)
// fitted to 46 characters at size 7 (29 pixels per em, "X" 17 pixels wide, a line 34 high),
// margins of 47 above and below and 81 left and right ((944 - 46 x 17) / 2).
constexpr int kPageWidth = 944;
constexpr int kTop = 47;
constexpr int kSide = 81;
constexpr int kPrintable = kPageWidth - 2 * kSide;  // 782
constexpr int kPageFontHeight = 34;
// "Courier New" (Liberation Mono), the font of the built-in layout, is fitted to 46 characters
// between those margins: size 6, a line 29 high.
constexpr const char* kLayoutFont = "Courier New";
constexpr int kLayoutFontSize = 6;
constexpr int kLayoutLineHeight = 29;
// Where the system's rasteriser rounds the font's metrics its own way (GDI on Windows, cairo
// with FreeType on Linux): the size that fits one character a line, and the height of a
// double-size line.
#ifdef _WIN32
constexpr int kOneColumnSize = 312;
// A double-size line is 67 pixels under GDI and 68 under cairo.
constexpr int kDoubleFontHeight = 2 * kPageFontHeight - 1;
// zbarimg, which reads the codes back, is a Linux program.
constexpr bool kCanDecode = false;
#else
constexpr int kOneColumnSize = 311;
constexpr int kDoubleFontHeight = 2 * kPageFontHeight;
constexpr bool kCanDecode = true;
#endif

struct Box {
  // A box of the single pixel (x, y) is {x, y, x + 1, y + 1}, and its width is right − left.
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
  friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& aOut, const Box& aBox) {
  return aOut << "[" << aBox.left << ", " << aBox.top << ") - (" << aBox.right << ", "
              << aBox.bottom << ")";
}

// The smallest box holding every black pixel of the area, or an empty box.
Box InkBox(const MonoBitmap& aPicture, Box aArea) {
  // Starts inverted, with left past right, so the first black pixel sets every side. If none is
  // found, left stays ≥ right, and the all-zero Box{} is returned, which tests compare an empty
  // area with.
  Box ink{aArea.right, aArea.bottom, aArea.left, aArea.top};
  for (int y = aArea.top; y < aArea.bottom; ++y) {
    for (int x = aArea.left; x < aArea.right; ++x) {
      if (!aPicture.Black(x, y)) continue;
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
             std::max(ink.bottom, y + 1)};
    }
  }
  return ink.left < ink.right ? ink : Box{};
}

// The black pixels of the page inside its one-pixel frame.
Box PageInk(const MonoBitmap& aPage) {
  // Leaves out the one-pixel frame that EndPage draws (AnEmptyDocumentIsAFramedPage), so ink is
  // measured alike before and after EndPage.
  return InkBox(aPage, {1, 1, aPage.Width() - 1, aPage.Height() - 1});
}

int CountBlack(const MonoBitmap& aPicture, Box aArea) {
  int count = 0;
  for (int y = aArea.top; y < aArea.bottom; ++y) {
    for (int x = aArea.left; x < aArea.right; ++x) count += aPicture.Black(x, y);
  }
  return count;
}

// The area must lie inside aPicture; the copy starts at the area's top-left corner.
MonoBitmap Crop(const MonoBitmap& aPicture, Box aArea) {
  MonoBitmap part(aArea.right - aArea.left, aArea.bottom - aArea.top);
  for (int y = 0; y < part.Height(); ++y) {
    for (int x = 0; x < part.Width(); ++x)
      part.Set(x, y, aPicture.Black(aArea.left + x, aArea.top + y));
  }
  return part;
}

bool SamePixels(const MonoBitmap& a, const MonoBitmap& b) {
  // Pictures of different sizes never count as the same.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Black(x, y) != b.Black(x, y)) return false;
    }
  }
  return true;
}

class PrintDriverImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test begins with an open document and page, so items can be added at once.
    fDriver.BeginDocument();
    fDriver.BeginPage();
  }

  void Text(const std::string& aText, const std::string& aFont = kLayoutFont, int aHeight = 1,
            int aWidth = 1, zqPDColor aColor = pdc_Black, zqPDTextEffectSet aEffects = {}) {
    // Always at 0, 0 in mm, left-aligned and at angle 0, so each text lands at the cursor in the
    // first column.
    fDriver.AddText(0, 0, pdl_mm, aText, aFont, aHeight, aWidth, 0, aColor, pdj_left, aEffects,
                    true);
  }

  // What zbarimg reads on the page, saved as the driver saves it.
  std::string Decode() {
    const std::string file = (fFolder.Path() / "page.bmp").string();
    std::filesystem::create_directories(fFolder.Path());
    fDriver.PrintToFile(file);
    const std::string command = "zbarimg --nodbus --raw -q " + file + " 2>&1";
    struct PipeClose {
      void operator()(std::FILE* aPipe) const { ::pclose(aPipe); }
    };
    std::unique_ptr<std::FILE, PipeClose> pipe(::popen(command.c_str(), "r"));
    // A failed popen returns a marker no test expects.
    if (!pipe) return "(no zbarimg)";
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
      output.append(buffer.data(), got);
    }
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  kPrintDriverImage fDriver;
  test::TemporaryFolder fFolder{"zqrp_image_"};
};

TEST_F(PrintDriverImage, Creation) {
  const kPrintDriverImage driver;
  // 300 dpi sets every unit conversion below: 1 mm is 300 / 25.4 ≈ 11.8 pixels, truncated.
  EXPECT_EQ(driver.DPI(), 300);
  EXPECT_EQ(driver.OutputMode(), omString);
  EXPECT_EQ(driver.CharsPerLine(), 46);
  EXPECT_EQ(driver.DefaultFontName(), "Consolas");
  EXPECT_EQ(driver.DefaultFontSize(), 7);
  EXPECT_EQ(driver.PageWidth(), kPageWidth);
  // A fresh page is 236 rows high, the least a page takes.
  EXPECT_EQ(driver.MinPageHeight(), 236);
  EXPECT_EQ(driver.Page().Width(), kPageWidth);
  EXPECT_EQ(driver.Page().Height(), 236);
  EXPECT_EQ(CountBlack(driver.Page(), {0, 0, kPageWidth, 236}), 0);
  EXPECT_EQ(driver.Margins(), (kPrintMargins{kTop, kSide, kTop, kSide}));
  EXPECT_EQ(driver.CursorPos(), (kPrintPoint{kSide, kTop}));
  EXPECT_EQ(driver.LineSpacing(), pdls_Zero);
  EXPECT_EQ(driver.CodePage(), "");

  // The size is the largest whose "X" is narrower than a column of (944 - 2) / 46 = 20 pixels,
  // and the side margins centre 46 "x" of that size.
  EXPECT_EQ(kPrintDriverImage::PixelSize(7), 29);
  EXPECT_EQ(driver.TextWidth("X", "Consolas", 7), 17);
  EXPECT_GE(driver.TextWidth("X", "Consolas", 8), 20);
  // 46 × 17 = 782, the printable width, so the side margins of 81 centre the default line exactly.
  EXPECT_EQ(driver.TextWidth(std::string(46, 'x'), "Consolas", 7), 782);
  EXPECT_EQ(driver.TextHeight("Consolas", 7), kPageFontHeight);
}

TEST_F(PrintDriverImage, SizesAreFittedToTheCharactersPerLine) {
  // The fitted size is the largest whose "X" is narrower than a column of kPrintable / stored
  // pixels. For 46 characters the column is 782 / 46 = 17 and size 7's X is 17 wide, so the size
  // is 6. Line lengths are stored between 1 and 127. Size 4 is the floor: its X is not checked
  // against a column that may be as narrow as 782 / 127 = 6 pixels.
  const struct {
    int charsPerLine;
    int stored;
    int size;
  } cases[] = {{46, 46, 6},   {48, 48, 6},  {42, 42, 7},
               {32, 32, 9},   {24, 24, 12}, {0, 1, kOneColumnSize},
               {127, 127, 4}, {500, 127, 4}};
  for (const auto& c : cases) {
    fDriver.SetCharsPerLine(c.charsPerLine);
    EXPECT_EQ(fDriver.CharsPerLine(), c.stored) << c.charsPerLine;
    const int size = fDriver.FittedFontSize();
    EXPECT_EQ(size, c.size) << c.charsPerLine;
    const int column = kPrintable / c.stored;
    if (size > 4) {
      EXPECT_LT(fDriver.TextWidth("X", "Consolas", size), column) << c.charsPerLine;
    }
    if (size < 399) {
      EXPECT_GE(fDriver.TextWidth("X", "Consolas", size + 1), column) << c.charsPerLine;
    }
  }
}

TEST_F(PrintDriverImage, ItemsAreAlignedBetweenTheMargins) {
  const struct {
    // pdj_justify centres like pdj_center; a 100-pixel item centred starts at 81 + (782 − 100) / 2
    // = 422.
    zqPDJustification justification;
    int left;
  } cases[] = {{pdj_left, kSide},
               {pdj_right, kPageWidth - kSide - 100},
               {pdj_center, kSide + (kPrintable - 100) / 2},
               {pdj_justify, kSide + (kPrintable - 100) / 2}};
  for (const auto& c : cases) {
    fDriver.BeginPage();
    fDriver.AddBitmap(0, 0, pdl_mm, 100, 20, Bitmap(100, 20, platform::kBlack), c.justification);
    EXPECT_EQ(PageInk(fDriver.Page()), (Box{c.left, kTop, c.left + 100, kTop + 20}));
    // 100 × 20 = 2000: the item's pixels and nothing else, since the frame comes only with
    // EndPage.
    EXPECT_EQ(CountBlack(fDriver.Page(), {0, 0, kPageWidth, fDriver.Page().Height()}), 2000);
    // The page grows to hold the item plus a bottom margin.
    EXPECT_EQ(fDriver.Page().Height(), kTop + 20 + kTop);
    EXPECT_EQ(fDriver.CursorPos().Y, kTop + 20);
    // The driver keeps the justification of the last item.
    EXPECT_EQ(fDriver.Alignment(), c.justification);
  }
}

TEST_F(PrintDriverImage, WiderItemsAreCutAtTheMargins) {
  // A 1000-pixel picture is cut to the 782 printable pixels whether it is aligned left or right,
  // and the second one is placed 3 rows below the first.
  fDriver.AddBitmap(0, 0, pdl_mm, 1000, 3, Bitmap(1000, 3, platform::kBlack), pdj_left);
  EXPECT_EQ(PageInk(fDriver.Page()), (Box{kSide, kTop, kPageWidth - kSide, kTop + 3}));
  fDriver.AddBitmap(0, 0, pdl_mm, 1000, 3, Bitmap(1000, 3, platform::kBlack), pdj_right);
  EXPECT_EQ(PageInk(fDriver.Page()), (Box{kSide, kTop, kPageWidth - kSide, kTop + 6}));
}

TEST_F(PrintDriverImage, TheCursorAdvancesByTheItemAndTheGap) {
  const struct {
    // The gap after each item: half the 34-pixel line of the page font for narrow (17), one line
    // for normal, two for wide.
    zqPDLineSpacing spacing;
    int gap;
  } cases[] = {{pdls_Zero, 0},
               {pdls_Narrow, kPageFontHeight / 2},
               {pdls_Normal, kPageFontHeight},
               {pdls_Wide, 2 * kPageFontHeight}};
  for (const auto& c : cases) {
    fDriver.BeginPage();
    fDriver.SetLineSpacing(c.spacing);
    EXPECT_EQ(fDriver.LineSpacing(), c.spacing);
    const Bitmap block(10, 10, platform::kBlack);
    fDriver.AddBitmap(0, 0, pdl_mm, 10, 10, block, pdj_left);
    fDriver.AddBitmap(0, 0, pdl_mm, 10, 10, block, pdj_left);
    // Each of the two items adds 10 rows and a gap; with normal spacing 47 + 2 × (10 + 34) = 135.
    EXPECT_EQ(fDriver.CursorPos(), (kPrintPoint{kSide, kTop + 2 * (10 + c.gap)}));
    // The page ends a bottom margin under the last item, whatever the gap.
    EXPECT_EQ(fDriver.Page().Height(), kTop + 10 + c.gap + 10 + kTop);
    // The second block sits one gap below the first and holds all its 100 pixels.
    EXPECT_EQ(CountBlack(fDriver.Page(), {0, kTop + 10 + c.gap, kPageWidth, kTop + 20 + c.gap}),
              100);
  }
}

TEST_F(PrintDriverImage, ThreeLinesWithNarrowSpacing) {
  // The gap comes from the page font (34 rows), while each line is as tall as the layout font's
  // 29.
  fDriver.SetLineSpacing(pdls_Narrow);
  for (const char* line : {"BOTTEGA DEL CAFFE", "ARTICOLO DI PROVA 1", "TOTALE EURO 53,23"}) {
    Text(line);
  }
  constexpr int kPitch = kLayoutLineHeight + kPageFontHeight / 2;  // 29 + 17
  // 47 + 3 × 46 = 185, while the page leaves out the last gap: 47 + 2 × 46 + 29 + 47 = 215.
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + 3 * kPitch);
  EXPECT_EQ(fDriver.Page().Height(), kTop + 2 * kPitch + kLayoutLineHeight + kTop);
  for (int line = 0; line < 3; ++line) {
    const int top = kTop + line * kPitch;
    // Each line's ink must stay within its 29 rows and start in the first character cell, so no
    // text is shifted down or sideways.
    const Box ink = InkBox(fDriver.Page(), {kSide, top, kPageWidth - kSide, top + kPitch});
    EXPECT_GE(ink.top, top) << line;
    EXPECT_LE(ink.bottom, top + kLayoutLineHeight) << line;
    EXPECT_GE(ink.left, kSide) << line;
    EXPECT_LT(ink.left, kSide + 15) << line;  // in the first character cell
  }
}

TEST_F(PrintDriverImage, DoubleHeightIsTwiceAsTallAndAsWide) {
  Text("TOTALE 53,23");
  kPrintDriverImage tall;
  tall.BeginPage();
  // Height factor 2 with width factor 1, on a second driver, so it can be compared with the normal
  // line of fDriver.
  tall.AddText(0, 0, pdl_mm, "TOTALE 53,23", kLayoutFont, 2, 1, 0, pdc_Black, pdj_left, {}, true);
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + kLayoutLineHeight);
  EXPECT_EQ(tall.CursorPos().Y, kTop + 2 * kLayoutLineHeight);
  const int width = fDriver.TextWidth("TOTALE 53,23", kLayoutFont, kLayoutFontSize);
  // Courier New at size 6 is 15 pixels a character: 12 × 15 = 180.
  EXPECT_EQ(width, 12 * 15);
  // Row y of the tall text equals row y / 2 of the normal one: every row is drawn twice while the
  // columns stay the same.
  for (int y = 0; y < 2 * kLayoutLineHeight; ++y) {
    for (int x = kSide; x < kSide + width; ++x) {
      ASSERT_EQ(tall.Page().Black(x, kTop + y), fDriver.Page().Black(x, kTop + y / 2))
          << x << ", " << y;
    }
  }
  const Box single = PageInk(fDriver.Page());
  const Box twice = PageInk(tall.Page());
  EXPECT_EQ(twice.left, single.left);
  EXPECT_EQ(twice.right, single.right);
  EXPECT_EQ(twice.bottom - twice.top, 2 * (single.bottom - single.top));
}

// White text shows the size of its picture: the font's line and the advance of the text.
TEST_F(PrintDriverImage, TheCharacterWidthScalesTheFont) {
  // The width factor multiplies the size. Consolas keeps 7, so factor 2 gives 14. Courier New is
  // fitted to the line: 6 × 2 = 12 at 46 characters, 9 at 32. An empty name draws in Consolas
  // fitted to 24 characters, size 12, as in SizesAreFittedToTheCharactersPerLine.
  const struct {
    const char* font;
    int charsPerLine;
    int charWidth;
    int size;
  } cases[] = {{"Consolas", 46, 2, 14},   // the default font keeps its size 7
               {"consolas", 32, 1, 7},    // whatever the line length
               {kLayoutFont, 46, 2, 12},  // other fonts are fitted to it
               {kLayoutFont, 32, 1, 9},
               {"", 24, 1, 12}};  // drawn in the default font
  for (const auto& c : cases) {
    fDriver.BeginPage();
    fDriver.SetCharsPerLine(c.charsPerLine);
    // White text fills its whole picture black around the letters, so the ink box is exactly the
    // text's advance by the font's line height.
    Text("AB", c.font, 1, c.charWidth, pdc_White);
    // An empty font name is measured as "Consolas", the face it is drawn in.
    const std::string face = *c.font ? c.font : "Consolas";
    const int width = fDriver.TextWidth("AB", face, c.size);
    const int height = fDriver.TextHeight(face, c.size);
    EXPECT_EQ(PageInk(fDriver.Page()), (Box{kSide, kTop, kSide + width, kTop + height})) << c.font;
  }
  // A size-14 line is kDoubleFontHeight: 68 pixels with cairo, 67 with GDI.
  EXPECT_EQ(fDriver.TextHeight("Consolas", 14), kDoubleFontHeight);
}

TEST_F(PrintDriverImage, WhiteTextIsWhiteLettersOnABlackBand) {
  Text("RESO 8,00", kLayoutFont, 1, 1, pdc_White);
  kPrintDriverImage black;
  black.BeginPage();
  black.AddText(0, 0, pdl_mm, "RESO 8,00", kLayoutFont, 1, 1, 0, pdc_Black, pdj_left, {}, true);
  const int width = fDriver.TextWidth("RESO 8,00", kLayoutFont, kLayoutFontSize);
  // The band is the text's advance by one layout line, where white text paints black.
  const Box band{kSide, kTop, kSide + width, kTop + kLayoutLineHeight};
  EXPECT_EQ(PageInk(fDriver.Page()), band);
  const int area = width * kLayoutLineHeight;
  const int letters = CountBlack(black.Page(), band);
  EXPECT_GT(letters, 200);
  // The band's black pixels are its area minus the letters that black text paints.
  EXPECT_EQ(CountBlack(fDriver.Page(), band), area - letters);
  // Pixel by pixel, the white text is the inverse of the black text inside the band.
  for (int y = band.top; y < band.bottom; ++y) {
    for (int x = band.left; x < band.right; ++x) {
      ASSERT_NE(fDriver.Page().Black(x, y), black.Page().Black(x, y)) << x << ", " << y;
    }
  }
}

TEST_F(PrintDriverImage, AnEmptyTextIsOneBlank) {
  // An empty white text still draws a band one 15-pixel blank wide and one 29-row line high, and
  // moves the cursor by that line.
  Text("", kLayoutFont, 1, 1, pdc_White);
  const int blank = fDriver.TextWidth(" ", kLayoutFont, kLayoutFontSize);
  EXPECT_EQ(blank, 15);
  EXPECT_EQ(PageInk(fDriver.Page()), (Box{kSide, kTop, kSide + blank, kTop + kLayoutLineHeight}));
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + kLayoutLineHeight);
}

// The line on the page is the same picture as the text drawn on its own by the picture class in
// the same font and size; every character cell holds ink, except the blanks.
TEST_F(PrintDriverImage, TextIsLegible) {
  const std::string line = "TOTALE EURO 53,23 - Caffe";
  Text(line);
  // PixelSize turns a font size into pixels; size 7 gives 29.
  const int pixels = kPrintDriverImage::PixelSize(kLayoutFontSize);
  Bitmap reference(kPrintable, 3 * pixels);
  reference.DrawText(0, 2 * pixels, line, kLayoutFont, pixels, platform::kBlack);
  const MonoBitmap expected = MonoBitmap::FromBitmap(reference);
  // Both pictures are cropped to their ink before the comparison, so where the reference text sits
  // in its larger picture does not matter.
  const MonoBitmap drawn = Crop(fDriver.Page(), PageInk(fDriver.Page()));
  EXPECT_TRUE(SamePixels(
      drawn, Crop(expected, InkBox(expected, {0, 0, expected.Width(), expected.Height()}))));

  // The font is monospaced, so character i lies in the cell from 81 + i × cell; with a cell of 15
  // the seventh character starts at 81 + 6 × 15 = 171.
  const int cell = fDriver.TextWidth("X", kLayoutFont, kLayoutFontSize);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const int left = kSide + static_cast<int>(i) * cell;
    const int ink = CountBlack(fDriver.Page(), {left, kTop, left + cell, kTop + kLayoutLineHeight});
    if (line[i] == ' ') {
      EXPECT_EQ(ink, 0) << i;
    } else {
      EXPECT_GT(ink, 10) << i << " " << line[i];
    }
  }

  // Another text gives another picture.
  kPrintDriverImage other;
  other.BeginPage();
  other.AddText(0, 0, pdl_mm, "TOTALE EURO 53,28 - Caffe", kLayoutFont, 1, 1, 0, pdc_Black,
                pdj_left, {}, true);
  // A change of one digit gives a different picture.
  EXPECT_FALSE(SamePixels(drawn, Crop(other.Page(), PageInk(other.Page()))));
}

TEST_F(PrintDriverImage, EffectsChangeTheFont) {
  const std::string line = "SCONTO CASSA";
  const int width = fDriver.TextWidth(line, kLayoutFont, kLayoutFontSize);
  const Box band{kSide, kTop, kSide + width, kTop + kLayoutLineHeight};
  kPrintDriverImage plain;
  plain.BeginPage();
  plain.AddText(0, 0, pdl_mm, line, kLayoutFont, 1, 1, 0, pdc_Black, pdj_left, {}, true);
  const int plainInk = CountBlack(plain.Page(), band);
  const struct {
    zqPDTextEffect effect;
    int moreInkAtLeast;
  } cases[] = {{pdte_bold, plainInk / 4}, {pdte_italic, -plainInk / 4}, {pdte_underline, width}};
  for (const auto& c : cases) {
    kPrintDriverImage styled;
    styled.BeginPage();
    styled.AddText(0, 0, pdl_mm, line, kLayoutFont, 1, 1, 0, pdc_Black, pdj_left, {c.effect}, true);
    // No effect changes the height of the line.
    EXPECT_EQ(styled.CursorPos().Y, kTop + kLayoutLineHeight) << c.effect;
    EXPECT_GE(CountBlack(styled.Page(), band) - plainInk, c.moreInkAtLeast) << c.effect;
    EXPECT_FALSE(SamePixels(Crop(styled.Page(), band), Crop(plain.Page(), band))) << c.effect;
    if (c.effect == pdte_underline) {
      // A row under the baseline is black from end to end.
      int fullRows = 0;
      for (int y = band.top; y < band.bottom; ++y) {
        // A row counts as full when all width pixels of the band in it are black.
        fullRows += CountBlack(styled.Page(), {band.left, y, band.right, y + 1}) == width;
      }
      EXPECT_GE(fullRows, 1);
    }
  }
}

TEST_F(PrintDriverImage, QRCodesAreSquare) {
  const struct {
    zqPDUOM unit;
    int width;
    double height;
    int side;
  } cases[] = {{pdl_mm, 50, 12, 472},  // at least 40 mm
               {pdl_mm, 50, 45, 531},  // the smaller side
               {pdl_dots, 300, 200, 200},
               {pdl_dots, 30, 20, 40}};
  for (const auto& c : cases) {
    fDriver.BeginPage();
    fDriver.AddBarcode(0, 0, c.unit, c.width, c.height, pdbt_QrCode, "https://zqrp.example/r/128",
                       true, 0, pdj_center, 1);
    // The cursor moves by the side alone, and the page ends one bottom margin lower.
    EXPECT_EQ(fDriver.CursorPos().Y, kTop + c.side) << c.side;
    EXPECT_EQ(fDriver.Page().Height(), kTop + c.side + kTop) << c.side;
  }
}

TEST_F(PrintDriverImage, QRCodeOfTheGenericDriverReadsBack) {
  fDriver.AddBarcode(0, 0, pdl_mm, 50, 12.0, pdbt_QrCode, "https://zqrp.example/r/128", true, 0,
                     pdj_center, 1);
  fDriver.EndPage();
  // A 472-pixel square centred starts at 81 + (782 − 472) / 2 = 236.
  const int left = kSide + (kPrintable - 472) / 2;
  const Box ink = PageInk(fDriver.Page());
  EXPECT_GE(ink.left, left);
  EXPECT_LE(ink.right, left + 472);
  EXPECT_GE(ink.top, kTop);
  EXPECT_LE(ink.bottom, kTop + 472);
  // Square, 25 modules and the quiet zones scaled to 472: no text under it.
  EXPECT_EQ(ink.right - ink.left, ink.bottom - ink.top);
  EXPECT_EQ(ink.right - ink.left, 358);  // 472 * 25 / 33, rounded by the stretching
  // zbarimg runs only where kCanDecode is set; the sizes are checked everywhere.
  if (kCanDecode) {
    EXPECT_EQ(Decode(), "https://zqrp.example/r/128");
  }
}

TEST_F(PrintDriverImage, LinearCodesAre590By141AndReadBack) {
  // A 50 × 12 mm code is 590 × 141 pixels: 50 × 300 / 25.4 = 590.6 and 12 × 300 / 25.4 = 141.7,
  // both truncated.
  const struct {
    zqPDBarcodeType type;
    const char* value;
    const char* read;
  } cases[] = {{pdbt_Code128, "ZQRP-128 ok", "ZQRP-128 ok"},
               {pdbt_Ean13, "800123456789", "8001234567897"},
               {pdbt_Ean8, "9638507", "96385074"},
               {pdbt_Code39, "ABC-123", "ABC-123W"}};
  for (const auto& c : cases) {
    // A fresh document and page for each code, so the saved file holds that code alone.
    fDriver.BeginDocument();
    fDriver.BeginPage();
    fDriver.AddBarcode(0, 0, pdl_mm, 50, 12.0, c.type, c.value, false, 0, pdj_center, 1);
    EXPECT_EQ(fDriver.CursorPos().Y, kTop + 141) << c.value;
    const int left = kSide + (kPrintable - 590) / 2;
    const Box ink = PageInk(fDriver.Page());
    EXPECT_GE(ink.left, left) << c.value;
    EXPECT_LE(ink.right, left + 590) << c.value;
    // Bearer bars above and below: the code fills its 141 rows.
    EXPECT_EQ(ink.top, kTop) << c.value;
    fDriver.EndPage();
    if (kCanDecode) {
      EXPECT_EQ(Decode(), c.read);
    }
  }
}

TEST_F(PrintDriverImage, DataMatrixDrawsNothing) {
  fDriver.AddBarcode(0, 0, pdl_mm, 50, 12.0, pdbt_DataMatrix, "ABC", true, 0, pdj_center, 1);
  // DataMatrix leaves the cursor where it was and adds no gap.
  EXPECT_EQ(fDriver.CursorPos(), (kPrintPoint{kSide, kTop}));
  EXPECT_EQ(fDriver.Page().Height(), 236);
  EXPECT_EQ(PageInk(fDriver.Page()), Box{});
}

TEST_F(PrintDriverImage, AnEmptyDocumentIsAFramedPage) {
  fDriver.EndPage();
  const MonoBitmap& page = fDriver.Page();
  ASSERT_EQ(page.Width(), 944);
  ASSERT_EQ(page.Height(), 236);
  EXPECT_EQ(CountBlack(page, {0, 0, 944, 1}), 944);
  EXPECT_EQ(CountBlack(page, {0, 235, 944, 236}), 944);
  EXPECT_EQ(CountBlack(page, {0, 0, 1, 236}), 236);
  EXPECT_EQ(CountBlack(page, {943, 0, 944, 236}), 236);
  // The corners belong to both a row and a column, so the frame has 2 × 944 + 2 × 234 = 2356
  // pixels.
  EXPECT_EQ(CountBlack(page, {0, 0, 944, 236}), 2 * 944 + 2 * 234);
  EXPECT_TRUE(fDriver.RawText().empty());
}

TEST_F(PrintDriverImage, PrintToFileWritesABmpOf300Dpi) {
  Text("GRAZIE");
  fDriver.EndPage();
  const auto file = fFolder.Path() / "page.bmp";
  std::filesystem::create_directories(fFolder.Path());
  fDriver.PrintToFile(file.string());
  const std::string bytes = test::ReadFile(file);
  // 62 bytes are the 14-byte file header, the 40-byte info header and a palette of two 4-byte
  // colours, the least a 1-bit BMP holds.
  ASSERT_GT(bytes.size(), 62u);
  // BMP stores its numbers little-endian, so byte i is shifted by 8 × i.
  const auto u32 = [&](std::size_t aAt) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[aAt + i])) << (8 * i);
    }
    return value;
  };
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(u32(18), 944u);
  // 47 + 29 + 47 = 123 rows: one line of text between the margins.
  EXPECT_EQ(u32(22), static_cast<std::uint32_t>(kTop + kLayoutLineHeight + kTop));
  EXPECT_EQ(u32(28) & 0xFFFF, 1u);  // bits per pixel
  // Pixels per metre: 300 / 0.0254 = 11811, the same horizontally and vertically.
  EXPECT_EQ(u32(38), 11811u);
  EXPECT_EQ(u32(42), 11811u);
  const MonoBitmap read = MonoBitmap::FromBitmap(Bitmap::LoadBmp(file.string()));
  EXPECT_TRUE(SamePixels(read, fDriver.Page()));
  // A path in a folder that does not exist cannot be written, and the error starts with "Unable to
  // write".
  EXPECT_EQ(test::ErrorOf([&] {
              fDriver.PrintToFile((fFolder.Path() / "no/such/page.bmp").string());
            }).rfind("Unable to write", 0),
            0u);
}

TEST_F(PrintDriverImage, LinesAreAsWideAsThePrintableWidth) {
  // 800 mm is cut to the 782 printable pixels, and the line takes one row.
  fDriver.AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);  // the separator of the layouts
  EXPECT_EQ(PageInk(fDriver.Page()), (Box{kSide, kTop, kPageWidth - kSide, kTop + 1}));
  EXPECT_EQ(CountBlack(fDriver.Page(), {0, kTop, kPageWidth, kTop + 1}), kPrintable);
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + 1);
  // A short line of 2 mm (23 pixels): 24 pixels wide, the end point not drawn.
  fDriver.AddLine(0, 0, 2, 0, pdl_mm, 1, pdc_Black);
  // 2 mm is 23.6 pixels, truncated to 23.
  EXPECT_EQ(CountBlack(fDriver.Page(), {0, kTop + 1, kPageWidth, kTop + 2}), 23);
  // A diagonal of 10 x 10 pixels.
  fDriver.AddLine(0, 0, 10, 10, pdl_dots, 1, pdc_Black);
  // The diagonal moves the cursor by 11 rows, one more than its size in dots, while its last black
  // pixel is 9 across and 9 down from its start.
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + 2 + 11);
  EXPECT_TRUE(fDriver.Page().Black(kSide, kTop + 2));
  EXPECT_TRUE(fDriver.Page().Black(kSide + 9, kTop + 11));
  EXPECT_FALSE(fDriver.Page().Black(kSide + 9, kTop + 2));
}

TEST_F(PrintDriverImage, BoxesCirclesAndEllipsesAreCentredOutlines) {
  // 20 x 10 mm: 236 x 118 pixels.
  fDriver.AddBox(0, 0, 20, 10, pdl_mm, 3, pdc_Black, 0);
  // 20 × 10 mm is 236.2 × 118.1, so 236 × 118, centred from 81 + (782 − 236) / 2 = 354.
  const int left = kSide + (kPrintable - 236) / 2;
  const Box box{left, kTop, left + 236, kTop + 118};
  EXPECT_EQ(PageInk(fDriver.Page()), box);
  // With a 3-pixel outline, the empty inside is (236 − 6) × (118 − 6) = 230 × 112.
  EXPECT_EQ(CountBlack(fDriver.Page(), box), 236 * 118 - 230 * 112);
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + 118);

  fDriver.AddCircle(0, 0, 20, pdl_mm, 2, pdc_Black);
  const int top = kTop + 118;
  const Box circle{left, top, left + 236, top + 236};
  EXPECT_EQ(InkBox(fDriver.Page(), {0, top, kPageWidth, top + 236}), circle);
  // Neither the middle of the circle nor the corner of its square outside the circle holds ink.
  EXPECT_EQ(CountBlack(fDriver.Page(), {left + 100, top + 100, left + 136, top + 136}), 0);
  EXPECT_EQ(CountBlack(fDriver.Page(), {left, top, left + 30, top + 30}), 0);  // outside

  fDriver.AddEllipse(0, 0, 100, 40, pdl_dots, 1, pdc_Black);
  const int ellipseTop = top + 236;
  const int ellipseLeft = kSide + (kPrintable - 100) / 2;
  EXPECT_EQ(InkBox(fDriver.Page(), {0, ellipseTop, kPageWidth, ellipseTop + 40}),
            (Box{ellipseLeft, ellipseTop, ellipseLeft + 100, ellipseTop + 40}));

  // White outlines on black; widths are limited to the printable width.
  fDriver.BeginPage();
  fDriver.AddBox(0, 0, 1000, 10, pdl_dots, 1, pdc_White, 0);
  // The 1000 dots are cut to the printable width, and the ink is inset by the 1-pixel white
  // outline on every side.
  EXPECT_EQ(PageInk(fDriver.Page()), (Box{kSide + 1, kTop + 1, kPageWidth - kSide - 1, kTop + 9}));
}

TEST_F(PrintDriverImage, PageSizeAndSettings) {
  fDriver.SetPageLength(500, pdl_mm);
  fDriver.SetPageWidth(600, pdl_in);
  fDriver.SetCodePage("1252");
  fDriver.SetCharacterSet("EL");
  // The new size takes effect only from the next BeginPage.
  EXPECT_EQ(fDriver.Page().Height(), 236);  // until the next page
  fDriver.BeginPage();
  EXPECT_EQ(fDriver.Page().Width(), 600);
  EXPECT_EQ(fDriver.Page().Height(), 500);
  EXPECT_EQ(fDriver.MinPageHeight(), 500);
  EXPECT_EQ(fDriver.CodePage(), "1252");
  // The character set is kept in lower case.
  EXPECT_EQ(fDriver.Charset(), "el");
  fDriver.AddBitmap(0, 0, pdl_mm, 10, 10, Bitmap(10, 10, platform::kBlack), pdj_right);
  // On a page 600 wide the right margin is still 81, so a right-aligned 10-pixel block ends at
  // 519.
  EXPECT_EQ(PageInk(fDriver.Page()), (Box{600 - kSide - 10, kTop, 600 - kSide, kTop + 10}));
  // Zero, negative and very large sizes each raise an error, in both directions.
  for (const double bad : {0.0, -3.0, 70000.0}) {
    EXPECT_NE(test::ErrorOf([&] { fDriver.SetPageWidth(bad, pdl_dots); }), "(no error)");
    EXPECT_NE(test::ErrorOf([&] { fDriver.SetPageLength(bad, pdl_dots); }), "(no error)");
  }
}

TEST_F(PrintDriverImage, OperationsThatDoNothing) {
  Text("UNO");
  const MonoBitmap before = fDriver.Page();
  fDriver.AddNVImage(1, 1);
  fDriver.OpenDrawer();
  fDriver.AddTextBlock(0, 0, 50, pdl_mm, "BLOCK", "Consolas", 1, 1, 0, 2, pdj_left);
  fDriver.SetCopies(2);
  fDriver.SetHomePosition(5, 5, pdl_mm);
  fDriver.SetTopPosition(5, pdl_mm);
  fDriver.SetPageOrientation(90);
  fDriver.SetPrintMode(pdpm_cutter);
  fDriver.SetMediaTracking(pdmt_noncontinuous);
  fDriver.SetMediaType(pdmp_directthermal);
  // None of these calls changes the page's pixels, the cursor or the raw text.
  EXPECT_TRUE(SamePixels(before, fDriver.Page()));
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + kLayoutLineHeight);
  EXPECT_TRUE(fDriver.RawText().empty());
}

TEST_F(PrintDriverImage, AnEmptyPictureOnlyAddsTheGap) {
  fDriver.SetLineSpacing(pdls_Normal);
  // An empty picture draws nothing, but the cursor still moves by the normal gap of 34.
  fDriver.AddBitmap(0, 0, pdl_mm, 0, 0, Bitmap(), pdj_center);
  EXPECT_EQ(fDriver.CursorPos().Y, kTop + kPageFontHeight);
  EXPECT_EQ(PageInk(fDriver.Page()), Box{});
}

// Through the generic driver: protocol image draws the receipt as a page, its text sized for the
// line length.
TEST(PrintDriverImageGeneric, ProtocolImageDrawsTheReceipt) {
  // From these settings the generic driver builds a kPrintDriverImage as its main driver, with 32
  // characters a line and string output.
  const std::string device =
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>image</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>Image"
      "</Protocol><LineLength>32</LineLength></Parameters>";
  kReceiptPrinterHandler opener;
  opener.Deserialize(device + "</r>", 0);
  kFiscalPrinter_GENERIC driver(opener);
  auto* image = dynamic_cast<kPrintDriverImage*>(&driver.MainDriver());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->OutputMode(), omString);
  EXPECT_EQ(image->CharsPerLine(), 32);

  kReceiptPrinterHandler request;
  // The same device settings with a receipt of one sale, one cash payment and one VAT line.
  request.Deserialize(
      device +
          "<Receipt><Type>Sale</Type><Number>7</Number><DateTime>2025-03-07T10:15:00</DateTime>"
          "<PrintReceipt>false</PrintReceipt><Lines><ProductSale><Description>CAFFE</Description>"
          "<Quantity>1</Quantity><TaxCode>2200</TaxCode><Price>1.2</Price><Amount>1.2</Amount>"
          "</ProductSale></Lines><Payments><Payment><Type>Cash</Type><Amount>1.2</Amount>"
          "</Payment></Payments><Taxes><Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate>"
          "<TaxableAmount>0.98</TaxableAmount><TaxAmount>0.22</TaxAmount><TotalAmount>1.2"
          "</TotalAmount></Tax></Taxes></Receipt></r>",
      dt_Receipt);
  _int_PRINTFR_result result;
  driver.Pub_PrintReceipt(request, result);
  ASSERT_EQ(result.Error, 0) << result.ErrorText;
  const MonoBitmap& page = image->Page();
  EXPECT_EQ(page.Width(), 944);
  // After the receipt the page is taller than an empty one, framed by EndPage, and all its ink
  // lies within the margins.
  EXPECT_GT(page.Height(), 236);
  EXPECT_EQ(CountBlack(page, {0, 0, 944, 1}), 944);  // the frame of EndPage
  const Box ink = PageInk(page);
  EXPECT_GE(ink.left, kSide);
  EXPECT_LE(ink.right, kPageWidth - kSide);
  EXPECT_GE(ink.top, kTop);
  EXPECT_LE(ink.bottom, page.Height() - kTop);
  EXPECT_TRUE(image->RawText().empty());
}

}  // namespace
}  // namespace zqrp
