// The text pictures drawn with pango and cairo, encoded with libturbojpeg.
#include <cairo.h>
#include <dlfcn.h>
#include <pango/pangocairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "base/Exception.h"
#include "platform/CairoHandles.h"
#include "platform/TextImage.h"
#include "platform/TextImageDrawing.h"

namespace zqrp::platform {

namespace {

constexpr double kResolution = 96.0;  // dots per inch: 10 points are 13.33 pixels
constexpr const char* kFont = "Courier 10";
constexpr const char* kLanguage = "it";
constexpr int kBandRows = 256;  // drawn at a time

struct GObjectUnref {
  void operator()(void* aObject) const { g_object_unref(aObject); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gchar* aText) const { g_free(aText); }
};
struct AttrListUnref {
  void operator()(PangoAttrList* aList) const { pango_attr_list_unref(aList); }
};
struct FontDescriptionFree {
  void operator()(PangoFontDescription* aFont) const { pango_font_description_free(aFont); }
};
struct TjDestroy {
  void operator()(void* aHandle) const { tjDestroy(aHandle); }
};
struct TjFree {
  void operator()(unsigned char* aBuffer) const { tjFree(aBuffer); }
};

// A layout of one line. Pango wants valid UTF-8 without NUL: anything else becomes U+FFFD.
GObjectPtr<PangoLayout> NewLineLayout(PangoContext* aContext, PangoAttrList* aAttributes,
                                      std::string_view aText) {
  if (aText.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Exception("The receipt image line is too long");
  }
  GObjectPtr<PangoLayout> layout(pango_layout_new(aContext));
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_attributes(layout.get(), aAttributes);
  if (aText.empty()) {
    pango_layout_set_text(layout.get(), "", 0);
  } else if (g_utf8_validate_len(aText.data(), aText.size(), nullptr)) {
    pango_layout_set_text(layout.get(), aText.data(), static_cast<int>(aText.size()));
  } else {
    std::unique_ptr<gchar, GFree> valid(
        g_utf8_make_valid(aText.data(), static_cast<gssize>(aText.size())));
    pango_layout_set_text(layout.get(), valid.get(), -1);
  }
  return layout;
}

// Pango registers its object types with GObject, which can never unload them: pango must not
// be unloaded with this library either, or loading it again would find the types pointing at
// code no longer mapped.
void KeepPangoLoaded() {
  const auto keep = [](const char* aName) {
    // Marks the loaded library as never to be unloaded; the handle stays open for good.
    if (aName) dlopen(aName, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  };
  for (void* symbol : {reinterpret_cast<void*>(&pango_layout_new),
                       reinterpret_cast<void*>(&pango_cairo_font_map_new)}) {
    Dl_info info{};
    if (dladdr(symbol, &info) != 0) keep(info.dli_fname);
  }
  keep("libpangoft2-1.0.so.0");
}

// The font map, context and line height every drawing shares, made once with fixed settings
// so that the result does not depend on the environment. Pango objects are not thread-safe:
// whoever uses them holds mutex.
struct SharedFonts {
  std::mutex mutex;
  GObjectPtr<PangoFontMap> fontMap;
  GObjectPtr<PangoContext> context;
  // No ligatures: a font that joins "ff" or "fi" into one glyph (Nimbus Mono, which fontconfig
  // may give for "Courier") would shift the columns of the receipt after them. Every line's
  // layout shares the list.
  std::unique_ptr<PangoAttrList, AttrListUnref> noLigatures;
  int lineHeight = 0;

  SharedFonts() {
    KeepPangoLoaded();
    fontMap.reset(pango_cairo_font_map_new());
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap.get()), kResolution);
    context.reset(pango_font_map_create_context(fontMap.get()));
    CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context.get(), options.get());
    pango_cairo_context_set_resolution(context.get(), kResolution);
    pango_context_set_language(context.get(), pango_language_from_string(kLanguage));
    pango_context_set_base_dir(context.get(), PANGO_DIRECTION_LTR);
    std::unique_ptr<PangoFontDescription, FontDescriptionFree> font(
        pango_font_description_from_string(kFont));
    pango_context_set_font_description(context.get(), font.get());
    noLigatures.reset(pango_attr_list_new());
    pango_attr_list_insert(noLigatures.get(),
                           pango_attr_font_features_new("liga 0, clig 0, dlig 0"));
    lineHeight = text_image::LineHeight(Measure("X").height);
  }

  // Pango's fontconfig thread keeps the font map while it has lookups queued and frees it when
  // they end; wait for that, so that the font map is not left behind half freed at exit.
  ~SharedFonts() {
    struct Finalized {
      std::mutex mutex;
      std::condition_variable signal;
      bool done = false;
    };
    auto finalized = std::make_shared<Finalized>();
    g_object_set_data_full(G_OBJECT(fontMap.get()), "zqrp-finalized",
                           std::make_unique<std::shared_ptr<Finalized>>(finalized).release(),
                           [](gpointer aData) {
                             const std::unique_ptr<std::shared_ptr<Finalized>> owner(
                                 static_cast<std::shared_ptr<Finalized>*>(aData));
                             std::lock_guard lock((*owner)->mutex);
                             (*owner)->done = true;
                             (*owner)->signal.notify_all();
                           });
    context.reset();
    fontMap.reset();
    std::unique_lock lock(finalized->mutex);
    finalized->signal.wait_for(lock, std::chrono::seconds(2), [&] { return finalized->done; });
  }
  SharedFonts(const SharedFonts&) = delete;
  SharedFonts& operator=(const SharedFonts&) = delete;

