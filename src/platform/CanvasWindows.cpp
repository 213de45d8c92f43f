// The canvas drawn with GDI on a memory picture, with the fonts GDI finds.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/Exception.h"
#include "platform/Canvas.h"
#include "platform/GdiDrawing.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

constexpr int kLargestSide = 32767;

// A TrueType table of the font selected in aDc, empty when the font has none.
std::vector<std::uint8_t> FontTable(HDC aDc, const char (&aTag)[5]) {
  const DWORD tag = static_cast<DWORD>(aTag[0]) | static_cast<DWORD>(aTag[1]) << 8 |
                    static_cast<DWORD>(aTag[2]) << 16 | static_cast<DWORD>(aTag[3]) << 24;
  const DWORD size = GetFontData(aDc, tag, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return {};
  std::vector<std::uint8_t> table(size);
  if (GetFontData(aDc, tag, 0, table.data(), size) != size) return {};
  return table;
}

// A big-endian 16-bit field of a table, nullopt past its end.
std::optional<int> Signed16(const std::vector<std::uint8_t>& aTable, std::size_t aAt) {
  if (aAt + 2 > aTable.size()) return std::nullopt;
  return static_cast<std::int16_t>(aTable[aAt] << 8 | aTable[aAt + 1]);
}
std::optional<int> Unsigned16(const std::vector<std::uint8_t>& aTable, std::size_t aAt) {
  if (aAt + 2 > aTable.size()) return std::nullopt;
  return aTable[aAt] << 8 | aTable[aAt + 1];
}

// The font's vertical metrics in font units, as the Linux build's rasteriser reads them: hhea's
// ascender and descender, or OS/2's typographic ones when the font asks for those (or hhea has
// none), and the underline's centre and thickness from the post table.
struct DesignMetrics {
  int unitsPerEm = 0;
  int ascender = 0;
  int descender = 0;
  std::optional<int> underlineCentre;
  std::optional<int> underlineThickness;
};

std::optional<DesignMetrics> ReadDesignMetrics(HDC aDc) {
  const auto head = FontTable(aDc, "head");
  const auto hhea = FontTable(aDc, "hhea");
  const auto units = Unsigned16(head, 18);
  auto ascender = Signed16(hhea, 4);
  auto descender = Signed16(hhea, 6);
  if (!units || *units == 0 || !ascender || !descender) return std::nullopt;
  DesignMetrics metrics{*units, *ascender, *descender, {}, {}};
  const auto os2 = FontTable(aDc, "OS/2");
  const auto version = Unsigned16(os2, 0);
  const auto selection = Unsigned16(os2, 62);
  const auto typoAscender = Signed16(os2, 68);
  const auto typoDescender = Signed16(os2, 70);
  const bool useTypo = version && *version != 0xFFFF && selection && (*selection & 0x80) != 0;
  if ((useTypo || (metrics.ascender == 0 && metrics.descender == 0)) && typoAscender &&
      typoDescender) {
    metrics.ascender = *typoAscender;
    metrics.descender = *typoDescender;
  }
  const auto post = FontTable(aDc, "post");
  const auto position = Signed16(post, 8);
  const auto thickness = Signed16(post, 10);
  if (position && thickness) {
    // The table holds the top of the underline; its centre is half a thickness lower.
    metrics.underlineCentre = static_cast<std::int16_t>(*position - *thickness / 2);
    metrics.underlineThickness = *thickness;
  }
  return metrics;
}

// Font units to 26.6 pixels at aPixelSize pixels per em, rounded as in 16.16 fixed point.
std::int64_t ToPixels64(int aUnits, int aPixelSize, int aUnitsPerEm) {
  const std::int64_t scale =
      ((std::int64_t{aPixelSize} * 64 << 16) + aUnitsPerEm / 2) / aUnitsPerEm;
  const std::int64_t product = std::int64_t{aUnits} * scale;
  return (product + (product >= 0 ? 0x8000 : -0x8000)) / 0x10000;
}

}  // namespace

struct CanvasFont::Handle {
  GdiFontPtr font;
  GdiDcPtr dc;  // a memory context with the font selected, for measuring
  HGDIOBJ previous = nullptr;

  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (dc) SelectObject(dc.get(), previous);
  }
};

