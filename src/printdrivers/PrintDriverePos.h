#pragma once

#include <string>

#include "printdrivers/PrintDriver.h"

namespace zqrp {

// Epson ePOS-Print: each document becomes one SOAP request whose `epos-print` element holds a
// command element per drawing call. The request is written as text while the calls arrive (no
// document tree: a receipt is rendered for every sale) and EndPage puts it into the text buffer,
// to be posted to the printer's ePOS-Print service.
class kPrintDriverePos : public kPrintDriver {
 public:
  kPrintDriverePos();

  // Starts a new request: the envelope, the `parameter` header and an empty `epos-print`.
  void BeginPage() override;
  // Appends the cut when auto-cut is on and adds the whole request to the text buffer.
  void EndPage() override;
  void SetPageOrientation(int) override {}
  void SetMediaTracking(zqPDMediaTracking) override {}
  void SetMediaType(zqPDMediaType) override {}
  // Auto-cut for pdpm_cutter and pdpm_delayedcut.
  void SetPrintMode(zqPDPrintMode aPrintMode) override;
  void SetPageLength(double, zqPDUOM) override {}
  void SetPageWidth(double, zqPDUOM) override {}
  void SetTopPosition(double, zqPDUOM) override {}
  void SetHomePosition(double, double, zqPDUOM) override {}
  void SetLineSpacing(zqPDLineSpacing) override {}
  // The code-page text becomes the `lang` attribute of the texts that follow.
  void SetCodePage(const std::string& aCodePage) override;
  void AddBarcode(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                  zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue, bool aPrintText,
                  int aDegrees, zqPDJustification aJustification, int aQRCodeMinVersion) override;
  // The picture as a raster `image`, enlarged to multiples of 8 pixels with white.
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
  // A horizontal rule from x1 to x2, taken as dots whatever the unit.
  void AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM, int aBorderThickness,
               zqPDColor aLineColor) override;
  // A logo stored in the printer under the two key codes, centred.
  void AddNVImage(int aKey1, int aKey2) override;
  void OpenDrawer() override;
  void SetCopies(int) override {}

  // The request goes to the printer over HTTP only: these raise Exception.
  bool Print(const std::string& aPrinterName, const std::string& aPrintTitle) override;
  bool AnsiPrint(const std::string& aPrinterName, const std::string& aPrintTitle) override;
  bool TCPPrint(const std::string& aHost, int aPort) override;
  void PrintToFile(const std::string& aFileName) override;
  // Posts the request; when the post succeeds, the printer's answer decides (ProcessResponse).
  bool HTTPPrint(const std::string& aURL, zqHTTPAuthType aAuthType, const std::string& aUser,
                 const std::string& aPassword) override;

  // Reads the printer's answer kept in RawResponse(): true when its ePOS-Print `response` says
  // success; otherwise false with the reason in ErrorMessage().
  bool ProcessResponse();
  // aCode + " - " + the printer's description of the error code ("Unknown error" for a code the
  // table does not hold).
  static std::string DecodeError(const std::string& aCode);

 private:
  // Empties the request and writes its frame up to the opening `epos-print` tag.
  void StartRequest();
  // Appends ` align="..."` for a justification.
  void AppendAlign(zqPDJustification aJustification);
  void AppendFeed();

  std::string fLanguage;
  bool fAutoCut = false;
  // The request text up to the last command; the closing tags are added by EndPage.
  std::string fXmlRequest;
};

}  // namespace zqrp
