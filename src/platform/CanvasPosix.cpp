// The canvas drawn with cairo and the fonts fontconfig finds.
#include "platform/Canvas.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "base/Exception.h"
#include "platform/CairoHandles.h"

namespace zqrp::platform {

// Holds one reference to the scaled font, so it outlives the context that produced it.
struct CanvasFont::Handle {
  CairoScaledFontPtr scaled;
};

CanvasFont::CanvasFont(const std::string& aFamily, int aPixelSize, bool aBold, bool aItalic)
    : fHandle(std::make_unique<Handle>()) {
  // This surface and context serve only to resolve the font; both are destroyed when the
  // constructor returns.
  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  const CairoPtr cairo(cairo_create(surface.get()));
  cairo_select_font_face(cairo.get(), aFamily.c_str(),
                         aItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         aBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo.get(), aPixelSize);
  const CairoFontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cairo.get(), options.get());
  // The scaled font of a context on an image surface: hinted metrics, whole-pixel advances.
  fHandle->scaled.reset(cairo_scaled_font_reference(cairo_get_scaled_font(cairo.get())));
  cairo_scaled_font_t* scaled = fHandle->scaled.get();
  // Because of the reference taken above, the scaled font survives the context; a font cairo could
  // not load shows up as an error status on it.
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    throw Exception("Font [" + aFamily +
                    "] not available: " + cairo_status_to_string(cairo_scaled_font_status(scaled)));
  }
  cairo_font_extents_t extents{};
  cairo_scaled_font_extents(scaled, &extents);
  // The metrics are rounded to whole pixels: an ascent of 9.6 becomes 10.
  fAscent = static_cast<int>(std::lround(extents.ascent));
  fDescent = static_cast<int>(std::lround(extents.descent));
  // A fallback derived from the size: 32 pixels give a position of 3.2 and a thickness of 2.
  fUnderlinePosition = aPixelSize / 10.0;
  fUnderlineThickness = std::max(1.0, aPixelSize / 16.0);
  // Only FreeType fonts expose a face; any other font keeps the fallback.
  if (cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT) {
    // The font's own underline, in font units, negative below the baseline.
    if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
      // A face that fails to lock, or one with no underline thickness, leaves the fallback in
      // place.
      if (face->units_per_EM > 0 && face->underline_thickness > 0) {
        const double perUnit = static_cast<double>(aPixelSize) / face->units_per_EM;
        // Example: a position of -150 units at 1000 units per em and 32 pixels gives 4.8 pixels
        // below the baseline.
        fUnderlinePosition = -face->underline_position * perUnit;
        fUnderlineThickness = std::max(1.0, face->underline_thickness * perUnit);
      }
      // Every successful lock is paired with this unlock.
      cairo_ft_scaled_font_unlock_face(scaled);
    }
  }
}

CanvasFont::~CanvasFont() = default;

int CanvasFont::Advance(std::string_view aText) const {
  // The text is copied because cairo needs a null-terminated string.
  const std::string text(aText);
  cairo_text_extents_t extents{};
  cairo_scaled_font_text_extents(fHandle->scaled.get(), text.c_str(), &extents);
  // Negative advances count as 0, and the result is rounded to the nearest pixel.
  return static_cast<int>(std::lround(std::max(extents.x_advance, 0.0)));
}

struct Canvas::Surface {
  CairoSurfacePtr surface;
  CairoPtr cairo;
};

Canvas::Canvas(int aWidth, int aHeight, bool aInverted)
    : fSurface(std::make_unique<Surface>()), fWidth(aWidth), fHeight(aHeight) {
  // An A8 surface holds one coverage byte per pixel; a failed surface leaves the context in error,
  // so the single status check below covers both.
  fSurface->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, aWidth, aHeight));
  fSurface->cairo.reset(cairo_create(fSurface->surface.get()));
  cairo_t* cairo = fSurface->cairo.get();
  if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
    throw Exception("Cannot draw a picture of " + std::to_string(aWidth) + " x " +
                    std::to_string(aHeight) + " pixels");
  }
  // With anti-aliasing off, each pixel ends up either fully covered or not covered at all.
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  if (aInverted) {
    // Painting with the default opaque source covers everything; the clear operator then makes all
    // later drawing erase coverage, which reads back as white.
    cairo_paint(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
  }
}

Canvas::~Canvas() = default;

void Canvas::DrawText(const CanvasFont& aFont, std::string_view aText, bool aUnderline) {
  const std::string text(aText);
  cairo_t* cairo = fSurface->cairo.get();
  cairo_set_scaled_font(cairo, aFont.fHandle->scaled.get());
  // Putting the baseline at the ascent places the top of the text at row 0.
  cairo_move_to(cairo, 0, aFont.Ascent());
  cairo_show_text(cairo, text.c_str());
  if (aUnderline) {
    // Example: ascent 24, position 3.2 and thickness 2 give top round(26.2) = 26 and a band of 2
    // rows, rows 26 and 27.
    const double top =
        std::round(aFont.Ascent() + aFont.UnderlinePosition() - aFont.UnderlineThickness() / 2);
    cairo_rectangle(cairo, 0, top, fWidth, std::round(aFont.UnderlineThickness()));
    cairo_fill(cairo);
  }
  // cairo errors persist on the context, so this one check catches a failure in the text or in the
  // underline.
  if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
    throw Exception("Cannot draw the text \"" + text +
                    "\": " + cairo_status_to_string(cairo_status(cairo)));
  }
}

void Canvas::StrokeEllipse(int aPen) {
  cairo_t* cairo = fSurface->cairo.get();
  // The pen runs inside the picture: the path is inset by half its width.
  const double rx = std::max((fWidth - aPen) / 2.0, 0.5);
  const double ry = std::max((fHeight - aPen) / 2.0, 0.5);
  // The arc is built in the scaled space, but the stroke comes after the restore, so the pen has
  // the same width all round.
  cairo_save(cairo);
  cairo_translate(cairo, fWidth / 2.0, fHeight / 2.0);
  cairo_scale(cairo, rx, ry);
  cairo_arc(cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cairo);
  cairo_set_line_width(cairo, aPen);
  cairo_stroke(cairo);
}

MonoBitmap Canvas::ToMono() const {
  // The flush makes pending drawing visible in the surface data before it is read.
  cairo_surface_flush(fSurface->surface.get());
  MonoBitmap mono(fWidth, fHeight);
  const unsigned char* coverage = cairo_image_surface_get_data(fSurface->surface.get());
  const auto stride =
      static_cast<std::size_t>(cairo_image_surface_get_stride(fSurface->surface.get()));
  std::uint8_t* out = mono.Data().data();
  const auto outStride = static_cast<std::size_t>(mono.Stride());
  for (int y = 0; y < fHeight; ++y) {
    const unsigned char* row = coverage + static_cast<std::size_t>(y) * stride;
    std::uint8_t* target = out + static_cast<std::size_t>(y) * outStride;
    for (int x = 0; x < fWidth; ++x) {
      // Bits are packed most significant first: x = 10 sets the 0x20 bit of byte 1 of the row.
      if (row[x] >= 128) target[x / 8] = static_cast<std::uint8_t>(target[x / 8] | 0x80 >> x % 8);
    }
  }
  return mono;
}

}  // namespace zqrp::platform
