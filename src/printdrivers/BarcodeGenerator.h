#pragma once

#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace zqrp {

enum kbc_BarcodeType {
  bct_Ean13,
  bct_Ean8,
  bct_Code39,
  bct_Code128,
  bct_UPCA,
  bct_UPCE,
  bct_QRCode,
  bct_Interleaved2Of5
};

// Draws barcodes as pictures for the print drivers.
//
// Linear codes fill the whole picture, quiet zones included: bearer bars above and below the
// bars, the check character computed by the encoder (Code 39 and Interleaved 2 of 5 get their
// optional one too), no tall guard bars, and the human-readable text under the bars when
// fShowCode. EAN-13 takes 12 digits (13 with the check digit), EAN-8 7 (or 8).
//
// QR codes: the UTF-8 value as ISO-8859-1 bytes (other characters become '?') in byte mode,
// error correction level M, the smallest version from fQRCodeMinVersion up that holds them, a
// quiet zone of 4 modules. One pixel a module is stretched by s into the top-left corner, s
// being width / modules when the picture is narrower than it is high, height / modules
// otherwise; dark modules are black, light ones white, the rest of the picture is fBackColor.
class kBarcodeGenerator {
 public:
  bool fShowCode = true;
  std::int32_t fHeight = 0;  // of the picture, in pixels
  std::int32_t fWidth = 0;
  // The narrowest bar is 12 x fExpansion thousandths of an inch: with fPixelPerInch, the text
  // under the bars is sized for that bar width; otherwise it follows the size of the picture.
  std::int32_t fExpansion = 1;
  platform::Rgb fBackColor = platform::kBlack;
  platform::Rgb fBarColor = platform::kBlack;  // and of the text
  std::string fFontName;                       // of the text; empty: sans-serif
  std::int32_t fPixelPerInch = 0;
  std::int32_t fQRCodeMinVersion = 1;  // below 1 counts as 1

  // A picture of fWidth x fHeight pixels holding aCode. Raises Exception for a picture without
  // pixels and for a value the code cannot hold.
  platform::Bitmap CreateBarcode(kbc_BarcodeType aType, const std::string& aCode) const;

  // The modules per side (without the quiet zone) of the QR code of aValue.
  static int QRModules(const std::string& aValue, int aMinVersion);

 private:
  platform::Bitmap CreateLinear(kbc_BarcodeType aType, const std::string& aCode) const;
  platform::Bitmap CreateQRCode(const std::string& aCode) const;
};

}  // namespace zqrp
