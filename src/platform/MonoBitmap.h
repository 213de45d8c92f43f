#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace zqrp::platform {

// A black-and-white picture, 1 bit per pixel: the page of the image print driver. Rows from the
// top, each packed into Stride() bytes, the leftmost pixel in the most significant bit, a set
// bit black.
class MonoBitmap {
 public:
  MonoBitmap() = default;
  // aWidth x aHeight white pixels; raises Exception for a negative or absurd size.
  MonoBitmap(int aWidth, int aHeight);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  int Stride() const { return fStride; }
  bool Empty() const { return fWidth == 0 || fHeight == 0; }
  // Outside the picture: white, and setting does nothing.
  bool Black(int aX, int aY) const;
  void Set(int aX, int aY, bool aBlack);
  const std::vector<std::uint8_t>& Data() const { return fData; }
  std::vector<std::uint8_t>& Data() { return fData; }

  // The picture grown or cut to aHeight rows, new rows white.
  void Resize(int aHeight);
  // Copies aSource with its top-left corner at (aX, aY), clipped.
  void Paste(const MonoBitmap& aSource, int aX, int aY);
  // Fills [aLeft, aRight) x [aTop, aBottom), clipped.
  void Fill(int aLeft, int aTop, int aRight, int aBottom, bool aBlack);
  // A copy scaled to aWidth x aHeight, each pixel taking the source pixel under its centre.
  MonoBitmap Scaled(int aWidth, int aHeight) const;

  // Dark pixels (luminance below half) become black.
  static MonoBitmap FromBitmap(const Bitmap& aBitmap);
  Bitmap ToBitmap() const;
  // The picture as a PNG file of 1-bit grey; raises Exception on failure.
  std::vector<std::uint8_t> ToPng() const;

 private:
  int fWidth = 0;
  int fHeight = 0;
  int fStride = 0;
  std::vector<std::uint8_t> fData;
};

}  // namespace zqrp::platform
