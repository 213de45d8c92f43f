/*
 * Lays out the whole document as one monochrome page that grows downwards. PlaceItem is the single
 * path every item takes: text, barcodes, pictures, lines and shapes each become a bitmap of their
 * own, which it aligns between the margins at the cursor's height. PlaceItem then grows the page,
 * copies the bitmap in bit by bit with CopyInto, and moves the cursor down by the item's height
 * plus the line-spacing gap. Text sizes come from FitFontSize, which measures "X" with fonts kept
 * in the Fonts cache. The constructor derives the default size, margins and gap unit in a fixed
 * order. EndPage frames the page, and PrintToFile writes it as a BMP.
 */
#include "printdrivers/PrintDriverImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Utf8Path.h"
#include "printdrivers/BarcodeGenerator.h"

namespace zqrp {

namespace {

constexpr int kDPI = 300;
// The largest page side, which also bounds the cursor and stretched text heights.
constexpr int kLargestPageSide = 1 << 16;
constexpr int kSmallestFontSize = 4;
constexpr int kLargestFontSize = 400;  // ends the fitting loop whatever the fonts measure
constexpr int kMarginCharacters = 46;  // the margins centre this many "x"
constexpr double kMinQRSide = 40;      // in the caller's unit
// When the cache holds this many fonts, it is emptied at once before the next one is added.
constexpr std::size_t kMaxCachedFonts = 32;

// aText with malformed UTF-8 replaced by U+FFFD, which the canvas would refuse.
std::string ValidUtf8(const std::string& aText) {
  std::string valid;
  valid.reserve(aText.size());
  for (std::size_t pos = 0; pos < aText.size();) {
    platform::AppendUtf8(valid, platform::NextCodePoint(aText, pos));
  }
  return valid;
}

// The bits [aFrom, aFrom + 8) of a row of aBytes bytes, most significant first; bits outside the
// row are 0.
std::uint8_t BitsAt(const std::uint8_t* aRow, int aBytes, int aFrom) {
  // Floors for negative positions: aFrom = -3 gives index -1 and shift 5, so high is 0 and the
  // result is row[0] >> 3, with zeros for columns -3 to -1.
  const int index = aFrom >= 0 ? aFrom / 8 : (aFrom - 7) / 8;
  const int shift = aFrom - index * 8;
  const unsigned high = index >= 0 && index < aBytes ? aRow[index] : 0;
  const unsigned low = index + 1 >= 0 && index + 1 < aBytes ? aRow[index + 1] : 0;
  // aFrom = 10 gives index 1 and shift 2: (row[1] << 8 | row[2]) << 2 >> 8, whose low byte holds
  // bits 10 to 17.
  return static_cast<std::uint8_t>(((high << 8 | low) << shift) >> 8);
}

// Copies aSource onto aPage with its top-left corner at (aX, aY), only into the columns
// [aClipLeft, aClipRight) and the rows of the page; byte by byte, whatever the alignment.
void CopyInto(platform::MonoBitmap& aPage, const platform::MonoBitmap& aSource, int aX, int aY,
              int aClipLeft, int aClipRight) {
  // The columns copied are the intersection of the source's extent, the clip range and the page;
  // the rows are limited by the source and the page.
  const int left = std::max({aX, aClipLeft, 0});
  const int right = std::min({aX + aSource.Width(), aClipRight, aPage.Width()});
  const int top = std::max(aY, 0);
  const int bottom = std::min(aY + aSource.Height(), aPage.Height());
  if (left >= right || top >= bottom) return;
  // The first and last page bytes of a row that the copied columns touch.
  const int firstByte = left / 8;
  const int lastByte = (right - 1) / 8;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* source =
        aSource.Data().data() +
        static_cast<std::size_t>(y - aY) * static_cast<std::size_t>(aSource.Stride());
    std::uint8_t* target = aPage.Data().data() +
                           static_cast<std::size_t>(y) * static_cast<std::size_t>(aPage.Stride());
    for (int byte = firstByte; byte <= lastByte; ++byte) {
      const int from = std::max(byte * 8, left);
      const int to = std::min(byte * 8 + 8, right);
      const auto mask =
          static_cast<std::uint8_t>((0xFF >> (from - byte * 8)) & (0xFF << (byte * 8 + 8 - to)));
      // Page column c takes source column c - aX, so the source may start at any bit of the byte.
      const std::uint8_t bits = BitsAt(source, aSource.Stride(), byte * 8 - aX);
      // Bits outside the mask keep what the page held, so neighbours sharing a byte are left
      // untouched.
      target[byte] = static_cast<std::uint8_t>((target[byte] & ~mask) | (bits & mask));
    }
  }
}

kbc_BarcodeType GeneratorType(zqPDBarcodeType aType) {
  switch (aType) {
    case pdbt_Ean13:
      return bct_Ean13;
    case pdbt_Ean8:
      return bct_Ean8;
    case pdbt_Code128:
      return bct_Code128;
    case pdbt_Code39:
      return bct_Code39;
    case pdbt_UpcA:
      return bct_UPCA;
    case pdbt_UpcE:
      return bct_UPCE;
    case pdbt_QrCode:
      return bct_QRCode;
    case pdbt_Interleaved2of5:
    case pdbt_DataMatrix:
      break;
  }
  // Interleaved 2 of 5 and any unlisted type end here; DataMatrix never arrives, because
  // AddBarcode returns before calling this.
  return bct_Interleaved2Of5;
}

}  // namespace

