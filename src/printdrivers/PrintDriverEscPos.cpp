/*
 * Turns the driver's calls into ESC/POS command bytes, appended to the byte buffer through
 * AddBytes and mostly built by Command from a few bytes at a time. Text, barcodes and pictures
 * first send the settings they depend on and then their data. For text these are size, font,
 * alignment, reverse, underline and bold; for barcodes, alignment, HRI position, height and module
 * width; for pictures, alignment and zero line spacing. BeginPage resets the printer, and EndPage
 * cuts only when SetPrintMode chose a cutter mode. Positions and degrees are ignored, and units
 * are used only for barcode heights.
 */
#include "printdrivers/PrintDriverEscPos.h"

#include "base/TextFunctions.h"
#include "platform/CodePage.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
// Barcode data is encoded in this code page too, not only text.
constexpr int kCodePage858 = 858;

// Keeps only the low byte, so 258 gives 0x02 and -1 gives 0xFF; a bool becomes 0 or 1.
unsigned char Byte(int aValue) {
  return static_cast<unsigned char>(aValue & 0xFF);
}

// GS ! n of a character size: the low byte of width x 16 + height - 17, computed in unsigned
// arithmetic so that any width and height give that byte without an overflow.
unsigned char SizeByte(int aWidth, int aHeight) {
  // Width 2 and height 1 give 32 + 1 - 17 = 16 (0x10); width 1 and height 1 give 0; width 1 and
  // height 2 give 1.
  return static_cast<unsigned char>(
      (static_cast<unsigned>(aWidth) * 16u + static_cast<unsigned>(aHeight) - 17u) & 0xFFu);
}

// ESC a n of a justification.
unsigned char AlignmentCode(zqPDJustification aJustification) {
  // Left, justify and any other value fall back to 0x30.
  return aJustification == pdj_center ? 0x31 : aJustification == pdj_right ? 0x32 : 0x30;
}

// ESC M n of a font name; -1 for a name the printer has no font for (nothing is sent).
int FontCode(const std::string& aFontName) {
  // Names must match exactly and with the same case, so "a" or "Font A" finds nothing.
  static constexpr struct {
    const char* name;
    unsigned char code;
  } kFonts[] = {{"A", 0x00}, {"B", 0x01},  {"C", 0x02}, {"D", 0x03},
                {"E", 0x04}, {"SA", 0x61}, {"SB", 0x62}};
  for (const auto& font : kFonts) {
    if (aFontName == font.name) return font.code;
  }
  return -1;
}

}  // namespace

kPrintDriverEscPos::kPrintDriverEscPos() {
  // The resolution that LengthInDots converts barcode heights with.
  fDPI = 203;
  fOutputMode = omBytes;
}

void kPrintDriverEscPos::Command(std::initializer_list<unsigned char> aBytes, bool aEndOfLine) {
  // The elements of an initializer_list lie contiguously, so they are viewed as characters
  // directly, with no buffer of their own.
  AddBytes(std::string_view(reinterpret_cast<const char*>(aBytes.begin()), aBytes.size()),
           aEndOfLine);
}

void kPrintDriverEscPos::BeginPage() {
  // ESC @ resets the printer's settings, so every page starts from the printer's defaults; the
  // line is ended.
  Command({ESC, 0x40}, true);
}

void kPrintDriverEscPos::EndPage() {
  // fAutoCut starts false, so a page ends without a cut unless SetPrintMode chose a cutter mode.
  if (fAutoCut) myCutPaper();
}

void kPrintDriverEscPos::SetPrintMode(zqPDPrintMode aPrintMode) {
  // Every other mode clears the flag again.
  fAutoCut = aPrintMode == pdpm_cutter || aPrintMode == pdpm_delayedcut;
}

void kPrintDriverEscPos::SetLineSpacing(zqPDLineSpacing aLineSpacing) {
  // Wide has no command of its own and prints like Normal.
  switch (aLineSpacing) {
    case pdls_Zero:
      mySetLineSpacing(0);
      break;
    case pdls_Narrow:
      mySetNarrowLineSpacing();
      break;
    case pdls_Normal:
    case pdls_Wide:
      mySetDefaultLineSpacing();
      break;
  }
}

