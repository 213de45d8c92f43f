/*
 * Deleters that pass each cairo object to its matching destroy call, with unique_ptr aliases that
 * use them, so a surface, context, scaled font or font options object is released when its owner
 * goes out of scope.
 */
#pragma once

// Owners of cairo's objects, for the platform's drawing (the canvas, text pictures, bitmaps).
#include <cairo.h>

#include <memory>

namespace zqrp::platform {

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* aSurface) const { cairo_surface_destroy(aSurface); }
};
struct CairoDestroy {
  void operator()(cairo_t* aCairo) const { cairo_destroy(aCairo); }
};
// A destroy call drops one reference, so an owner of a referenced scaled font, as CanvasFont
// keeps, releases only its own reference.
struct CairoScaledFontDestroy {
  void operator()(cairo_scaled_font_t* aFont) const { cairo_scaled_font_destroy(aFont); }
};
struct CairoFontOptionsDestroy {
  void operator()(cairo_font_options_t* aOptions) const { cairo_font_options_destroy(aOptions); }
};

using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;
using CairoScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, CairoScaledFontDestroy>;
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoFontOptionsDestroy>;

}  // namespace zqrp::platform
