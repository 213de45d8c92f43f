#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/MonoBitmap.h"

namespace zqrp::platform {

// A font of the canvas: a family at a pixel size, drawn without anti-aliasing on 300-dpi
// pictures, with hinted metrics and whole-pixel advances.
class CanvasFont {
 public:
  // Raises Exception "Font [family] not available: <reason>".
  CanvasFont(const std::string& aFamily, int aPixelSize, bool aBold, bool aItalic);
  ~CanvasFont();
  CanvasFont(const CanvasFont&) = delete;
  CanvasFont& operator=(const CanvasFont&) = delete;

  int Ascent() const { return fAscent; }
  int Descent() const { return fDescent; }
  // The font's own underline (or one of its size): below the baseline, and its thickness.
  double UnderlinePosition() const { return fUnderlinePosition; }
  double UnderlineThickness() const { return fUnderlineThickness; }
  // The advance of a well-formed UTF-8 text, in whole pixels.
  int Advance(std::string_view aText) const;

 private:
  friend class Canvas;
  struct Handle;
  std::unique_ptr<Handle> fHandle;
  int fAscent = 0;
  int fDescent = 0;
  double fUnderlinePosition = 0;
  double fUnderlineThickness = 1;
};

// A picture drawn in coverage and read back as black and white: covered pixels are black. With
// aInverted the canvas starts covered and ink clears it, which draws white on black.
class Canvas {
 public:
  // Raises Exception "Cannot draw a picture of W x H pixels".
  Canvas(int aWidth, int aHeight, bool aInverted);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Draws a well-formed UTF-8 text from the left edge on the baseline at the font's ascent, and
  // its underline over the canvas's width; raises "Cannot draw the text "T": <reason>".
  void DrawText(const CanvasFont& aFont, std::string_view aText, bool aUnderline);
  // Strokes the ellipse that fills the canvas with a pen of aPen pixels, inside its edges.
  void StrokeEllipse(int aPen);
  MonoBitmap ToMono() const;

 private:
  struct Surface;
  std::unique_ptr<Surface> fSurface;
  int fWidth;
  int fHeight;
};

}  // namespace zqrp::platform