CanvasFont::CanvasFont(const std::string& aFamily, int aPixelSize, bool aBold, bool aItalic)
    : fHandle(std::make_unique<Handle>()) {
  const auto fail = [&](const char* aReason) {
    return Exception("Font [" + aFamily + "] not available: " + aReason);
  };
  fHandle->font =
      MakeGdiFont(WideText(aFamily), aPixelSize, aBold, aItalic, NONANTIALIASED_QUALITY);
  fHandle->dc.reset(CreateCompatibleDC(nullptr));
  if (!fHandle->font || !fHandle->dc) throw fail("GDI cannot make the font");
  fHandle->previous = SelectObject(fHandle->dc.get(), fHandle->font.get());
  TEXTMETRICW text{};
  if (!GetTextMetricsW(fHandle->dc.get(), &text)) throw fail("GDI has no metrics for the font");
  fAscent = text.tmAscent;
  fDescent = text.tmDescent;
  fUnderlinePosition = aPixelSize / 10.0;
  fUnderlineThickness = std::max(1.0, aPixelSize / 16.0);
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof outline;
  if (GetOutlineTextMetricsW(fHandle->dc.get(), sizeof outline, &outline) != 0 &&
      outline.otmsUnderscoreSize > 0) {
    fUnderlinePosition = -static_cast<double>(outline.otmsUnderscorePosition);
    fUnderlineThickness = std::max(1, static_cast<int>(outline.otmsUnderscoreSize));
  }
  // A TrueType font is measured from its own tables as on Linux, where hinted metrics are whole
  // pixels (the ascent rounded up, the descent down) and the underline keeps its fraction.
  if (const auto design = ReadDesignMetrics(fHandle->dc.get()); design && aPixelSize > 0) {
    const auto pixels = [&](int aUnits) {
      return ToPixels64(aUnits, aPixelSize, design->unitsPerEm);
    };
    constexpr std::int64_t kWhole = ~std::int64_t{63};
    fAscent = static_cast<int>(((pixels(design->ascender) + 63) & kWhole) / 64);
    fDescent = static_cast<int>(-(pixels(design->descender) & kWhole) / 64);
    if (design->underlineThickness && *design->underlineThickness > 0) {
      const double perUnit = static_cast<double>(aPixelSize) / design->unitsPerEm;
      fUnderlinePosition = -*design->underlineCentre * perUnit;
      fUnderlineThickness = std::max(1.0, *design->underlineThickness * perUnit);
    }
  }
}

CanvasFont::~CanvasFont() = default;

int CanvasFont::Advance(std::string_view aText) const {
  const std::wstring text = WideText(aText);
  SIZE size{};
  if (text.empty() || !GetTextExtentPoint32W(fHandle->dc.get(), text.c_str(),
                                             static_cast<int>(text.size()), &size)) {
    return 0;
  }
  return std::max(static_cast<int>(size.cx), 0);
}

// Drawing is black on a white picture; the inverted canvas reads it back the other way round.
struct Canvas::Surface {
  std::unique_ptr<GdiPicture> picture;
  bool inverted = false;
};

Canvas::Canvas(int aWidth, int aHeight, bool aInverted)
    : fSurface(std::make_unique<Surface>()), fWidth(aWidth), fHeight(aHeight) {
  if (aWidth < 0 || aHeight < 0 || aWidth > kLargestSide || aHeight > kLargestSide) {
    throw Exception("Cannot draw a picture of " + std::to_string(aWidth) + " x " +
                    std::to_string(aHeight) + " pixels");
  }
  // GDI makes no picture without pixels: an empty canvas draws on one pixel it never reads.
  fSurface->picture = std::make_unique<GdiPicture>(std::max(aWidth, 1), std::max(aHeight, 1));
  fSurface->inverted = aInverted;
  if (!fSurface->picture->Dc()) {
    throw Exception("Cannot draw a picture of " + std::to_string(aWidth) + " x " +
                    std::to_string(aHeight) + " pixels");
  }
}

Canvas::~Canvas() = default;

void Canvas::DrawText(const CanvasFont& aFont, std::string_view aText, bool aUnderline) {
  const HDC dc = fSurface->picture->Dc();
  const std::wstring text = WideText(aText);
  {
    const GdiSelection font(dc, aFont.fHandle->font.get());
    if (!text.empty() && !ExtTextOutW(dc, 0, aFont.Ascent(), 0, nullptr, text.c_str(),
                                      static_cast<UINT>(text.size()), nullptr)) {
      throw Exception("Cannot draw the text \"" + std::string(aText) + "\": GDI failed");
    }
  }
  if (aUnderline) {
    const double top =
        std::round(aFont.Ascent() + aFont.UnderlinePosition() - aFont.UnderlineThickness() / 2);
    const RECT line{0, static_cast<LONG>(top), fWidth,
                    static_cast<LONG>(top + std::round(aFont.UnderlineThickness()))};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

void Canvas::StrokeEllipse(int aPen) {
  if (aPen <= 0) return;
  const HDC dc = fSurface->picture->Dc();
  // An inside-frame pen keeps the whole stroke within the bounding box, as the Linux build's
  // path inset by half the pen does.
  const GdiObjectPtr pen(CreatePen(PS_INSIDEFRAME, aPen, RGB(0, 0, 0)));
  const GdiSelection penSelection(dc, pen.get());
  const GdiSelection brushSelection(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 0, 0, fWidth, fHeight);
}

MonoBitmap Canvas::ToMono() const {
  const GdiPicture& picture = *fSurface->picture;
  picture.Flush();
  MonoBitmap mono(fWidth, fHeight);
  std::uint8_t* out = mono.Data().data();
  const auto outStride = static_cast<std::size_t>(mono.Stride());
  for (int y = 0; y < fHeight; ++y) {
    std::uint8_t* target = out + static_cast<std::size_t>(y) * outStride;
    for (int x = 0; x < fWidth; ++x) {
      if (picture.Inked(x, y) != fSurface->inverted) {
        target[x / 8] = static_cast<std::uint8_t>(target[x / 8] | 0x80 >> x % 8);
      }
    }
  }
  return mono;
}

}  // namespace zqrp::platform