// The fonts in use, each a family at a pixel size with its effects, drawn without
// anti-aliasing on 300-dpi pictures. Looked up once and kept.
class kPrintDriverImage::Fonts {
 public:
  struct Font {
    const platform::CanvasFont* font;
    bool underline;
  };

  // Only bold, italic and underline take part in the key; any other effect is ignored.
  const Font& Get(const std::string& aFamily, int aPixelSize, zqPDTextEffectSet aEffects) {
    const bool bold = aEffects.Contains(pdte_bold);
    const bool italic = aEffects.Contains(pdte_italic);
    const bool underline = aEffects.Contains(pdte_underline);
    // A linear search, with the family compared exactly, including case.
    for (const Entry& entry : fEntries) {
      if (entry.pixelSize == aPixelSize && entry.bold == bold && entry.italic == italic &&
          entry.font.underline == underline && entry.family == aFamily) {
        return entry.font;
      }
    }
    // Clearing destroys every font the cache holds, including those returned by earlier calls.
    if (fEntries.size() == kMaxCachedFonts) fEntries.clear();
    auto canvasFont = std::make_unique<platform::CanvasFont>(aFamily, aPixelSize, bold, italic);
    const Font font{canvasFont.get(), underline};
    // A reference returned by Get stays valid only until a later Get adds an entry, since
    // push_back may move the entries. The CanvasFont itself lives until the cache is cleared.
    fEntries.push_back({aFamily, aPixelSize, bold, italic, std::move(canvasFont), font});
    return fEntries.back().font;
  }

  static int Advance(const Font& aFont, const std::string& aText) {
    return aFont.font->Advance(aText);
  }

 private:
  struct Entry {
    std::string family;
    int pixelSize;
    bool bold;
    bool italic;
    std::unique_ptr<platform::CanvasFont> owned;
    Font font;
  };
  std::vector<Entry> fEntries;
};

kPrintDriverImage::kPrintDriverImage() : fFonts(std::make_unique<Fonts>()) {
  fDPI = kDPI;
  // The bitmap comes first because PrintableWidth reads its width. The margins are still 1, so the
  // default size is fitted to 942 pixels, a column of 942 / 46 = 20 for 46 characters.
  fBitmap = platform::MonoBitmap(fPageWidth, fMinPageHeight);
  fDefaultFontSize = FitFontSize(fCharsPerLine);
  // 4 mm is 0.4 x 300 / 2.54 = 47.2, so 47 pixels.
  fMargins.Top = ShapeLength(pdl_mm, 4);
  fMargins.Bottom = fMargins.Top;
  // Half of the width that 46 "x" in the default size leave free on the page.
  const int margin = (fPageWidth - TextWidth(std::string(kMarginCharacters, 'x'), fDefaultFontName,
                                             fDefaultFontSize)) /
                     2;
  fMargins.Left = margin;
  fMargins.Right = margin;
  fCursorPos = {fMargins.Left, fMargins.Top};
  // The default font's line height, measured once, sets the gaps for the life of the driver.
  fPageFontHeight = TextHeight(fDefaultFontName, fDefaultFontSize);
}

kPrintDriverImage::~kPrintDriverImage() = default;