void kPrintDriverEscPos::SetCharacterSet(const std::string& aCharset) {
  // The base stores the name in fCharSet first, so the test below sees this call's value: "fr"
  // gives 0x01, "de" gives 0x02, and any other name, including an empty one, gives 0x06.
  kPrintDriver::SetCharacterSet(aCharset);
  const unsigned char set = fCharSet == "fr" ? 0x01 : fCharSet == "de" ? 0x02 : 0x06;
  Command({ESC, 0x52, set});
}

void kPrintDriverEscPos::SetCodePage(const std::string& aCodePage) {
  std::int32_t table = 0;
  // Only a string made of digits is parsed. "16" sends ESC t 16, and "300" sends its low byte 44.
  // "cp858", an empty string or a failed parse send 0x13.
  const bool numeric = !aCodePage.empty() &&
                       aCodePage.find_first_not_of("0123456789") == std::string::npos &&
                       krptUtil::TryTextToInteger(aCodePage, table);
  Command({ESC, 0x74, numeric ? Byte(table) : static_cast<unsigned char>(0x13)});
}

void kPrintDriverEscPos::OpenDrawer() {
  // The drawer kick command, with its three parameter bytes fixed.
  Command({ESC, 0x70, 0x30, 0x30, 0x30});
}

void kPrintDriverEscPos::myCutPaper() {
  // Feed and cut. The feed amount is always sent: without it the printer would take the ESC of
  // the next command as the amount and print the rest of that command ("a0") as text.
  Command({GS, 0x56, 0x41, static_cast<unsigned char>(Dialect() == "bixolon" ? 0x32 : 0x1B)});
  // Returns to left alignment (AlignmentCode's 0x30) after the cut, so the next page does not
  // inherit the last item's alignment.
  Command({ESC, 0x61, 0x30});
}

void kPrintDriverEscPos::mySetAlignment(zqPDJustification aJustification) {
  Command({ESC, 0x61, AlignmentCode(aJustification)});
}

void kPrintDriverEscPos::mySetReversePrint(bool aOn) {
  // Reverse print on or off as 1 or 0.
  Command({GS, 0x42, Byte(aOn)});
}

void kPrintDriverEscPos::mySetTextSize(int aHeight, int aWidth) {
  Command({GS, 0x21, SizeByte(aWidth, aHeight)});
}

void kPrintDriverEscPos::mySetFont(const std::string& aFontName) {
  if (const int font = FontCode(aFontName); font >= 0) {
    Command({ESC, 0x4D, static_cast<unsigned char>(font)});
  }
}

void kPrintDriverEscPos::mySetTextUnderline(bool aOn) {
  Command({ESC, 0x2D, Byte(aOn)});
}

void kPrintDriverEscPos::mySetTextBold(bool aOn) {
  Command({ESC, 0x45, Byte(aOn)});
}

void kPrintDriverEscPos::mySetBarcodeHRIPosition(zqPDHRIPosition aPosition) {
  Command({GS, 0x48, Byte(aPosition)});
}

void kPrintDriverEscPos::mySetBarcodeHeight(int aHeight) {
  // The barcode height and module width commands each end the line.
  Command({GS, 0x68, Byte(aHeight)}, true);
}

void kPrintDriverEscPos::mySetBarcodeWidth(int aWidth) {
  Command({GS, 0x77, Byte(aWidth)}, true);
}

