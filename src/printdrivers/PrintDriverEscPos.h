#pragma once

#include <string>

#include "printdrivers/PrintDriver.h"

namespace zqrp {

// ESC/POS, the command language of thermal receipt printers. Every call becomes commands in the
// byte buffer; text is sent in code page 858 whatever code table the printer has selected.
class kPrintDriverEscPos : public kPrintDriver {
 public:
  kPrintDriverEscPos();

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
  void AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM, int aBorderThickness,
               zqPDColor aLineColor) override;
  void AddNVImage(int aKey1, int aKey2) override;
  void OpenDrawer() override;
  void SetCopies(int) override {}

  // The 24-dot double-density bit image of a picture: one ESC * band of 24 rows after the
  // other, each followed by CR LF.
  static std::string Raster(const platform::Bitmap& aImage);

 private:
  void myCutPaper();
  void mySetAlignment(zqPDJustification aJustification);
  void mySetReversePrint(bool aOn);
  void mySetTextSize(int aHeight, int aWidth);
  void mySetFont(const std::string& aFontName);
  void mySetTextUnderline(bool aOn);
  void mySetTextBold(bool aOn);
  void mySetBarcodeHRIPosition(zqPDHRIPosition aPosition);
  void mySetBarcodeHeight(int aHeight);
  void mySetBarcodeWidth(int aWidth);
  void mySetQRCodeModel();
  void mySetQRCodeSize(int aSize);
  void mySetQRCodeValue(const std::string& aValue);
  void mySetLineSpacing(int aValue);
  void mySetDefaultLineSpacing();
  void mySetNarrowLineSpacing();
  // A command of a few bytes as one chunk.
  void Command(std::initializer_list<unsigned char> aBytes, bool aEndOfLine = false);

  bool fAutoCut = false;
};

}  // namespace zqrp
