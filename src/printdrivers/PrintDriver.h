#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "io/Connection.h"
#include "platform/Bitmap.h"

namespace zqrp {

enum zqPDMediaTracking { pdmt_continuous, pdmt_noncontinuous };
enum zqPDPrintMode { pdpm_tearoff, pdpm_peeloff, pdpm_cutter, pdpm_delayedcut };
enum zqPDMediaType { pdmp_thermaltransfer, pdmp_directthermal };
enum zqPDUOM { pdl_mm, pdl_in, pdl_dots };
enum zqPDBarcodeType {
  pdbt_Ean13,
  pdbt_Ean8,
  pdbt_Code128,
  pdbt_Code39,
  pdbt_UpcA,
  pdbt_UpcE,
  pdbt_QrCode,
  pdbt_Interleaved2of5,
  pdbt_DataMatrix
};
enum zqPDColor { pdc_Black, pdc_White };
enum zqPDJustification { pdj_left, pdj_right, pdj_center, pdj_justify };
enum zqPDTextEffect { pdte_bold, pdte_italic, pdte_underline };
enum zqPDHRIPosition { pdHRI_none, pdHRI_above, pdHRI_below, pdHRI_both };
enum zqPDLineSpacing { pdls_Zero, pdls_Narrow, pdls_Normal, pdls_Wide };
enum zqPDCharsEncoding { pdce_UTF8, pdce_ANSI };
enum zqOutputMode { omBytes, omString };

// A set of text effects: bit n for ordinal n.
class zqPDTextEffectSet {
 public:
  constexpr zqPDTextEffectSet() = default;
  constexpr zqPDTextEffectSet(std::initializer_list<zqPDTextEffect> aItems) {
    for (auto item : aItems) Include(item);
  }
  constexpr void Include(zqPDTextEffect aEffect) {
    fBits = static_cast<std::uint8_t>(fBits | (1u << aEffect));
  }
  constexpr bool Contains(zqPDTextEffect aEffect) const { return (fBits & (1u << aEffect)) != 0; }

 private:
  std::uint8_t fBits = 0;
};

// The drawing interface through which documents are printed, whatever the printer's command
// language: a concrete driver turns each call into its language and collects the result in the
// byte buffer (omBytes) or the text buffer (omString); the output operations send a finished
// buffer to a print queue, a TCP socket, an HTTP endpoint or a file.
// Whether a character set name (in lower case) selects the Greek code page 1253: "el" or "gr".
inline bool IsGreekCharset(std::string_view aLowerName) {
  return aLowerName == "el" || aLowerName == "gr";
}

class kPrintDriver {
 public:
  kPrintDriver() = default;
  virtual ~kPrintDriver() = default;
  kPrintDriver(const kPrintDriver&) = delete;
  kPrintDriver& operator=(const kPrintDriver&) = delete;

  virtual void BeginPage() = 0;
  virtual void EndPage() = 0;
  virtual void SetPageOrientation(int aDegrees) = 0;
  virtual void SetMediaTracking(zqPDMediaTracking aMediaTracking) = 0;
  virtual void SetMediaType(zqPDMediaType aMediaType) = 0;
  virtual void SetPrintMode(zqPDPrintMode aPrintMode) = 0;
  virtual void SetPageLength(double aLength, zqPDUOM aUOM) = 0;
  virtual void SetPageWidth(double aWidth, zqPDUOM aUOM) = 0;
  virtual void SetTopPosition(double aY, zqPDUOM aUOM) = 0;
  virtual void SetHomePosition(double aX, double aY, zqPDUOM aUOM) = 0;
  virtual void SetLineSpacing(zqPDLineSpacing aLineSpacing) = 0;
  virtual void SetCodePage(const std::string& aCodePage) = 0;
  // Keeps the character-set name lower-cased; drivers that replace it call this first.
  virtual void SetCharacterSet(const std::string& aCharset);
  virtual void AddBarcode(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                          zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue,
                          bool aPrintText, int aDegrees, zqPDJustification aJustification,
                          int aQRCodeMinVersion) = 0;
  virtual void AddBitmap(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                         const platform::Bitmap& aImage, zqPDJustification aJustification) = 0;
  virtual void AddText(double aX, double aY, zqPDUOM aUOM, const std::string& aText,
                       const std::string& aFontName, int aCharHeight, int aCharWidth, int aDegrees,
                       zqPDColor aTextColor, zqPDJustification aJustification,
                       zqPDTextEffectSet aEffects, bool aAddCR) = 0;
  virtual void AddTextBlock(double aX, double aY, double aBlockWidth, zqPDUOM aUOM,
                            const std::string& aText, const std::string& aFontName, int aCharHeight,
                            int aCharWidth, int aDegrees, int aMaxLines,
                            zqPDJustification aJustification) = 0;
  virtual void AddBox(double aX, double aY, double aWidth, double aHeight, zqPDUOM aUOM,
                      int aBorderThickness, zqPDColor aLineColor, int aRounding) = 0;
  virtual void AddCircle(double aX, double aY, double aDiameter, zqPDUOM aUOM, int aBorderThickness,
                         zqPDColor aLineColor) = 0;
  virtual void AddEllipse(double aX, double aY, double aWidth, double aHeight, zqPDUOM aUOM,
                          int aBorderThickness, zqPDColor aLineColor) = 0;
  virtual void AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM,
                       int aBorderThickness, zqPDColor aLineColor) = 0;
  virtual void AddNVImage(int aKey1, int aKey2) = 0;
  virtual void OpenDrawer() = 0;
  virtual void SetCopies(int aCopies) = 0;

