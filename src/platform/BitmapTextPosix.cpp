// The bitmap's text drawn with cairo and the fonts fontconfig finds.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Bitmap.h"
#include "platform/BitmapText.h"
#include "platform/CairoHandles.h"

namespace zqrp::platform {

namespace {

// A drawing context on aSurface with the font of the text functions selected.
CairoPtr TextContext(cairo_surface_t* aSurface, const std::string& aFont, double aPixelSize) {
  // Returns a context that the caller owns; the options are merged into the context, so freeing
  // them when this returns leaves the font setting in place.
  CairoPtr cairo(cairo_create(aSurface));
  cairo_select_font_face(cairo.get(), aFont.empty() ? "sans-serif" : aFont.c_str(),
                         CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo.get(), aPixelSize);
  CairoFontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cairo.get(), options.get());
  return cairo;
}

// Turns any cairo error into a TextFailure naming the text; success passes through.
void CheckCairo(cairo_status_t aStatus, const std::string& aText) {
  if (aStatus != CAIRO_STATUS_SUCCESS) throw TextFailure(aText, cairo_status_to_string(aStatus));
}

}  // namespace

TextMetrics Bitmap::MeasureText(const std::string& aText, const std::string& aFont,
                                double aPixelSize) {
  // Empty text or an unusable size measures as all zeros without creating anything in cairo.
  if (!DrawableText(aText, aPixelSize)) return {};
  // A 1 x 1 alpha surface only gives the context a target; nothing is drawn on it.
  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  const CairoPtr cairo = TextContext(surface.get(), aFont, aPixelSize);
  cairo_text_extents_t extents{};
  cairo_text_extents(cairo.get(), aText.c_str(), &extents);
  CheckCairo(cairo_status(cairo.get()), aText);
  // Text without ink, such as spaces, keeps its advance but reports no ascent or descent.
  if (extents.width <= 0 || extents.height <= 0) return {extents.x_advance, 0, 0};
  // y_bearing is negative above the baseline: y_bearing -10 and height 13 give ascent 10 and
  // descent 3.
  return {extents.x_advance, -extents.y_bearing, extents.y_bearing + extents.height};
}

void Bitmap::DrawText(double aX, double aBaseline, const std::string& aText,
                      const std::string& aFont, double aPixelSize, Rgb aColor) {
  if (!DrawableText(aText, aPixelSize) || Empty() || !std::isfinite(aX) ||
      !std::isfinite(aBaseline)) {
    return;
  }
  // The text is measured first so that the mask covers only its ink box rather than the whole
  // picture.
  const CairoSurfacePtr scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  const CairoPtr measure = TextContext(scratch.get(), aFont, aPixelSize);
  cairo_text_extents_t extents{};
  cairo_text_extents(measure.get(), aText.c_str(), &extents);
  CheckCairo(cairo_status(measure.get()), aText);
  // The ink box with a pixel of margin, in the picture.
  const double left = std::max(std::floor(aX + extents.x_bearing) - 1, 0.0);
  // Example: aX 10.3, x_bearing 1 and width 20 give left floor(11.3) - 1 = 10 and right ceil(31.3)
  // + 1 = 33, each then clamped to the picture.
  const double top = std::max(std::floor(aBaseline + extents.y_bearing) - 1, 0.0);
  const double right =
      std::min(std::ceil(aX + extents.x_bearing + extents.width) + 1, static_cast<double>(fWidth));
  const double bottom = std::min(std::ceil(aBaseline + extents.y_bearing + extents.height) + 1,
                                 static_cast<double>(fHeight));
  // The ink lies wholly outside the picture, so there is nothing to draw.
  if (left >= right || top >= bottom) return;
  const int x0 = static_cast<int>(left);
  const int y0 = static_cast<int>(top);
  const int width = static_cast<int>(right) - x0;
  const int height = static_cast<int>(bottom) - y0;

  const CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  // Catches a mask that cairo could not allocate, before anything is drawn on it.
  CheckCairo(cairo_surface_status(mask.get()), aText);
  const CairoPtr cairo = TextContext(mask.get(), aFont, aPixelSize);
  // The origin is shifted by the mask's corner, so the baseline falls on the same picture pixel it
  // would without the mask.
  cairo_move_to(cairo.get(), aX - x0, aBaseline - y0);
  cairo_show_text(cairo.get(), aText.c_str());
  CheckCairo(cairo_status(cairo.get()), aText);
  // The flush makes cairo's pending drawing visible in the raw bytes read next.
  cairo_surface_flush(mask.get());
  const unsigned char* alpha = cairo_image_surface_get_data(mask.get());
  // Mask rows are stride bytes apart, which can be more than width because of padding.
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask.get()));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = alpha + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Only pixels covered at least halfway are set; every other pixel of the picture keeps its
      // colour.
      if (row[x] >= 128) SetPixel(x0 + x, y0 + y, aColor);
    }
  }
}

}  // namespace zqrp::platform
