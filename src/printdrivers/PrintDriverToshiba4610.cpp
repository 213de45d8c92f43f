#include "printdrivers/PrintDriverToshiba4610.h"

#include <cstdint>

#include "base/TextFunctions.h"
#include "platform/CodePage.h"

namespace zqrp {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr int kCodePage858 = 858;
constexpr int kCodePageGreek = 1253;
constexpr int kDotsPerInch = 200;
// Lines fed at the end of a page, so that the last line clears the cutter.
constexpr unsigned char kEndFeedLines = 3;

unsigned char Byte(int aValue) {
  return static_cast<unsigned char>(aValue & 0xFF);
}

// ESC a n of a justification.
unsigned char AlignmentCode(zqPDJustification aJustification) {
  return aJustification == pdj_center ? 0x31 : aJustification == pdj_right ? 0x32 : 0x30;
}

// ESC ! n of a font name; -1 for a name the printer has no font for (nothing is sent).
int FontCode(const std::string& aFontName) {
  if (aFontName == "A" || aFontName == "C") return 0x00;
  if (aFontName == "B") return 0x02;
  return -1;
}

// A few command bytes gathered on the stack and appended as one chunk.
class CommandBytes {
 public:
  void Add(std::initializer_list<unsigned char> aBytes) {
    for (const unsigned char b : aBytes) fBytes[fLength++] = static_cast<char>(b);
  }
  std::string_view View() const { return {fBytes, fLength}; }