  // Output operations; each answers false with the reason in ErrorMessage() on failure.
  // A RAW job on a print queue (CUPS): the text (omString) or the bytes (omBytes).
  virtual bool Print(const std::string& aPrinterName, const std::string& aPrintTitle);
  // The same job with the text in the system ANSI code page.
  virtual bool AnsiPrint(const std::string& aPrinterName, const std::string& aPrintTitle);
  // Connects to aHost:aPort and writes the buffer: the text in code page 858 followed by CR LF,
  // or the bytes unchanged.
  virtual bool TCPPrint(const std::string& aHost, int aPort);
  // Posts the text as application/xml; the answer's body is kept in RawResponse().
  virtual bool HTTPPrint(const std::string& aURL, zqHTTPAuthType aAuthType,
                         const std::string& aUser, const std::string& aPassword);
  // Saves the text in the system ANSI code page; raises Exception when the file cannot be
  // written.
  virtual void PrintToFile(const std::string& aFileName);

  // Empties both buffers and the content text; the next chunk starts without a line break.
  void BeginDocument();
  void SetDPI(int aDotsPerInch) { fDPI = aDotsPerInch; }
  int DPI() const { return fDPI; }
  void RawCommand(const std::string& aCommand) { AddLineText(aCommand, true); }
  // A length in dots at the driver's resolution, truncated toward zero.
  int LengthInDots(zqPDUOM aUOM, double aValue) const;

  const std::string& ErrorMessage() const { return fErrorMessage; }
  zqPDCharsEncoding CharsEncoding() const { return fCharsEncoding; }
  void SetCharsEncoding(zqPDCharsEncoding aEncoding) { fCharsEncoding = aEncoding; }
  const std::vector<std::string>& RawText() const { return fRAWText; }
  const std::string& RawBytes() const { return fRAWBytes; }
  zqOutputMode OutputMode() const { return fOutputMode; }
  void SetOutputMode(zqOutputMode aMode) { fOutputMode = aMode; }
  const std::vector<std::string>& ContentText() const { return fContentText; }
  const std::string& Charset() const { return fCharSet; }
  std::string Dialect() const;
  void SetDialect(std::string aDialect) { fDialect = std::move(aDialect); }
  const std::string& RawResponse() const { return fRAWResponse; }
  // The text buffer as one text: its lines, each followed by CR LF.
  std::string RawTextJoined() const;
  // The text the output operations send in text mode: the text buffer, or the content of a
  // driver that writes only its content.
  virtual std::string OutputText() const { return RawTextJoined(); }

 protected:
  // Appends bytes (omBytes only): a pending line break first, then the bytes; with
  // aEndOfLine the next chunk starts a new line.
  void AddBytes(std::string_view aBytes, bool aEndOfLine);
  // The same with a UTF-8 text encoded in aCodePage on the way.
  void AddEncodedBytes(std::string_view aUtf8, int aCodePage, bool aEndOfLine);
  // Appends text (omString only) to the current line or as a new line.
  void AddLineText(const std::string& aText, bool aEndOfLine);
  // An empty text for a line of fContentText, with the storage of a line of an earlier document
  // when one is left: a receipt's lines then allocate nothing.
  std::string NewContentLine();

  std::vector<std::string> fRAWText;
  std::string fRAWBytes;
  bool fContinueOnSameLine = true;
  zqPDCharsEncoding fCharsEncoding = pdce_UTF8;
  zqOutputMode fOutputMode = omString;
  std::vector<std::string> fContentText;
  std::vector<std::string>
      fSpareLines;  // storage of earlier documents' lines, a few hundred at most
  std::string fCharSet;
  std::string fDialect;
  int fDPI = 0;
  std::string fRAWResponse;
  std::string fErrorMessage;

 private:
  // The bytes a print job sends.
  std::string JobBytes(int aCodePage) const;
};

}  // namespace zqrp