int kPrintDriverImage::PixelSize(int aFontSize) {
  // Points to pixels rounded half away from zero, as MulDiv(size, 300, 72).
  const std::int64_t scaled = std::int64_t{aFontSize} * kDPI;
  // 10 points give (3000 + 36) / 72 = 42 pixels, and 12 points give 3636 / 72 = 50.
  return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

int kPrintDriverImage::TextWidth(const std::string& aText, const std::string& aFontName,
                                 int aFontSize, zqPDTextEffectSet aEffects) const {
  // The text is made valid before it is measured, as AddText does before drawing, so width and
  // drawing agree.
  return Fonts::Advance(fFonts->Get(aFontName, PixelSize(aFontSize), aEffects), ValidUtf8(aText));
}

int kPrintDriverImage::TextHeight(const std::string& aFontName, int aFontSize,
                                  zqPDTextEffectSet aEffects) const {
  const Fonts::Font& font = fFonts->Get(aFontName, PixelSize(aFontSize), aEffects);
  return font.font->Ascent() + font.font->Descent();
}

int kPrintDriverImage::ShapeLength(zqPDUOM aUOM, double aValue) const {
  switch (aUOM) {
    case pdl_mm:
      // Millimetres to centimetres, then to inches: 80 mm gives 944.88, so 944, the default page
      // width.
      return static_cast<int>(aValue / 10 * fDPI / 2.54);
    case pdl_in:
      return static_cast<int>(aValue * fDPI);
    case pdl_dots:
      return static_cast<int>(aValue);
  }
  return 0;
}

int kPrintDriverImage::PrintableWidth() const {
  return fBitmap.Width() - fMargins.Left - fMargins.Right;
}

int kPrintDriverImage::FitFontSize(int aCharsPerLine) const {
  // The max avoids dividing by zero.
  const int columnWidth = PrintableWidth() / std::max(aCharsPerLine, 1);
  int size = kSmallestFontSize;
  while (size < kLargestFontSize && TextWidth("X", fDefaultFontName, size) < columnWidth) ++size;
  return size > kSmallestFontSize ? size - 1 : kSmallestFontSize;
}

int kPrintDriverImage::FittedFontSize() const {
  // fFittedFor starts at 0, outside 1..127, so the first call always fits. A change of the
  // characters per line, the page width or the margins fits again.
  if (fFittedFor != fCharsPerLine || fFittedWidth != PrintableWidth()) {
    fFittedSize = FitFontSize(fCharsPerLine);
    fFittedFor = fCharsPerLine;
    fFittedWidth = PrintableWidth();
  }
  return fFittedSize;
}

void kPrintDriverImage::SetCharsPerLine(int aCharsPerLine) {
  // The field is an int8_t, which holds no more than 127.
  fCharsPerLine = static_cast<std::int8_t>(std::clamp(aCharsPerLine, 1, 127));
}

void kPrintDriverImage::SetPageLength(double aLength, zqPDUOM) {
  // The negated test also rejects NaN; values are truncated, so 65536.9 passes and becomes 65536.
  if (!(aLength >= 1 && aLength < kLargestPageSide + 1)) {
    throw Exception("Page length [" + std::to_string(aLength) + "] is not valid");
  }
  fMinPageHeight = static_cast<std::int32_t>(aLength);
}

void kPrintDriverImage::SetPageWidth(double aWidth, zqPDUOM) {
  if (!(aWidth >= 1 && aWidth < kLargestPageSide + 1)) {
    throw Exception("Page width [" + std::to_string(aWidth) + "] is not valid");
  }
  fPageWidth = static_cast<std::int32_t>(aWidth);
}

void kPrintDriverImage::BeginPage() {
  // A fresh page of the current sizes; the margins stay as the constructor computed them.
  fBitmap = platform::MonoBitmap(fPageWidth, fMinPageHeight);
  fCursorPos = {fMargins.Left, fMargins.Top};
}

void kPrintDriverImage::EndPage() {
  const int width = fBitmap.Width();
  const int height = fBitmap.Height();
  // A frame one pixel wide along all four edges, with Fill taking end-exclusive corners.
  fBitmap.Fill(0, 0, width, 1, true);
  fBitmap.Fill(0, height - 1, width, height, true);
  fBitmap.Fill(0, 0, 1, height, true);
  fBitmap.Fill(width - 1, 0, width, height, true);
}

void kPrintDriverImage::PlaceItem(const platform::MonoBitmap& aItem,
                                  zqPDJustification aJustification) {
  fAlignment = aJustification;
  const int pageWidth = fBitmap.Width();
  int left = fMargins.Left;
  // Justify is placed like centre. A centred item wider than the printable width starts left of
  // the margin and is cut on both sides.
  if (aJustification == pdj_right) {
    left = pageWidth - fMargins.Right - aItem.Width();
  } else if (aJustification == pdj_center || aJustification == pdj_justify) {
    left = fMargins.Left + (PrintableWidth() - aItem.Width()) / 2;
  }
  const int top = fCursorPos.Y;
  // The page grows so that the item and the bottom margin fit below the cursor.
  fBitmap.Resize(std::clamp(top + aItem.Height() + fMargins.Bottom, 0, kLargestPageSide));
  // What is wider than the printable width is cut at the margins.
  CopyInto(fBitmap, aItem, left, top, fMargins.Left, pageWidth - fMargins.Right);
  int gap = 0;
  // In units of the page font's height: Narrow gives half a line, Normal one and Wide two.
  switch (fLineSpacing) {
    case pdls_Zero:
      break;
    case pdls_Narrow:
      gap = fPageFontHeight / 2;
      break;
    case pdls_Normal:
      gap = fPageFontHeight;
      break;
    case pdls_Wide:
      gap = 2 * fPageFontHeight;
      break;
  }
  // The cursor is capped like the page side.
  fCursorPos.Y = std::min(top + aItem.Height() + gap, kLargestPageSide);
}

void kPrintDriverImage::AddBitmap(double, double, zqPDUOM, int, double,
                                  const platform::Bitmap& aImage,
                                  zqPDJustification aJustification) {
  PlaceItem(platform::MonoBitmap::FromBitmap(aImage), aJustification);
}

void kPrintDriverImage::AddText(double, double, zqPDUOM, const std::string& aText,
                                const std::string& aFontName, int aCharHeight, int aCharWidth, int,
                                zqPDColor aTextColor, zqPDJustification aJustification,
                                zqPDTextEffectSet aEffects, bool) {
  // Empty text is drawn as a space, so an empty line still moves the cursor by a line's height.
  const std::string text = aText.empty() ? std::string(" ") : ValidUtf8(aText);
  const bool isDefault = SameText(aFontName, fDefaultFontName);
  // The default font keeps the size fixed at construction, while other names use the size fitted
  // to the current line length. Either is multiplied by aCharWidth, at least 1.
  const int size = (isDefault ? fDefaultFontSize : FittedFontSize()) * std::max(aCharWidth, 1);
  // Whether the name counts as the default is decided by SameText, while the family is taken
  // literally unless the name is empty.
  const std::string& family = aFontName.empty() ? fDefaultFontName : aFontName;
  const Fonts::Font& font = fFonts->Get(family, PixelSize(size), aEffects);
  const int width = Fonts::Advance(font, text);
  const int height = font.font->Ascent() + font.font->Descent();
  // A font that measures nothing places nothing, and the cursor stays.
  if (width <= 0 || height <= 0) return;

  platform::Canvas canvas(width, height, aTextColor == pdc_White);
  canvas.DrawText(*font.font, text, font.underline);
  const platform::MonoBitmap line = canvas.ToMono();
  if (aCharHeight > 1) {
    // The product in 64 bits: a height of any size is cut to the largest page side.
    const auto scaled =
        std::min<std::int64_t>(std::int64_t{height} * aCharHeight, kLargestPageSide);
    // The width is kept and only the height stretched: a 50-pixel line with aCharHeight 3 becomes
    // 150 pixels high.
    PlaceItem(line.Scaled(width, static_cast<int>(scaled)), aJustification);
  } else {
    PlaceItem(line, aJustification);
  }
}

void kPrintDriverImage::AddBarcode(double, double, zqPDUOM aUOM, int aWidth, double aHeight,
                                   zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue,
                                   bool, int, zqPDJustification aJustification,
                                   int aQRCodeMinVersion) {
  if (aBarcodeType == pdbt_DataMatrix) return;
  const bool qr = aBarcodeType == pdbt_QrCode;
  double width = aWidth;
  double height = aHeight;
  if (qr) {
    // A QR code asked for as 30 x 60 becomes 40 x 40, and 60 x 80 becomes 60 x 60.
    width = std::max(std::min(width, height), kMinQRSide);
    height = width;
  }
  kBarcodeGenerator generator;
  generator.fWidth = LengthInDots(aUOM, width);
  generator.fHeight = LengthInDots(aUOM, height);
  // The text is shown from the type alone; aPrintText is not read.
  generator.fShowCode = !qr;
  generator.fExpansion = 1;
  generator.fBackColor = platform::kWhite;
  generator.fBarColor = platform::kBlack;
  generator.fFontName = fDefaultFontName;
  generator.fPixelPerInch = kDPI;
  generator.fQRCodeMinVersion = aQRCodeMinVersion;
  PlaceItem(platform::MonoBitmap::FromBitmap(
                generator.CreateBarcode(GeneratorType(aBarcodeType), aBarcodeValue)),
            aJustification);
}

void kPrintDriverImage::AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM,
                                int aBorderThickness, zqPDColor aLineColor) {
  const int x1 = ShapeLength(aUOM, aX1);
  const int y1 = ShapeLength(aUOM, aY1);
  // The right end is limited to the printable width. The line is placed left-aligned at the
  // cursor, so aX1 and aY1 only give its extent.
  const int x2 = std::min(ShapeLength(aUOM, aX2), PrintableWidth());
  const int y2 = ShapeLength(aUOM, aY2);
  const int width = x2 - x1 + 1;
  const int height = y2 - y1 + 1;
  if (width <= 0 || height <= 0) return;
  const bool white = aLineColor == pdc_White;
  platform::Bitmap line(width, height, white ? platform::kBlack : platform::kWhite);
  // The picture starts at the line's first point.
  line.DrawLine(0, 0, x2 - x1, y2 - y1, aBorderThickness,
                white ? platform::kWhite : platform::kBlack);
  PlaceItem(platform::MonoBitmap::FromBitmap(line), pdj_left);
}

