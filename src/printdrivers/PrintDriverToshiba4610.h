#pragma once

#include <initializer_list>
#include <string>

#include "printdrivers/PrintDriver.h"

namespace zqrp {

// Toshiba 4610 receipt printers: a command set close to ESC/POS with commands of its own for
// fonts, sizes, emphasis, reverse, barcodes, QR codes, logos and rasters. A text line ends with
// a single CR. Text is sent in code page 1253 for the Greek character sets ("el", "gr"), in
// code page 858 otherwise. Shapes and separator lines are not printed.
class kPrintDriverToshiba4610 : public kPrintDriver {
 public:
  kPrintDriverToshiba4610();

  void BeginPage() override;
  void EndPage() override;
  void SetPageOrientation(int) override {}
  void SetMediaTracking(zqPDMediaTracking) override {}
  void SetMediaType(zqPDMediaType) override {}
  void SetPrintMode(zqPDPrintMode aPrintMode) override;
  void SetPageLength(double, zqPDUOM) override {}
  void SetPageWidth(double, zqPDUOM) override {}
  void SetTopPosition(double, zqPDUOM) override {}
  void SetHomePosition(double, double, zqPDUOM) override {}
  void SetLineSpacing(zqPDLineSpacing aLineSpacing) override;
  void SetCodePage(const std::string& aCodePage) override;
  void SetCharacterSet(const std::string& aCharset) override;
  void AddBarcode(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                  zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue, bool aPrintText,
                  int aDegrees, zqPDJustification aJustification, int aQRCodeMinVersion) override;
  void AddBitmap(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                 const platform::Bitmap& aImage, zqPDJustification aJustification) override;
  void AddText(double aX, double aY, zqPDUOM aUOM, const std::string& aText,
               const std::string& aFontName, int aCharHeight, int aCharWidth, int aDegrees,
               zqPDColor aTextColor, zqPDJustification aJustification, zqPDTextEffectSet aEffects,
               bool aAddCR) override;
  void AddTextBlock(double, double, double, zqPDUOM, const std::string&, const std::string&, int,
                    int, int, int, zqPDJustification) override {}
  void AddBox(double, double, double, double, zqPDUOM, int, zqPDColor, int) override {}
  void AddCircle(double, double, double, zqPDUOM, int, zqPDColor) override {}
  void AddEllipse(double, double, double, double, zqPDUOM, int, zqPDColor) override {}
  void AddLine(double, double, double, double, zqPDUOM, int, zqPDColor) override {}
  void AddNVImage(int aKey1, int aKey2) override;
  void OpenDrawer() override;
  void SetCopies(int) override {}

  // The raster of a picture: ESC * 0, its width and height in bytes of 8 dots, then its rows
  // from the top, 8 pixels a byte (leftmost in the most significant bit), then CR LF. Both
  // dimensions grow to the next multiple of 8 above them, by 1 to 8 white pixels.
  static std::string Raster(const platform::Bitmap& aImage);

 private:
  // A command of a few bytes as one chunk.
  void Command(std::initializer_list<unsigned char> aBytes, bool aEndOfLine = false);
  void mySetAlignment(zqPDJustification aJustification);
  // ESC t of a character-set or code-page name: Greek for "el" and "gr".
  void mySetCodeTable(const std::string& aName);
  // Code page of the text: 1253 for the Greek character sets, else 858.
  int TextCodePage() const;

  bool fAutoCut = false;
};

}  // namespace zqrp
