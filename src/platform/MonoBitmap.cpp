/*
 * Keeps a 1-bit black-and-white picture in a byte vector of rows packed Stride bytes each, and
 * converts it to and from the colour Bitmap and to a PNG. Pixel access goes through Black and Set,
 * which ignore coordinates outside the picture, so Paste, Fill, Scaled and ToBitmap can pass
 * clipped or unchecked positions. Resize keeps the stride and only adds or drops whole rows at the
 * bottom. ToPng hands EncodePng a callback that fills each row inverted, since a set bit means
 * black here.
 */
#include "platform/MonoBitmap.h"

#include <png.h>

#include <algorithm>

#include "base/Exception.h"
#include "platform/PngEncoder.h"

namespace zqrp::platform {

namespace {

// Bounds each side to 65536 pixels, so fStride stays at most 8192 and the whole buffer at most
// 8192 × 65536 bytes, 512 MiB.
constexpr int kLargestSide = 1 << 16;

// Computed in std::size_t so that large pictures do not overflow int.
std::size_t RowStart(int aY, int aStride) {
  return static_cast<std::size_t>(aY) * static_cast<std::size_t>(aStride);
}

}  // namespace

MonoBitmap::MonoBitmap(int aWidth, int aHeight) {
  if (aWidth < 0 || aHeight < 0 || aWidth > kLargestSide || aHeight > kLargestSide) {
    throw Exception("Invalid picture size " + std::to_string(aWidth) + " x " +
                    std::to_string(aHeight));
  }
  fWidth = aWidth;
  fHeight = aHeight;
  // Rounds up to whole bytes: a width of 10 gives 2 bytes per row, the last 6 bits of each row
  // unused.
  fStride = (aWidth + 7) / 8;
  fData.assign(RowStart(aHeight, fStride), 0);
}

bool MonoBitmap::Black(int aX, int aY) const {
  if (aX < 0 || aY < 0 || aX >= fWidth || aY >= fHeight) return false;
  // Pixel x = 10 lies in byte 1 of its row under the mask 0x80 >> 2 = 0x20.
  return (fData[RowStart(aY, fStride) + static_cast<std::size_t>(aX / 8)] & (0x80 >> (aX % 8))) !=
         0;
}

void MonoBitmap::Set(int aX, int aY, bool aBlack) {
  if (aX < 0 || aY < 0 || aX >= fWidth || aY >= fHeight) return;
  std::uint8_t& byte = fData[RowStart(aY, fStride) + static_cast<std::size_t>(aX / 8)];
  const auto bit = static_cast<std::uint8_t>(0x80 >> (aX % 8));
  byte = aBlack ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

void MonoBitmap::Resize(int aHeight) {
  if (aHeight < 0 || aHeight > kLargestSide) {
    throw Exception("Invalid picture height " + std::to_string(aHeight));
  }
  fHeight = aHeight;
  // The stride is kept, so existing rows keep their offsets; growing appends zero bytes, which are
  // white.
  fData.resize(RowStart(aHeight, fStride), 0);
}

void MonoBitmap::Paste(const MonoBitmap& aSource, int aX, int aY) {
  const int top = std::max(0, aY);
  const int bottom = std::min(fHeight, aY + aSource.fHeight);
  const int left = std::max(0, aX);
  const int right = std::min(fWidth, aX + aSource.fWidth);
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const int sy = y - aY;
    // The fast path needs the left edge unclipped, byte-aligned and a whole number of bytes wide;
    // then the source row maps byte for byte, as with aX = 16 and width 24, three bytes copied to
    // destination byte 2.
    if (aX % 8 == 0 && left == aX && (right - left) % 8 == 0) {
      // Byte-aligned rows are copied whole.
      std::copy_n(
          aSource.fData.begin() + static_cast<std::ptrdiff_t>(RowStart(sy, aSource.fStride)),
          (right - left) / 8,
          fData.begin() + static_cast<std::ptrdiff_t>(RowStart(y, fStride) +
                                                      static_cast<std::size_t>(left / 8)));
      continue;
    }
    // Otherwise pixel by pixel, reading the source at coordinates relative to (aX, aY).
    for (int x = left; x < right; ++x) Set(x, y, aSource.Black(x - aX, sy));
  }
}

void MonoBitmap::Fill(int aLeft, int aTop, int aRight, int aBottom, bool aBlack) {
  aLeft = std::max(0, aLeft);
  aTop = std::max(0, aTop);
  aRight = std::min(fWidth, aRight);
  aBottom = std::min(fHeight, aBottom);
  for (int y = aTop; y < aBottom; ++y) {
    for (int x = aLeft; x < aRight; ++x) Set(x, y, aBlack);
  }
}

MonoBitmap MonoBitmap::Scaled(int aWidth, int aHeight) const {
  MonoBitmap result(aWidth, aHeight);
  // An empty source leaves the result all white.
  if (Empty()) return result;
  for (int y = 0; y < aHeight; ++y) {
    // Maps the centre of row y, (y + 0.5) / aHeight, to a source row in integers as (2y + 1) ·
    // fHeight / (2 · aHeight): halving 4 rows to 2 picks source rows 1 and 3.
    const int sy =
        static_cast<int>((static_cast<long long>(2 * y + 1) * fHeight) / (2LL * aHeight));
    for (int x = 0; x < aWidth; ++x) {
      const int sx =
          static_cast<int>((static_cast<long long>(2 * x + 1) * fWidth) / (2LL * aWidth));
      if (Black(sx, sy)) result.Set(x, y, true);
    }
  }
  return result;
}

MonoBitmap MonoBitmap::FromBitmap(const Bitmap& aBitmap) {
  MonoBitmap result(aBitmap.Width(), aBitmap.Height());
  const std::vector<std::uint8_t>& pixels = aBitmap.Data();
  for (int y = 0; y < aBitmap.Height(); ++y) {
    // The colour data is read as packed 3-byte pixels, rows Width · 3 bytes apart.
    const std::uint8_t* pixel = pixels.data() + RowStart(y, aBitmap.Width() * 3);
    std::uint8_t* row = result.fData.data() + RowStart(y, result.fStride);
    for (int x = 0; x < aBitmap.Width(); ++x, pixel += 3) {
      // Luminance in 1/1000: 299 R + 587 G + 114 B; below half is dark.
      const int luminance = 299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2];
      // The threshold is half of 255000: grey 128 gives 128000 and stays white, grey 127 gives
      // 127000 and turns black.
      if (luminance < 127500)
        row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return result;
}

Bitmap MonoBitmap::ToBitmap() const {
  Bitmap result(fWidth, fHeight);
  for (int y = 0; y < fHeight; ++y) {
    for (int x = 0; x < fWidth; ++x) {
      if (Black(x, y)) result.SetPixel(x, y, kBlack);
    }
  }
  return result;
}

std::vector<std::uint8_t> MonoBitmap::ToPng() const {
  if (Empty()) throw Exception("Cannot make a PNG of a picture without pixels");
  // Receipts are mostly white: fast compression keeps them small enough.
  const PngFormat format{fWidth, fHeight, 1, PNG_COLOR_TYPE_GRAY, 1, true, false};
  // Set by EncodePng so that running out of memory gets its own message.
  bool outOfMemory = false;
  // In a grey PNG a set bit is white: the rows go out inverted.
  auto png = EncodePng(
      format,
      [this](int aY, std::uint8_t* aRow) {
        const std::uint8_t* source = fData.data() + RowStart(aY, fStride);
        for (int i = 0; i < fStride; ++i) aRow[i] = static_cast<std::uint8_t>(~source[i]);
      },
      outOfMemory);
  if (outOfMemory) throw Exception("Cannot make a PNG: out of memory");
  if (!png) {
    throw Exception("Cannot make a PNG of " + std::to_string(fWidth) + " x " +
                    std::to_string(fHeight) + " pixels");
  }
  return std::move(*png);
}

}  // namespace zqrp::platform