void kPrintDriverImage::AddShape(double aWidth, double aHeight, zqPDUOM aUOM, int aBorderThickness,
                                 zqPDColor aLineColor, bool aEllipse) {
  const int width = std::min(ShapeLength(aUOM, aWidth), PrintableWidth());
  const int height = ShapeLength(aUOM, aHeight);
  if (width <= 0 || height <= 0) return;
  // A thickness of 0 or less still draws a one-pixel outline.
  const int pen = std::max(aBorderThickness, 1);
  const bool white = aLineColor == pdc_White;
  if (!aEllipse) {
    // The outline inside the picture: bands of the pen's width along the four edges.
    platform::MonoBitmap box(width, height);
    // The background takes the value of white and the four edges the other value.
    box.Fill(0, 0, width, height, white);
    box.Fill(0, 0, width, pen, !white);
    box.Fill(0, height - pen, width, height, !white);
    box.Fill(0, 0, pen, height, !white);
    box.Fill(width - pen, 0, width, height, !white);
    PlaceItem(box, pdj_center);
    return;
  }
  platform::Canvas canvas(width, height, white);
  canvas.StrokeEllipse(pen);
  PlaceItem(canvas.ToMono(), pdj_center);
}

void kPrintDriverImage::AddBox(double, double, double aWidth, double aHeight, zqPDUOM aUOM,
                               int aBorderThickness, zqPDColor aLineColor, int) {
  AddShape(aWidth, aHeight, aUOM, aBorderThickness, aLineColor, false);
}