void kPrintDriverEscPos::mySetQRCodeModel() {
  // AddBarcode sends model, size and value in this order before printing the stored symbol.
  Command({GS, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
}

void kPrintDriverEscPos::mySetQRCodeSize(int aSize) {
  Command({GS, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, Byte(aSize)});
}

void kPrintDriverEscPos::mySetQRCodeValue(const std::string& aValue) {
  // The value's characters as 7-bit ASCII; others become "?".
  std::string data;
  // Each code point becomes exactly one byte, so data.size() is the number of bytes sent after the
  // header.
  data.reserve(aValue.size());
  for (std::size_t pos = 0; pos < aValue.size();) {
    const char32_t c = platform::NextCodePoint(aValue, pos);
    data += c < 0x80 ? static_cast<char>(c) : '?';
  }
  // The two length bytes count the three bytes 0x31 0x50 0x30 as well as the data: "ABC" gives 6,
  // sent as 0x06 0x00, and 300 characters give 303, sent as 0x2F 0x01.
  const std::size_t length = data.size() + 3;
  Command({GS, 0x28, 0x6B, Byte(static_cast<int>(length)), Byte(static_cast<int>(length >> 8)),
           0x31, 0x50, 0x30});
  AddBytes(data, true);
}

void kPrintDriverEscPos::mySetLineSpacing(int aValue) {
  // ESC 3 n; AddBitmap sends 0 so that the bit-image bands touch.
  Command({ESC, 0x33, Byte(aValue)});
}

void kPrintDriverEscPos::mySetDefaultLineSpacing() {
  Command({ESC, 0x32});
}

void kPrintDriverEscPos::mySetNarrowLineSpacing() {
  Command({ESC, 0x31});
}

void kPrintDriverEscPos::AddText(double, double, zqPDUOM, const std::string& aText,
                                 const std::string& aFontName, int aCharHeight, int aCharWidth, int,
                                 zqPDColor aTextColor, zqPDJustification aJustification,
                                 zqPDTextEffectSet aEffects, bool) {
  // The settings of the text, appended as one chunk: the same bytes as the six commands.
  unsigned char settings[18];
  // Each command is three bytes and at most six are added, so 18 bytes always suffice; an unknown
  // font name leaves out the font command, giving 15.
  std::size_t length = 0;
  const auto command = [&](std::initializer_list<unsigned char> aBytes) {
    for (const unsigned char b : aBytes) settings[length++] = b;
  };
  command({GS, 0x21, SizeByte(aCharWidth, aCharHeight)});
  if (const int font = FontCode(aFontName); font >= 0) {
    command({ESC, 0x4D, static_cast<unsigned char>(font)});
  }
  command({ESC, 0x61, AlignmentCode(aJustification)});
  // White text is printed as reverse, white on black.
  command({GS, 0x42, Byte(aTextColor == pdc_White)});
  command({ESC, 0x2D, Byte(aEffects.Contains(pdte_underline))});
  command({ESC, 0x45, Byte(aEffects.Contains(pdte_bold))});
  AddBytes(std::string_view(reinterpret_cast<const char*>(settings), length), false);
  // The text is encoded and the line ended; position, degrees and aAddCR are ignored.
  AddEncodedBytes(aText, kCodePage858, true);
}

void kPrintDriverEscPos::AddBarcode(double, double, zqPDUOM aUOM, int, double aHeight,
                                    zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue,
                                    bool aPrintText, int, zqPDJustification aJustification, int) {
  // Alignment is set first for both QR codes and linear codes.
  mySetAlignment(aJustification);
  if (aBarcodeType == pdbt_QrCode) {
    mySetQRCodeModel();
    // The module size is fixed at 7, whatever aWidth and aHeight ask for.
    mySetQRCodeSize(7);
    mySetQRCodeValue(aBarcodeValue);
    // CR LF, then the command that prints the symbol stored by the calls above; the line is ended.
    Command({0x0D, 0x0A, GS, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30}, true);
    if (aPrintText) {
      // The value under the symbol: the empty font name sends no font command, and size 1 x 1
      // gives the size byte 0.
      AddText(0, 0, aUOM, aBarcodeValue, "", 1, 1, 0, pdc_Black, aJustification, {}, false);
    }
    return;
  }
  mySetBarcodeHRIPosition(aPrintText ? pdHRI_below : pdHRI_none);
  // The height is the requested height in dots less 30.
  mySetBarcodeHeight(LengthInDots(aUOM, aHeight) - 30);
  const std::size_t characters = CharacterCount(aBarcodeValue);
  // Code 128 with 25 characters gets width 1 and with 15 gets width 2, while 10 characters keep 3.
  // Interleaved 2 of 5 gets 2 at any length.
  int width = 3;
  if (aBarcodeType == pdbt_Code128 && characters > 20) {
    width = 1;
  } else if ((aBarcodeType == pdbt_Code128 && characters > 12) ||
             aBarcodeType == pdbt_Interleaved2of5) {
    width = 2;
  }
  mySetBarcodeWidth(width);
  // The count sent below includes the two prefix characters, so "12345" is sent as 7.
  const std::string data = aBarcodeType == pdbt_Code128 ? "{B" + aBarcodeValue : aBarcodeValue;
  unsigned char system = 0x45;  // Code 39, also for the types the printer has no command for
  switch (aBarcodeType) {
    case pdbt_Ean13:
      system = 0x43;
      break;
    case pdbt_Ean8:
      system = 0x44;
      break;
    case pdbt_Code128:
      system = 0x49;
      break;
    case pdbt_UpcA:
      system = 0x41;
      break;
    case pdbt_UpcE:
      system = 0x42;
      break;
    case pdbt_Interleaved2of5:
      system = 0x46;
      break;
    default:
      break;
  }
  // The count is in characters of data, while the bytes that follow are its code page 858
  // encoding.
  Command({GS, 0x6B, system, Byte(static_cast<int>(CharacterCount(data)))});
  AddBytes(platform::EncodeToCodePage(data, kCodePage858), true);
}

std::string kPrintDriverEscPos::Raster(const platform::Bitmap& aImage) {
  // Both dimensions grow to multiples of 24; the added area is white, so it adds no dots.
  const auto padded = [](int aSize) { return (aSize + 23) / 24 * 24; };
  const int sourceWidth = aImage.Width();
  const int width = padded(sourceWidth);
  const int height = padded(aImage.Height());
  const std::uint8_t* pixels = aImage.Data().data();
  std::string raster;
  // Each band takes 5 header bytes, 3 bytes per column and 2 for CR LF.
  raster.reserve(static_cast<std::size_t>(height / 24) * (7 + 3 * static_cast<std::size_t>(width)));
  for (int band = 0; band < height; band += 24) {
    raster += static_cast<char>(ESC);
    raster += static_cast<char>(0x2A);
    raster += static_cast<char>(0x21);
    // The column count low byte first: 120 gives 0x78 0x00, and 600 gives 0x58 0x02.
    raster += static_cast<char>(Byte(width));
    raster += static_cast<char>(Byte(width >> 8));
    const std::size_t base = raster.size();
    // Zero bytes are white; only dark pixels set bits, so the padded columns and rows stay white.
    raster.append(3 * static_cast<std::size_t>(width), '\0');
    char* columns = raster.data() + base;
    // Row by row: three bytes per column, rows 0-7, 8-15 and 16-23 of the band, the top row of
    // each group in the most significant bit.
    for (int row = 0; row < 24 && band + row < aImage.Height(); ++row) {
      // The pixels are 3 bytes each (r, g, b), with rows sourceWidth x 3 bytes apart.
      const std::uint8_t* pixel =
          pixels + static_cast<std::size_t>(band + row) * static_cast<std::size_t>(sourceWidth) * 3;
      const int group = row / 8;
      const auto bit = static_cast<char>(0x80 >> (row % 8));
      for (int x = 0; x < sourceWidth; ++x, pixel += 3) {
        // A dot where trunc(0.3 r + 0.59 g + 0.11 b) < 127.
        if (30 * pixel[0] + 59 * pixel[1] + 11 * pixel[2] < 12700) columns[3 * x + group] |= bit;
      }
    }
    raster += "\r\n";
  }
  return raster;
}

void kPrintDriverEscPos::AddBitmap(double, double, zqPDUOM, int, double,
                                   const platform::Bitmap& aImage,
                                   zqPDJustification aJustification) {
  mySetAlignment(aJustification);
  // Zero spacing makes the bands touch. Afterwards the default spacing is set, whatever
  // SetLineSpacing had chosen.
  mySetLineSpacing(0);
  AddBytes(Raster(aImage), true);
  mySetDefaultLineSpacing();
}

void kPrintDriverEscPos::AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM,
                                 int aBorderThickness, zqPDColor aLineColor) {
  // The coordinates are taken as dots, and aUOM is only passed on; x from 10 to 109 gives a
  // picture 100 wide.
  const int width = static_cast<int>(aX2 - aX1 + 1);
  const int height = static_cast<int>(aY2 - aY1 + 1);
  if (width <= 0 || height <= 0) return;
  const platform::Rgb pen = aLineColor == pdc_White ? platform::kWhite : platform::kBlack;
  // The background is the opposite of the pen, so a white line is drawn on black.
  platform::Bitmap line(width, height,
                        aLineColor == pdc_White ? platform::kBlack : platform::kWhite);
  // The picture starts at the line's first point, so the line is drawn from its corner.
  line.DrawLine(0, 0, aX2 - aX1, aY2 - aY1, aBorderThickness, pen);
  AddBitmap(aX1, aY1, aUOM, line.Width(), line.Height(), line, pdj_left);
}

void kPrintDriverEscPos::AddNVImage(int aKey1, int aKey2) {
  // Centres the image; the alignment stays centred for whatever follows until another command sets
  // it.
  Command({ESC, 0x61, 0x31});
  // The keys are sent as low bytes; the last two bytes are both 0x01.
  Command({GS, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, Byte(aKey1), Byte(aKey2), 0x01, 0x01});
}

}  // namespace zqrp