  TextSize Measure(std::string_view aText) {
    auto layout = NewLineLayout(context.get(), noLigatures.get(), aText);
    TextSize size;
    pango_layout_get_pixel_size(layout.get(), &size.width, &size.height);
    return size;
  }
};

SharedFonts& Fonts() {
  static SharedFonts fonts;
  return fonts;
}

// The gray level of a cairo RGB24 pixel.
unsigned char GrayOf(const unsigned char* aPixel) {
  std::uint32_t rgb;
  std::memcpy(&rgb, aPixel, sizeof rgb);
  const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return static_cast<unsigned char>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

}  // namespace

namespace text_image {

// The drawing goes through a colour band of kBandRows rows: cairo draws text on colour surfaces
// much faster than on alpha-only ones, and the band keeps the memory to the gray bitmap.
std::vector<unsigned char> DrawGrayLines(const std::vector<std::string>& aLines,
                                         TextImageGeometry& aGeometry) {
  SharedFonts& fonts = Fonts();
  std::lock_guard lock(fonts.mutex);
  struct Line {
    GObjectPtr<PangoLayout> layout;
    PangoRectangle ink;
  };
  ImageGeometry(fonts.lineHeight, aLines.size(), 0);

  std::vector<Line> lines;
  lines.reserve(aLines.size());
  int widest = 0;
  for (const std::string& text : aLines) {
    Line& line = lines.emplace_back(
        Line{NewLineLayout(fonts.context.get(), fonts.noLigatures.get(), text), {}});
    PangoRectangle logical;
    pango_layout_get_pixel_extents(line.layout.get(), &line.ink, &logical);
    widest = std::max(widest, logical.width);
  }
  aGeometry = ImageGeometry(fonts.lineHeight, aLines.size(), widest);
  const auto columns = static_cast<std::size_t>(aGeometry.width);
  std::vector<unsigned char> gray(columns * static_cast<std::size_t>(aGeometry.height));

  CairoSurfacePtr band(cairo_image_surface_create(CAIRO_FORMAT_RGB24, aGeometry.width,
                                                  std::min(kBandRows, aGeometry.height)));
  if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS) {
    throw Exception(std::string("Cannot draw the receipt image: ") +
                    cairo_status_to_string(cairo_surface_status(band.get())));
  }
  CairoPtr cairo(cairo_create(band.get()));
  const unsigned char* bandPixels = cairo_image_surface_get_data(band.get());
  const auto bandStride = static_cast<std::size_t>(cairo_image_surface_get_stride(band.get()));
  for (int top = 0; top < aGeometry.height; top += kBandRows) {
    const int rows = std::min(kBandRows, aGeometry.height - top);
    cairo_identity_matrix(cairo.get());
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    cairo_translate(cairo.get(), 0, -top);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int y = LineTop(i, fonts.lineHeight);
      const PangoRectangle& ink = lines[i].ink;
      if (y + ink.y + ink.height <= top || y + ink.y >= top + rows) continue;
      cairo_move_to(cairo.get(), kMargin, y);
      pango_cairo_show_layout(cairo.get(), lines[i].layout.get());
    }
    cairo_surface_flush(band.get());
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) {
      throw Exception(std::string("Cannot draw the receipt image: ") +
                      cairo_status_to_string(cairo_status(cairo.get())));
    }
    for (int row = 0; row < rows; ++row) {
      const unsigned char* from = bandPixels + static_cast<std::size_t>(row) * bandStride;
      unsigned char* to = gray.data() + static_cast<std::size_t>(top + row) * columns;
      for (std::size_t x = 0; x < columns; ++x) to[x] = GrayOf(from + 4 * x);
    }
  }
  return gray;
}

}  // namespace text_image

TextSize MeasureTextLine(std::string_view aText) {
  SharedFonts& fonts = Fonts();
  std::lock_guard lock(fonts.mutex);
  return fonts.Measure(aText);
}

namespace text_image {

std::vector<unsigned char> EncodeGrayJpeg(const std::vector<unsigned char>& aPixels, int aWidth,
                                          int aHeight) {
  std::unique_ptr<void, TjDestroy> encoder(tjInitCompress());
  if (!encoder) throw Exception(std::string("JPEG encoder: ") + tjGetErrorStr2(nullptr));
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int status = tjCompress2(encoder.get(), aPixels.data(), aWidth, 0, aHeight, TJPF_GRAY,
                                 &jpeg, &size, TJSAMP_GRAY, kJpegQuality, 0);
  std::unique_ptr<unsigned char, TjFree> owner(jpeg);
  if (status != 0) {
    throw Exception(std::string("JPEG encoder: ") + tjGetErrorStr2(encoder.get()));
  }
  return {jpeg, jpeg + size};
}

}  // namespace text_image

}  // namespace zqrp::platform