void kPrintDriverImage::AddEllipse(double, double, double aWidth, double aHeight, zqPDUOM aUOM,
                                   int aBorderThickness, zqPDColor aLineColor) {
  AddShape(aWidth, aHeight, aUOM, aBorderThickness, aLineColor, true);
}

void kPrintDriverImage::AddCircle(double aX, double aY, double aDiameter, zqPDUOM aUOM,
                                  int aBorderThickness, zqPDColor aLineColor) {
  AddEllipse(aX, aY, aDiameter, aDiameter, aUOM, aBorderThickness, aLineColor);
}

void kPrintDriverImage::PrintToFile(const std::string& aFileName) {
  kPrintDriver::PrintToFile(aFileName);
  std::vector<std::uint8_t> bmp = fBitmap.ToBitmap().ToBmp(1);
  // The resolution fields (pixels per metre) of the bitmap header.
  const auto perMetre = static_cast<std::uint32_t>(std::lround(fDPI * 39.370079)) & 0xFFFF;
  // Offsets 38 and 42 are the horizontal and vertical resolution fields of the BMP info header,
  // which follows the 14-byte file header; each is written low byte first.
  for (const std::size_t at : {std::size_t{38}, std::size_t{42}}) {
    for (std::size_t i = 0; i < 4; ++i)
      bmp[at + i] = static_cast<std::uint8_t>(perMetre >> (8 * i));
  }
  // Truncating replaces what the base class just wrote to the file.
  std::ofstream out(platform::Utf8Path(aFileName), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  // Flushing first means that a failed write of buffered bytes also reaches the check and raises
  // Exception.
  out.flush();
  if (!out) throw Exception("Unable to write [" + aFileName + "]");
}

}  // namespace zqrp
