#include "printdrivers/BarcodeGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "platform/BarcodeEncoders.h"
#include "platform/CodePage.h"

namespace zqrp {

namespace {

constexpr int kQRQuietZone = 4;          // modules on each side
constexpr double kInchesPerMil = 0.001;  // the narrowest bar is 12 x fExpansion mils
constexpr double kNarrowestBarMils = 12;

std::string ToLatin1(const std::string& aUtf8) {
  std::string bytes;
  bytes.reserve(aUtf8.size());
  for (std::size_t pos = 0; pos < aUtf8.size();) {
    const char32_t c = platform::NextCodePoint(aUtf8, pos);
    bytes += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  return bytes;
}

// EAN values go to zint with the length of their kind, which would otherwise take a shorter
// value for another kind (an EAN-13 of 7 digits for an EAN-8, of 5 digits for an add-on).
void CheckEanLength(const std::string& aCode, const char* aKind, std::size_t aDigits) {
  const bool digits = std::all_of(aCode.begin(), aCode.end(),
                                  [](char aChar) { return aChar >= '0' && aChar <= '9'; });
  if (!digits || (aCode.size() != aDigits && aCode.size() != aDigits + 1)) {
    throw Exception("Barcode [" + aCode + "]: " + aKind + " takes " + std::to_string(aDigits) +
                    " digits (" + std::to_string(aDigits + 1) + " with the check digit)");
  }
}

platform::LinearSymbology SymbologyOf(kbc_BarcodeType aType, const std::string& aCode) {
  switch (aType) {
    case bct_Ean13:
      CheckEanLength(aCode, "EAN-13", 12);
      return platform::LinearSymbology::kEan;
    case bct_Ean8:
      CheckEanLength(aCode, "EAN-8", 7);
      return platform::LinearSymbology::kEan;
    case bct_Code39:
      return platform::LinearSymbology::kCode39;
    case bct_Code128:
      return platform::LinearSymbology::kCode128;
    case bct_UPCA:
      return platform::LinearSymbology::kUpcA;
    case bct_UPCE:
      return platform::LinearSymbology::kUpcE;
    case bct_Interleaved2Of5:
      return platform::LinearSymbology::kInterleaved2Of5;
    case bct_QRCode:
      break;
  }
  throw Exception("Unknown barcode type " + std::to_string(static_cast<int>(aType)));
}

int Round(double aValue) {
  return static_cast<int>(std::lround(aValue));
}

// The texts under the bars, in the band [aTop, aBottom) of aPicture: zint's sizes times
// aScale, smaller where a text would not fit its room (aRoomScale pixels a module) or the band,
// the ink centred in the band below a gap.
void DrawTexts(platform::Bitmap& aPicture, const platform::LinearSymbol& aSymbol, double aScale,
               double aRoomScale, double aTop, double aBottom, const std::string& aFont,
               platform::Rgb aColor) {
  using platform::Bitmap;
  const double gap = std::max(1.0, std::round((aBottom - aTop) / 10));
  const double room = aBottom - aTop - gap;
  if (room < 1) return;
  std::vector<platform::TextMetrics> metrics(aSymbol.texts.size());
  const auto measure = [&] {
    double ascent = 0;
    double descent = 0;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
      const platform::LinearSymbol::Text& text = aSymbol.texts[i];
      metrics[i] = Bitmap::MeasureText(text.text, aFont, text.size * aScale);
      ascent = std::max(ascent, metrics[i].ascent);
      descent = std::max(descent, metrics[i].descent);
    }
    return std::pair{ascent, descent};
  };
  // Sizes shrink a little more than the ratio asks, as hinting does not scale exactly.
  for (int pass = 0; pass < 3; ++pass) {
    double factor = 1;
    const auto [ascent, descent] = measure();
    if (ascent + descent > room) factor = room / (ascent + descent);
    for (std::size_t i = 0; i < metrics.size(); ++i) {
      const double width = aSymbol.texts[i].width * aRoomScale;
      if (width > 0 && metrics[i].advance > width) {
        factor = std::min(factor, width / metrics[i].advance);
      }
    }
    if (factor >= 1) break;
    aScale *= factor * 0.98;
  }
  const auto [ascent, descent] = measure();
  const double baseline = aBottom - descent - std::max(0.0, room - ascent - descent) / 2;
  for (std::size_t i = 0; i < metrics.size(); ++i) {
    const platform::LinearSymbol::Text& text = aSymbol.texts[i];
    double x = text.x * aRoomScale;
    if (text.align == platform::TextAlign::kCentre) x -= metrics[i].advance / 2;
    if (text.align == platform::TextAlign::kRight) x -= metrics[i].advance;
    aPicture.DrawText(x, baseline, text.text, aFont, text.size * aScale, aColor);
  }
}

}  // namespace

platform::Bitmap kBarcodeGenerator::CreateBarcode(kbc_BarcodeType aType,
                                                  const std::string& aCode) const {
  if (fWidth <= 0 || fHeight <= 0) {
    throw Exception("Barcode [" + aCode + "]: invalid picture size " + std::to_string(fWidth) +
                    " x " + std::to_string(fHeight));
  }
  return aType == bct_QRCode ? CreateQRCode(aCode) : CreateLinear(aType, aCode);
}

int kBarcodeGenerator::QRModules(const std::string& aValue, int aMinVersion) {
  return platform::EncodeQR(ToLatin1(aValue), std::max(aMinVersion, 1)).modules;
}

// zint lays the code out in modules; the layout is stretched into the picture: across to its
// width, down to its height less the band of the text, which keeps zint's proportions at the
// scale of the narrowest bar (fPixelPerInch) or of the picture.
platform::Bitmap kBarcodeGenerator::CreateLinear(kbc_BarcodeType aType,
                                                 const std::string& aCode) const {
  platform::LinearOptions options;
  options.humanReadableText = fShowCode;
  const platform::LinearSymbol symbol =
      platform::EncodeLinear(SymbologyOf(aType, aCode), aCode, options);
  platform::Bitmap picture(fWidth, fHeight, fBackColor);
  double barsBottom = 0;
  for (const platform::LinearSymbol::Box& bar : symbol.bars) {
    barsBottom = std::max(barsBottom, bar.y + bar.height);
  }
  if (symbol.width <= 0 || barsBottom <= 0) return picture;

  const double scaleX = fWidth / symbol.width;
  const double textModules = symbol.texts.empty() ? 0 : symbol.height - barsBottom;
  double textScale = fPixelPerInch > 0 ? kNarrowestBarMils * kInchesPerMil *
                                             std::max(fExpansion, 1) * fPixelPerInch
                                       : std::min(scaleX, fHeight / symbol.height);
  const double textBand = std::min(textModules * textScale, fHeight / 2.0);
  if (textModules > 0) textScale = textBand / textModules;
  const double scaleY = (fHeight - textBand) / barsBottom;

  for (const platform::LinearSymbol::Box& bar : symbol.bars) {
    picture.FillRect(Round(bar.x * scaleX), Round(bar.y * scaleY),
                     Round((bar.x + bar.width) * scaleX), Round((bar.y + bar.height) * scaleY),
                     fBarColor);
  }
  if (textBand > 0) {
    DrawTexts(picture, symbol, textScale, scaleX, Round(barsBottom * scaleY), fHeight, fFontName,
              fBarColor);
  }
  return picture;
}

platform::Bitmap kBarcodeGenerator::CreateQRCode(const std::string& aCode) const {
  const platform::QRSymbol symbol =
      platform::EncodeQR(ToLatin1(aCode), std::max(fQRCodeMinVersion, 1));
  const int side = symbol.modules + 2 * kQRQuietZone;
  platform::Bitmap modules(side, side, platform::kWhite);
  for (int y = 0; y < symbol.modules; ++y) {
    for (int x = 0; x < symbol.modules; ++x) {
      if (symbol.Dark(x, y)) modules.SetPixel(x + kQRQuietZone, y + kQRQuietZone, platform::kBlack);
    }
  }
  // s = width / columns when the picture is narrower than high, else height / rows; the code is
  // square, so trunc(s x columns) = trunc(s x rows) = the smaller side.
  const int extent = std::min(fWidth, fHeight);
  platform::Bitmap picture(fWidth, fHeight, fBackColor);
  picture.Paste(modules.Stretched(extent, extent), 0, 0);
  return picture;
}

}  // namespace zqrp
