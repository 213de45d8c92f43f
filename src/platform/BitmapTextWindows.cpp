// The bitmap's text drawn with GDI and the fonts it finds.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Bitmap.h"
#include "platform/BitmapText.h"
#include "platform/CodePage.h"
#include "platform/GdiDrawing.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

// GDI's fonts have whole pixel sizes.
constexpr int kLargestPixelSize = 16384;

// The face of an empty family name: the sans-serif face every Windows has.
constexpr const wchar_t* kSansSerif = L"Arial";

// One line of text drawn black on a white picture with room around it, the baseline starting
// at (originX, baseline).
struct DrawnText {
  std::unique_ptr<GdiPicture> picture;
  int originX = 0;
  int baseline = 0;
  int advance = 0;
};

DrawnText DrawAlone(const std::string& aText, const std::string& aFont, double aPixelSize) {
  if (!IsWellFormedUtf8(aText)) throw TextFailure(aText, "input string not valid UTF-8");
  const int pixelSize = std::clamp(static_cast<int>(std::lround(aPixelSize)), 1, kLargestPixelSize);
  const GdiFontPtr font = MakeGdiFont(aFont.empty() ? std::wstring(kSansSerif) : WideText(aFont),
                                      pixelSize, false, false, NONANTIALIASED_QUALITY);
  const GdiDcPtr measure(CreateCompatibleDC(nullptr));
  if (!font || !measure) throw TextFailure(aText, "GDI cannot make the font");
  const std::wstring text = WideText(aText);
  TEXTMETRICW metrics{};
  SIZE size{};
  {
    const GdiSelection selection(measure.get(), font.get());
    if (!GetTextMetricsW(measure.get(), &metrics) ||
        !GetTextExtentPoint32W(measure.get(), text.c_str(), static_cast<int>(text.size()), &size)) {
      throw TextFailure(aText, "GDI cannot measure it");
    }
  }
  // Glyphs may reach beyond their cells (italic overhangs, accents): a cell's height of room on
  // every side.
  const int room = metrics.tmHeight + 2;
  DrawnText drawn;
  drawn.originX = room;
  drawn.baseline = room + metrics.tmAscent;
  drawn.advance = size.cx;
  drawn.picture = std::make_unique<GdiPicture>(size.cx + 2 * room, metrics.tmHeight + 2 * room);
  const HDC dc = drawn.picture->Dc();
  if (!dc) throw TextFailure(aText, "GDI cannot make a picture for it");
  const GdiSelection selection(dc, font.get());
  if (!ExtTextOutW(dc, drawn.originX, drawn.baseline, 0, nullptr, text.c_str(),
                   static_cast<UINT>(text.size()), nullptr)) {
    throw TextFailure(aText, "GDI failed");
  }
  drawn.picture->Flush();
  return drawn;
}

// The rows [top, bottom) of the drawn text that hold ink; empty when none does.
struct InkRows {
  int top = 0;
  int bottom = 0;
};

InkRows InkRowsOf(const GdiPicture& aPicture) {
  InkRows rows{aPicture.Height(), 0};
  for (int y = 0; y < aPicture.Height(); ++y) {
    for (int x = 0; x < aPicture.Width(); ++x) {
      if (aPicture.Inked(x, y)) {
        rows.top = std::min(rows.top, y);
        rows.bottom = y + 1;
        break;
      }
    }
  }
  return rows;
}

}  // namespace

TextMetrics Bitmap::MeasureText(const std::string& aText, const std::string& aFont,
                                double aPixelSize) {
  if (!DrawableText(aText, aPixelSize)) return {};
  const DrawnText drawn = DrawAlone(aText, aFont, aPixelSize);
  const InkRows ink = InkRowsOf(*drawn.picture);
  if (ink.top >= ink.bottom) return {static_cast<double>(drawn.advance), 0, 0};
  return {static_cast<double>(drawn.advance), static_cast<double>(drawn.baseline - ink.top),
          static_cast<double>(ink.bottom - drawn.baseline)};
}

void Bitmap::DrawText(double aX, double aBaseline, const std::string& aText,
                      const std::string& aFont, double aPixelSize, Rgb aColor) {
  if (!DrawableText(aText, aPixelSize) || Empty() || !std::isfinite(aX) ||
      !std::isfinite(aBaseline)) {
    return;
  }
  const DrawnText drawn = DrawAlone(aText, aFont, aPixelSize);
  // The drawn text's pixel (x, y) lands on (x + dx, y + dy) of the picture.
  const double dx = std::round(aX) - drawn.originX;
  const double dy = std::round(aBaseline) - drawn.baseline;
  const GdiPicture& picture = *drawn.picture;
  const int left = static_cast<int>(std::clamp(-dx, 0.0, static_cast<double>(picture.Width())));
  const int right =
      static_cast<int>(std::clamp(fWidth - dx, 0.0, static_cast<double>(picture.Width())));
  const int top = static_cast<int>(std::clamp(-dy, 0.0, static_cast<double>(picture.Height())));
  const int bottom =
      static_cast<int>(std::clamp(fHeight - dy, 0.0, static_cast<double>(picture.Height())));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (picture.Inked(x, y)) {
        SetPixel(x + static_cast<int>(dx), y + static_cast<int>(dy), aColor);
      }
    }
  }
}

}  // namespace zqrp::platform
