#pragma once

#include <cstdint>

#include "printdrivers/PrintDriver.h"

namespace zqrp {

// Renders a document as plain text lines in the content list: texts, barcode texts and
// separator lines. It is both the text copy of every document and the driver of the "text"
// protocol.
class kPrintDriverText : public kPrintDriver {
 public:
  kPrintDriverText() = default;

  void BeginPage() override {}
  void EndPage() override {}
  void SetPageOrientation(int) override {}
  void SetMediaTracking(zqPDMediaTracking) override {}
  void SetMediaType(zqPDMediaType) override {}
  void SetPrintMode(zqPDPrintMode) override {}
  void SetPageLength(double, zqPDUOM) override {}
  void SetPageWidth(double, zqPDUOM) override {}
  void SetTopPosition(double, zqPDUOM) override {}
  void SetHomePosition(double, double, zqPDUOM) override {}
  void SetLineSpacing(zqPDLineSpacing aLineSpacing) override {
    fLineSpacing = aLineSpacing == pdls_Wide ? 1 : 0;
  }
  void SetCodePage(const std::string&) override {}
  void AddBarcode(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                  zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue, bool aPrintText,
                  int aDegrees, zqPDJustification aJustification, int aQRCodeMinVersion) override;
  void AddBitmap(double, double, zqPDUOM, int, double, const platform::Bitmap&,
                 zqPDJustification) override {}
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
  void AddNVImage(int, int) override {}
  void OpenDrawer() override {}
  void SetCopies(int) override {}

  // As the driver of the text protocol it sends its content: its text buffer stays empty.
  std::string OutputText() const override;

  std::int8_t fCharsPerLine = 46;
  std::int8_t fLineSpacing = 0;
};

}  // namespace zqrp