 private:
  char fBytes[32];
  std::size_t fLength = 0;
};

// The character size: double height and double width have commands of their own; any other
// size goes to the printer's magnification command.
void AddTextSize(CommandBytes& aOut, int aHeight, int aWidth) {
  const bool normalSize = (aHeight == 1 || aHeight == 2) && (aWidth == 1 || aWidth == 2);
  if (normalSize) {
    aOut.Add({GS, 0x21, 0x00, ESC, 0x68, Byte(aHeight - 1), ESC, 0x57, Byte(aWidth - 1)});
  } else {
    // The low byte of height + 16 x width - 17, in unsigned arithmetic: no size overflows.
    aOut.Add({GS, 0x21,
              static_cast<unsigned char>(
                  (static_cast<unsigned>(aHeight) + 16u * static_cast<unsigned>(aWidth) - 17u) &
                  0xFFu)});
  }
}

// The characters of a text as 7-bit ASCII, others as "?".
std::string Ascii(const std::string& aUtf8) {
  std::string ascii;
  ascii.reserve(aUtf8.size());
  for (std::size_t pos = 0; pos < aUtf8.size();) {
    const char32_t c = platform::NextCodePoint(aUtf8, pos);
    ascii += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return ascii;
}

// GS k m of a barcode type; the types without a command of their own print as Code 39.
unsigned char BarcodeSystem(zqPDBarcodeType aBarcodeType) {
  switch (aBarcodeType) {
    case pdbt_Ean13:
      return 0x02;
    case pdbt_Ean8:
      return 0x03;
    case pdbt_UpcA:
      return 0x00;
    case pdbt_UpcE:
      return 0x01;
    case pdbt_Interleaved2of5:
      return 0x05;
    default:
      return 0x04;
  }
}

}  // namespace

kPrintDriverToshiba4610::kPrintDriverToshiba4610() {
  fDPI = kDotsPerInch;
  fOutputMode = omBytes;
}

void kPrintDriverToshiba4610::Command(std::initializer_list<unsigned char> aBytes,
                                      bool aEndOfLine) {
  AddBytes(std::string_view(reinterpret_cast<const char*>(aBytes.begin()), aBytes.size()),
           aEndOfLine);
}

int kPrintDriverToshiba4610::TextCodePage() const {
  return IsGreekCharset(fCharSet) ? kCodePageGreek : kCodePage858;
}

void kPrintDriverToshiba4610::BeginPage() {
  Command({ESC, 0x40}, true);
  Command({ESC, 0x32});
}

void kPrintDriverToshiba4610::EndPage() {
  Command({ESC, 0x64, kEndFeedLines});
  if (fAutoCut) Command({ESC, 0x69});
}

void kPrintDriverToshiba4610::SetPrintMode(zqPDPrintMode aPrintMode) {
  fAutoCut = aPrintMode == pdpm_cutter || aPrintMode == pdpm_delayedcut;
}

void kPrintDriverToshiba4610::SetLineSpacing(zqPDLineSpacing aLineSpacing) {
  switch (aLineSpacing) {
    case pdls_Zero:
      Command({ESC, 0x33, 0x00});
      break;
    case pdls_Narrow:
      Command({ESC, 0x31});
      break;
    case pdls_Normal:
    case pdls_Wide:
      Command({ESC, 0x32});
      break;
  }
}

void kPrintDriverToshiba4610::mySetCodeTable(const std::string& aName) {
  Command({ESC, 0x74, static_cast<unsigned char>(IsGreekCharset(LowerCase(aName)) ? 0x14 : 0x01)});
}

void kPrintDriverToshiba4610::SetCharacterSet(const std::string& aCharset) {
  kPrintDriver::SetCharacterSet(aCharset);
  mySetCodeTable(fCharSet);
}

void kPrintDriverToshiba4610::SetCodePage(const std::string& aCodePage) {
  mySetCodeTable(aCodePage);
}

void kPrintDriverToshiba4610::OpenDrawer() {
  Command({ESC, 0x70, 0x30, 0x30, 0x30});
}

void kPrintDriverToshiba4610::mySetAlignment(zqPDJustification aJustification) {
  Command({ESC, 0x61, AlignmentCode(aJustification)});
}

void kPrintDriverToshiba4610::AddText(double, double, zqPDUOM, const std::string& aText,
                                      const std::string& aFontName, int aCharHeight, int aCharWidth,
                                      int, zqPDColor aTextColor, zqPDJustification aJustification,
                                      zqPDTextEffectSet aEffects, bool aAddCR) {
  // Font, size, alignment, reverse, underline and bold: commands without line ends, appended
  // as one chunk.
  CommandBytes settings;
  if (const int font = FontCode(aFontName); font >= 0) {
    settings.Add({ESC, 0x21, static_cast<unsigned char>(font)});
  }
  AddTextSize(settings, aCharHeight, aCharWidth);
  settings.Add({ESC, 0x61, AlignmentCode(aJustification)});
  settings.Add({ESC, 0x48, Byte(aTextColor == pdc_White)});
  settings.Add({ESC, 0x2D, Byte(aEffects.Contains(pdte_underline))});
  settings.Add({ESC, 0x47, Byte(aEffects.Contains(pdte_bold))});
  AddBytes(settings.View(), false);
  AddEncodedBytes(aText, TextCodePage(), false);
  if (aAddCR) AddBytes("\r", false);
}

void kPrintDriverToshiba4610::AddBarcode(double, double, zqPDUOM aUOM, int, double aHeight,
                                         zqPDBarcodeType aBarcodeType,
                                         const std::string& aBarcodeValue, bool aPrintText, int,
                                         zqPDJustification aJustification, int) {
  mySetAlignment(aJustification);
  if (aBarcodeType == pdbt_QrCode) {
    Command({GS, 0x48, 0x00});
    Command({GS, 0x5F, 0x01});
    std::string symbol = {static_cast<char>(GS), 0x4F, 0x00, 0x02, 0x00};
    symbol += Ascii(aBarcodeValue);
    symbol += '\0';
    AddBytes(symbol, false);
    if (aPrintText) {
      AddText(0, 0, aUOM, aBarcodeValue, "", 1, 1, 0, pdc_Black, aJustification, {}, true);
    }
    return;
  }
  Command({GS, 0x48, static_cast<unsigned char>(aPrintText ? 0x02 : 0x00)});
  Command({GS, 0x68, Byte(LengthInDots(aUOM, aHeight) - 30)});
  int width = 3;
  if (aBarcodeType == pdbt_Code128) {
    const std::size_t characters = CharacterCount(aBarcodeValue);
    width = characters > 20 ? 1 : characters > 12 ? 2 : 3;
  }
  Command({GS, 0x77, Byte(width)});
  // Code 128 has no command here: its value goes out as Code 39, which has no lower case.
  std::string symbol = {static_cast<char>(GS), 0x6B,
                        static_cast<char>(BarcodeSystem(aBarcodeType))};
  symbol += Ascii(UpperCase(aBarcodeValue));
  symbol += '\0';
  AddBytes(symbol, false);
}

std::string kPrintDriverToshiba4610::Raster(const platform::Bitmap& aImage) {
  const auto grown = [](int aSize) { return (aSize / 8 + 1) * 8; };
  const int sourceWidth = aImage.Width();
  const int sourceHeight = aImage.Height();
  const int width = grown(sourceWidth);
  const int height = grown(sourceHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(width / 8);
  std::string raster = {static_cast<char>(ESC), 0x2A, 0x00, static_cast<char>(Byte(width / 8)),
                        static_cast<char>(Byte(height / 8))};
  const std::size_t base = raster.size();
  // The added area is white: only the picture's own pixels can set bits.
  raster.append(rowBytes * static_cast<std::size_t>(height), '\0');
  char* rows = raster.data() + base;
  const std::uint8_t* pixel = aImage.Data().data();
  for (int y = 0; y < sourceHeight; ++y) {
    char* row = rows + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < sourceWidth; ++x, pixel += 3) {
      // Black where trunc(0.3 r + 0.59 g + 0.11 b) < 127.
      if (30 * pixel[0] + 59 * pixel[1] + 11 * pixel[2] < 12700) {
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  raster += "\r\n";
  return raster;
}

void kPrintDriverToshiba4610::AddBitmap(double, double, zqPDUOM, int, double,
                                        const platform::Bitmap& aImage,
                                        zqPDJustification aJustification) {
  mySetAlignment(aJustification);
  Command({ESC, 0x33, 0x00});
  AddBytes(Raster(aImage), true);
  Command({ESC, 0x32});
}

void kPrintDriverToshiba4610::AddNVImage(int aKey1, int) {
  mySetAlignment(pdj_center);
  Command({GS, 0x2F, 0x00, Byte(aKey1)});
}

}  // namespace zqrp
