#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqrp::platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// The ink of one line of text, in pixels from the start of its baseline.
struct TextMetrics {
  double advance = 0;  // where the next text would start
  double ascent = 0;   // ink above the baseline
  double descent = 0;  // ink below the baseline
};

// A picture that drivers draw and print: 24 bits per pixel in memory, rows from the top. It
// reads and writes BMP files of 1 and 24 bits per pixel.
class Bitmap {
 public:
  Bitmap() = default;
  // aWidth x aHeight pixels of aFill; raises Exception for a negative or absurd size.
  Bitmap(int aWidth, int aHeight, Rgb aFill = kWhite);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  bool Empty() const { return fWidth == 0 || fHeight == 0; }
  // Both raise Exception for a pixel outside the picture.
  Rgb Pixel(int aX, int aY) const;
  void SetPixel(int aX, int aY, Rgb aColor);
  // The pixels as RGB triplets, row after row from the top.
  const std::vector<std::uint8_t>& Data() const { return fData; }
  std::vector<std::uint8_t>& Data() { return fData; }

  // A copy enlarged (or cut) to aWidth x aHeight, the new area filled with aFill; the picture
  // keeps its top-left corner.
  Bitmap Extended(int aWidth, int aHeight, Rgb aFill = kWhite) const;
  // A copy stretched to aWidth x aHeight.
  // Nearest neighbour: each pixel takes the source pixel under its centre.
  Bitmap Stretched(int aWidth, int aHeight) const;
  // Copies aSource into this picture with its top-left corner at (aX, aY), clipped.
  void Paste(const Bitmap& aSource, int aX, int aY);
  // Draws a straight line of the given pen thickness from (aX1, aY1) towards (aX2, aY2); the
  // end point itself is not drawn.
  // Coordinates name pixels: a pen of thickness 1 along y = 3 colours row 3 exactly; thicker
  // pens are centred on the line, those of even thickness leaning down (or right); pens thinner
  // than 1 draw as 1.
  void DrawLine(double aX1, double aY1, double aX2, double aY2, int aThickness, Rgb aColor);
  // Fills the pixels of [aLeft, aRight) x [aTop, aBottom), clipped.
  void FillRect(int aLeft, int aTop, int aRight, int aBottom, Rgb aColor);

  // One line of UTF-8 text in the font family aFont (fontconfig's best match; empty: sans-serif)
  // at aPixelSize pixels per em, drawn without anti-aliasing so that the picture keeps its two
  // colours. DrawText starts the baseline at (aX, aBaseline). Invalid UTF-8 raises Exception.
  static TextMetrics MeasureText(const std::string& aText, const std::string& aFont,
                                 double aPixelSize);
  void DrawText(double aX, double aBaseline, const std::string& aText, const std::string& aFont,
                double aPixelSize, Rgb aColor);

  // BMP files: 1 bit (black and white: dark pixels are those whose luminance is below half) or
  // 24 bits per pixel. Reading accepts 1, 4, 8, 24 and 32 bits per pixel, bottom-up or top-down.
  // Failures raise Exception with the file name and the reason.
  static Bitmap LoadBmp(const std::string& aFileName);
  static Bitmap FromBmp(const std::vector<std::uint8_t>& aBytes);
  std::vector<std::uint8_t> ToBmp(int aBitsPerPixel) const;
  void SaveBmp(const std::string& aFileName, int aBitsPerPixel) const;
  // A 24-bit PNG file; raises Exception with the reason (SavePng: and the file name) on
  // failure. aFast: zlib's fastest level without row filters (a picture redrawn as one types,
  // about three times the size), else the smaller file of zlib's default.
  std::vector<std::uint8_t> ToPng(bool aFast = false) const;
  void SavePng(const std::string& aFileName) const;

 private:
  int fWidth = 0;
  int fHeight = 0;
  std::vector<std::uint8_t> fData;
};

}  // namespace zqrp::platform
