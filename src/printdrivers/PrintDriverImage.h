#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/MonoBitmap.h"
#include "printdrivers/PrintDriver.h"

namespace zqrp {

// Page margins in pixels.
struct kPrintMargins {
  std::int32_t Top = 0;
  std::int32_t Left = 0;
  std::int32_t Bottom = 0;
  std::int32_t Right = 0;
  friend bool operator==(const kPrintMargins&, const kPrintMargins&) = default;
};

// A position on the page in pixels.
struct kPrintPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const kPrintPoint&, const kPrintPoint&) = default;
};

// Draws the whole document into one black-and-white page at 300 dpi, 80 mm (944 pixels) wide,
// that grows downwards as items are added: every item becomes a picture placed under the
// previous one, aligned between the margins. Text is drawn without anti-aliasing in the fonts
// fontconfig finds for the requested names ("Consolas" by default), sized so that the line
// length fits the page; barcodes come from the barcode generator. The page is read with Page()
// after EndPage; the text buffer stays empty.
class kPrintDriverImage : public kPrintDriver {
 public:
  kPrintDriverImage();
  ~kPrintDriverImage() override;

  void BeginPage() override;
  void EndPage() override;
  void SetPageOrientation(int) override {}
  void SetMediaTracking(zqPDMediaTracking) override {}
  void SetMediaType(zqPDMediaType) override {}
  void SetPrintMode(zqPDPrintMode) override {}
  // Both take effect at the next BeginPage; the unit is ignored (pixels). Raise Exception for a
  // size below 1 or above 65536.
  void SetPageLength(double aLength, zqPDUOM aUOM) override;
  void SetPageWidth(double aWidth, zqPDUOM aUOM) override;
  void SetTopPosition(double, zqPDUOM) override {}
  void SetHomePosition(double, double, zqPDUOM) override {}
  void SetLineSpacing(zqPDLineSpacing aLineSpacing) override { fLineSpacing = aLineSpacing; }
  void SetCodePage(const std::string& aCodePage) override { fCodePage = aCodePage; }
  // QR codes are square, at least 40 units a side; DataMatrix draws nothing. Linear codes always
  // show their text, QR codes never.
  void AddBarcode(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                  zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue, bool aPrintText,
                  int aDegrees, zqPDJustification aJustification, int aQRCodeMinVersion) override;
  // The picture, thresholded to black and white, under the previous item.
  void AddBitmap(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                 const platform::Bitmap& aImage, zqPDJustification aJustification) override;
  // One line of the page per call: position, degrees and aAddCR are not used.
  void AddText(double aX, double aY, zqPDUOM aUOM, const std::string& aText,
               const std::string& aFontName, int aCharHeight, int aCharWidth, int aDegrees,
               zqPDColor aTextColor, zqPDJustification aJustification, zqPDTextEffectSet aEffects,
               bool aAddCR) override;
  void AddTextBlock(double, double, double, zqPDUOM, const std::string&, const std::string&, int,
                    int, int, int, zqPDJustification) override {}
  // Shapes are pictures of their own placed like any item; widths are limited to the printable
  // width. The background is the opposite of the line colour. aRounding is not used.
  void AddBox(double aX, double aY, double aWidth, double aHeight, zqPDUOM aUOM,
              int aBorderThickness, zqPDColor aLineColor, int aRounding) override;
  void AddCircle(double aX, double aY, double aDiameter, zqPDUOM aUOM, int aBorderThickness,
                 zqPDColor aLineColor) override;
  void AddEllipse(double aX, double aY, double aWidth, double aHeight, zqPDUOM aUOM,
                  int aBorderThickness, zqPDColor aLineColor) override;
  void AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM, int aBorderThickness,
               zqPDColor aLineColor) override;
  void AddNVImage(int, int) override {}
  void OpenDrawer() override {}
  void SetCopies(int) override {}
  // The text buffer, then, in its place, the page as a 1-bit BMP at the driver's resolution.
  void PrintToFile(const std::string& aFileName) override;

  // The characters per line that text sizes are fitted to, kept within 1..127.
  void SetCharsPerLine(int aCharsPerLine);
  int CharsPerLine() const { return fCharsPerLine; }

  const platform::MonoBitmap& Page() const { return fBitmap; }
  const kPrintMargins& Margins() const { return fMargins; }
  kPrintPoint CursorPos() const { return fCursorPos; }
  const std::string& DefaultFontName() const { return fDefaultFontName; }
  int DefaultFontSize() const { return fDefaultFontSize; }
  int PageWidth() const { return fPageWidth; }
  int MinPageHeight() const { return fMinPageHeight; }
  const std::string& CodePage() const { return fCodePage; }
  zqPDLineSpacing LineSpacing() const { return fLineSpacing; }
  zqPDJustification Alignment() const { return fAlignment; }

  // A font size in points as pixels per em at 300 dpi, rounded.
  static int PixelSize(int aFontSize);
  // The size of the default font that fits the characters per line between the margins: the
  // largest from 4 up whose "X" is narrower than a column (4 when none is).
  int FittedFontSize() const;
  // Pixel width (advance) of a line of text and height of a line of the font, in the size of
  // points given; what the page is laid out with.
  int TextWidth(const std::string& aText, const std::string& aFontName, int aFontSize,
                zqPDTextEffectSet aEffects = {}) const;
  int TextHeight(const std::string& aFontName, int aFontSize,
                 zqPDTextEffectSet aEffects = {}) const;

 private:
  class Fonts;

  // A length in pixels of the shape operations: millimetres, inches or dots, truncated.
  int ShapeLength(zqPDUOM aUOM, double aValue) const;
  int PrintableWidth() const;
  int FitFontSize(int aCharsPerLine) const;
  // Places an item under the previous one and advances the cursor by its height and the gap.
  void PlaceItem(const platform::MonoBitmap& aItem, zqPDJustification aJustification);
  // An outline shape aWidth x aHeight on the opposite background, added centred.
  void AddShape(double aWidth, double aHeight, zqPDUOM aUOM, int aBorderThickness,
                zqPDColor aLineColor, bool aEllipse);

  std::unique_ptr<Fonts> fFonts;  // cached fonts, filled as sizes are measured and drawn
  std::int8_t fCharsPerLine = 46;
  std::string fDefaultFontName = "Consolas";
  std::int32_t fDefaultFontSize = 4;
  std::int32_t fPageWidth = 944;
  std::int32_t fMinPageHeight = 236;
  std::string fCodePage;
  platform::MonoBitmap fBitmap;
  kPrintMargins fMargins{1, 1, 1, 1};
  kPrintPoint fCursorPos;
  zqPDLineSpacing fLineSpacing = pdls_Zero;
  zqPDJustification fAlignment = pdj_left;
  std::int32_t fPageFontHeight = 0;  // height of a line of the page font, the unit of the gaps
  // The last fitting, by characters per line and printable width.
  mutable int fFittedFor = 0;
  mutable int fFittedWidth = 0;
  mutable int fFittedSize = 0;
};

}  // namespace zqrp
