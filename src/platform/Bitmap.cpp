/*
 * Holds an RGB picture as 3 bytes per pixel, row after row, and provides pixel access, clipped
 * filling, line drawing, pasting, nearest-neighbour stretching, and BMP and PNG conversion. Every
 * construction goes through SizeProblem, so each Bitmap stays within kMaxSide and kMaxPixels, and
 * every byte offset comes from Offset. BMP input is decoded by DecodeBmp, which throws a bare
 * BmpProblem; LoadBmp and FromBmp turn that into an Exception with their own context. DrawLine
 * finds each row's covered span with Narrow and paints it with FillRect, while ToPng streams rows
 * to EncodePng through a callback.
 */
#include "platform/Bitmap.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "base/Exception.h"
#include "platform/CFile.h"
#include "platform/PngEncoder.h"

namespace zqrp::platform {

namespace {

// Both limits are needed: 30000 x 30000 passes the side limit but, at 900 million pixels, fails
// kMaxPixels.
constexpr int kMaxSide = 30000;
constexpr std::int64_t kMaxPixels = 200'000'000;

// A file must hold at least these two headers; the 40-byte info header is the smallest accepted.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::int32_t kPixelsPerMeter = 3780;  // 96 dpi

// The reason a size is not acceptable, or empty.
std::string SizeProblem(std::int64_t aWidth, std::int64_t aHeight) {
  const std::string size = std::to_string(aWidth) + " x " + std::to_string(aHeight);
  if (aWidth < 0 || aHeight < 0) return "invalid picture size " + size;
  // The product is taken in int64, so 30000 x 30000 cannot overflow; a zero side passes and yields
  // an empty picture.
  if (aWidth > kMaxSide || aHeight > kMaxSide || aWidth * aHeight > kMaxPixels) {
    return "picture size " + size + " too large";
  }
  return {};
}

// Computed in size_t to avoid int overflow; pixel (2, 1) in a picture 4 wide starts at byte (1 * 4
// + 2) * 3 = 18.
std::size_t Offset(int aX, int aY, int aWidth) {
  return (static_cast<std::size_t>(aY) * static_cast<std::size_t>(aWidth) +
          static_cast<std::size_t>(aX)) *
         3;
}

// White sums to 1000 * 255 = 255000, which is not below 127500, so it is light; black sums to 0
// and is dark.
bool IsDark(Rgb aColor) {
  return 299 * aColor.r + 587 * aColor.g + 114 * aColor.b < 127500;
}

// A malformed BMP: the reason, without the source.
struct BmpProblem {
  std::string reason;
};

// BMP fields are little-endian, so the first byte is the least significant.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& aBytes, std::size_t aAt) {
  return static_cast<std::uint32_t>(aBytes[aAt]) |
         static_cast<std::uint32_t>(aBytes[aAt + 1]) << 8 |
         static_cast<std::uint32_t>(aBytes[aAt + 2]) << 16 |
         static_cast<std::uint32_t>(aBytes[aAt + 3]) << 24;
}
std::uint16_t ReadU16(const std::vector<std::uint8_t>& aBytes, std::size_t aAt) {
  return static_cast<std::uint16_t>(aBytes[aAt] | aBytes[aAt + 1] << 8);
}
void WriteU32(std::vector<std::uint8_t>& aBytes, std::size_t aAt, std::uint32_t aValue) {
  for (int i = 0; i < 4; ++i) aBytes[aAt + i] = static_cast<std::uint8_t>(aValue >> (8 * i));
}
void WriteU16(std::vector<std::uint8_t>& aBytes, std::size_t aAt, std::uint16_t aValue) {
  aBytes[aAt] = static_cast<std::uint8_t>(aValue);
  aBytes[aAt + 1] = static_cast<std::uint8_t>(aValue >> 8);
}

// BMP rows are padded to whole 4-byte words; 10 pixels at 24 bits need (240 + 31) / 32 * 4 = 32
// bytes, and at 1 bit they need 4.
std::uint64_t RowBytes(std::uint64_t aWidth, std::uint64_t aBitsPerPixel) {
  return (aWidth * aBitsPerPixel + 31) / 32 * 4;
}

Bitmap DecodeBmp(const std::vector<std::uint8_t>& aBytes) {
  // The size check comes first, so every header read below stays inside aBytes.
  if (aBytes.size() < kFileHeaderSize + kInfoHeaderSize || aBytes[0] != 'B' || aBytes[1] != 'M') {
    throw BmpProblem{"not a BMP file"};
  }
  const std::uint32_t dataOffset = ReadU32(aBytes, 10);
  const std::uint32_t headerSize = ReadU32(aBytes, 14);
  // Larger headers are accepted and their extra fields ignored; the upper bound keeps the palette
  // offset computed from headerSize inside the data.
  if (headerSize < kInfoHeaderSize || headerSize > aBytes.size() - kFileHeaderSize) {
    throw BmpProblem{"unsupported header of " + std::to_string(headerSize) + " bytes"};
  }
  // The height is read as signed because a negative height marks rows stored top-down.
  const auto width = static_cast<std::int32_t>(ReadU32(aBytes, 18));
  const auto height = static_cast<std::int32_t>(ReadU32(aBytes, 22));
  const std::uint16_t planes = ReadU16(aBytes, 26);
  const std::uint16_t bits = ReadU16(aBytes, 28);
  const std::uint32_t compression = ReadU32(aBytes, 30);
  const std::uint32_t colorsUsed = ReadU32(aBytes, 46);
  if (planes != 1) throw BmpProblem{std::to_string(planes) + " planes"};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    throw BmpProblem{std::to_string(bits) + " bits per pixel not supported"};
  }
  if (compression != kBiRgb) {
    throw BmpProblem{"compression " + std::to_string(compression) +
                     " not supported (only uncompressed BI_RGB)"};
  }
  const bool topDown = height < 0;
  // The absolute value is taken in int64, so a height of INT32_MIN cannot overflow.
  const std::int64_t rows = std::abs(static_cast<std::int64_t>(height));
  if (width <= 0 || rows == 0) {
    throw BmpProblem{"invalid picture size " + std::to_string(width) + " x " +
                     std::to_string(height)};
  }
  if (const std::string problem = SizeProblem(width, rows); !problem.empty()) {
    throw BmpProblem{problem};
  }

  std::vector<Rgb> palette;
  if (bits <= 8) {
    const std::uint32_t capacity = 1u << bits;
    // A colorsUsed of 0 means a full palette, for example 16 entries at 4 bits.
    const std::uint32_t count = colorsUsed == 0 ? capacity : colorsUsed;
    if (count > capacity) {
      throw BmpProblem{"palette of " + std::to_string(count) + " colours for " +
                       std::to_string(bits) + " bits per pixel"};
    }
    const std::size_t at = kFileHeaderSize + headerSize;
    if (at + std::size_t{count} * 4 > aBytes.size()) throw BmpProblem{"palette truncated"};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = at + std::size_t{i} * 4;
      // Palette entries are stored blue, green, red, then an unused byte, and are reordered into
      // Rgb here.
      palette.push_back({aBytes[entry + 2], aBytes[entry + 1], aBytes[entry]});
    }
  }
  const std::uint64_t rowBytes = RowBytes(static_cast<std::uint64_t>(width), bits);
  // dataOffset is checked first so that the subtraction cannot wrap, and then every padded row
  // must fit.
  if (dataOffset > aBytes.size() ||
      rowBytes * static_cast<std::uint64_t>(rows) > aBytes.size() - dataOffset) {
    throw BmpProblem{"pixel data truncated"};
  }

  Bitmap bitmap(width, static_cast<int>(rows));
  std::uint8_t* out = bitmap.Data().data();
  for (std::int64_t y = 0; y < rows; ++y) {
    // Bottom-up files store the last picture row first, so the row index is flipped to fill the
    // bitmap top to bottom.
    const std::int64_t fileRow = topDown ? y : rows - 1 - y;
    const std::uint8_t* row =
        aBytes.data() + dataOffset + static_cast<std::size_t>(fileRow) * rowBytes;
    for (int x = 0; x < width; ++x) {
      Rgb color;
      if (bits <= 8) {
        const int bitOffset = x * bits;
        // Packed pixels run from the most significant bit; at 4 bits, x = 3 gives bitOffset 12,
        // byte 1, and shift 0, so the low nibble.
        const int shift = 8 - bits - bitOffset % 8;
        const unsigned index = (row[bitOffset / 8] >> shift) & ((1u << bits) - 1);
        // A palette shorter than the capacity can leave valid-looking indexes without an entry, so
        // each index is checked.
        if (index >= palette.size()) {
          throw BmpProblem{"palette index " + std::to_string(index) + " out of range"};
        }
        color = palette[index];
      } else {
        // At 32 bits the fourth byte of each pixel is skipped; pixel bytes are in blue, green, red
        // order.
        const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * (bits / 8);
        color = {pixel[2], pixel[1], pixel[0]};
      }
      *out++ = color.r;
      *out++ = color.g;
      *out++ = color.b;
    }
  }
  return bitmap;
}

struct FileClose {
  void operator()(std::FILE* aFile) const { std::fclose(aFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// The integers i of [aLow, aHigh] with aMin <= aA * i + aB < aMax (aClosedBelow) or
// aMin < aA * i + aB <= aMax (otherwise), narrowing [aLow, aHigh].
void Narrow(double aA, double aB, double aMin, double aMax, bool aClosedBelow, std::int64_t& aLow,
            std::int64_t& aHigh) {
  // A zero coefficient makes the expression constant, so either every i fits or none does; none is
  // recorded as aHigh = aLow - 1.
  if (aA == 0) {
    const bool inside = aClosedBelow ? aMin <= aB && aB < aMax : aMin < aB && aB <= aMax;
    if (!inside) aHigh = aLow - 1;
    return;
  }
  // For aA = 2, aB = 0, aMin = 0, aMax = 10, closed below, lo is 0 and hi is 5, so first is 0 and
  // last is 4, and 2i runs over [0, 10).
  const double lo = (aMin - aB) / aA;
  const double hi = (aMax - aB) / aA;
  double first = 0;
  double last = 0;
  if (aClosedBelow) {  // [lo, hi) when aA > 0, (hi, lo] when aA < 0
    first = aA > 0 ? std::ceil(lo) : std::floor(hi) + 1;
    last = aA > 0 ? std::ceil(hi) - 1 : std::floor(lo);
  } else {  // (lo, hi] when aA > 0, [hi, lo) when aA < 0
    first = aA > 0 ? std::floor(lo) + 1 : std::ceil(hi);
    last = aA > 0 ? std::floor(hi) : std::ceil(lo) - 1;
  }
  // The bounds only ever narrow, and a double is cast only once it lies within [aLow, aHigh], so
  // out-of-range doubles are never converted.
  if (first > static_cast<double>(aLow)) {
    aLow = first > static_cast<double>(aHigh) ? aHigh + 1 : static_cast<std::int64_t>(first);
  }
  if (last < static_cast<double>(aHigh)) {
    aHigh = last < static_cast<double>(aLow) ? aLow - 1 : static_cast<std::int64_t>(last);
  }
}

}  // namespace

Bitmap::Bitmap(int aWidth, int aHeight, Rgb aFill) {
  // The size is checked before any member is set, so an oversized or negative request throws
  // without allocating.
  if (const std::string problem = SizeProblem(aWidth, aHeight); !problem.empty()) {
    throw Exception("Cannot create a picture: " + problem);
  }
  fWidth = aWidth;
  fHeight = aHeight;
  fData.resize(static_cast<std::size_t>(aWidth) * static_cast<std::size_t>(aHeight) * 3);
  FillRect(0, 0, aWidth, aHeight, aFill);
}

// Out-of-range coordinates throw instead of being clipped, unlike FillRect and Paste.
Rgb Bitmap::Pixel(int aX, int aY) const {
  if (aX < 0 || aY < 0 || aX >= fWidth || aY >= fHeight) {
    throw Exception("Pixel (" + std::to_string(aX) + ", " + std::to_string(aY) +
                    ") outside the picture");
  }
  const std::uint8_t* pixel = fData.data() + Offset(aX, aY, fWidth);
  return {pixel[0], pixel[1], pixel[2]};
}

void Bitmap::SetPixel(int aX, int aY, Rgb aColor) {
  if (aX < 0 || aY < 0 || aX >= fWidth || aY >= fHeight) {
    throw Exception("Pixel (" + std::to_string(aX) + ", " + std::to_string(aY) +
                    ") outside the picture");
  }
  std::uint8_t* pixel = fData.data() + Offset(aX, aY, fWidth);
  pixel[0] = aColor.r;
  pixel[1] = aColor.g;
  pixel[2] = aColor.b;
}

// The copy is pasted at the top-left and the rest is aFill; a smaller size crops the right and
// bottom.
Bitmap Bitmap::Extended(int aWidth, int aHeight, Rgb aFill) const {
  Bitmap result(aWidth, aHeight, aFill);
  result.Paste(*this, 0, 0);
  return result;
}

Bitmap Bitmap::Stretched(int aWidth, int aHeight) const {
  Bitmap result(aWidth, aHeight);
  // With no source pixels, the freshly constructed result is returned unchanged.
  if (Empty() || result.Empty()) return result;
  // Nearest neighbour: the source pixel under the centre of each target pixel.
  std::vector<std::size_t> columns(static_cast<std::size_t>(aWidth));
  for (int x = 0; x < aWidth; ++x) {
    // Source width 3 stretched to 6 maps x = 0, 3 and 5 to source columns 0, 1 and 2; the offsets
    // are kept in bytes and computed in int64 to avoid overflow.
    columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(
        (2 * std::int64_t{x} + 1) * fWidth / (2 * std::int64_t{aWidth}) * 3);
  }
  std::uint8_t* out = result.fData.data();
  for (int y = 0; y < aHeight; ++y) {
    const auto sourceY =
        static_cast<int>((2 * std::int64_t{y} + 1) * fHeight / (2 * std::int64_t{aHeight}));
    const std::uint8_t* row = fData.data() + Offset(0, sourceY, fWidth);
    for (const std::size_t column : columns) {
      *out++ = row[column];
      *out++ = row[column + 1];
      *out++ = row[column + 2];
    }
  }
  return result;
}

// Both pictures are clipped, and negative positions are allowed; with aX = -2, the copy starts at
// destination column 0 and source column 2.
void Bitmap::Paste(const Bitmap& aSource, int aX, int aY) {
  const std::int64_t left = std::max<std::int64_t>(aX, 0);
  const std::int64_t top = std::max<std::int64_t>(aY, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{aX} + aSource.fWidth, fWidth);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{aY} + aSource.fHeight, fHeight);
  if (left >= right || top >= bottom) return;
  const auto bytes = static_cast<std::size_t>(right - left) * 3;
  for (std::int64_t y = top; y < bottom; ++y) {
    std::memcpy(fData.data() + Offset(static_cast<int>(left), static_cast<int>(y), fWidth),
                aSource.fData.data() +
                    Offset(static_cast<int>(left - aX), static_cast<int>(y - aY), aSource.fWidth),
                bytes);
  }
}

// Pixel (i, j) is covered when its position, measured from (aX1, aY1) along the line, lies in
// [0, length) and across it in (-thickness / 2, thickness / 2], "across" pointing down (right
// for vertical lines): a pen of even thickness leans down or right, whatever the direction.
// Both measures are kept multiplied by the length, exact for integer end points.
void Bitmap::DrawLine(double aX1, double aY1, double aX2, double aY2, int aThickness, Rgb aColor) {
  const double dx = aX2 - aX1;
  const double dy = aY2 - aY1;
  const double length = std::hypot(dx, dy);
  // Zero-length or non-finite lines draw nothing.
  if (!std::isfinite(length) || length == 0 || Empty()) return;
  double nx = -dy;
  double ny = dx;
  // The normal is flipped to point down, or right for vertical lines, so swapping the end points
  // covers the same pixels.
  if (ny < 0 || (ny == 0 && nx < 0)) {
    nx = -nx;
    ny = -ny;
  }
  // Thicknesses below 1 are drawn as 1.
  const double half = std::max(aThickness, 1) / 2.0;
  // Clamping to [-1, limit] before the cast keeps huge or infinite coordinates from overflowing
  // int64.
  const auto clampTo = [](double aValue, int aLimit) {
    return static_cast<std::int64_t>(std::clamp(aValue, -1.0, static_cast<double>(aLimit)));
  };
  // The box is padded by half the pen plus one pixel, so Narrow, not the box, decides the edges.
  const std::int64_t left = clampTo(std::floor(std::min(aX1, aX2) - half - 1), fWidth);
  const std::int64_t right = clampTo(std::ceil(std::max(aX1, aX2) + half + 1), fWidth);
  const std::int64_t top = clampTo(std::floor(std::min(aY1, aY2) - half - 1), fHeight);
  const std::int64_t bottom = clampTo(std::ceil(std::max(aY1, aY2) + half + 1), fHeight);
  for (std::int64_t y = std::max<std::int64_t>(top, 0);
       y < std::min<std::int64_t>(bottom + 1, fHeight); ++y) {
    std::int64_t first = std::max<std::int64_t>(left, 0);
    std::int64_t last = std::min<std::int64_t>(right, fWidth - 1);
    const double rowY = static_cast<double>(y) - aY1;
    // The first Narrow keeps the x whose position along the line, (x - aX1) * dx + (y - aY1) * dy,
    // lies in [0, length squared).
    Narrow(dx, rowY * dy - aX1 * dx, 0, dx * dx + dy * dy, true, first, last);
    // The second Narrow keeps the x whose position across the line, taken along the normal, lies
    // within half the thickness, both sides scaled by length.
    Narrow(nx, rowY * ny - aX1 * nx, -half * length, half * length, false, first, last);
    // The covered span of each row is contiguous, so it is painted as one rectangle whose right
    // edge is exclusive.
    if (first <= last) {
      FillRect(static_cast<int>(first), static_cast<int>(y), static_cast<int>(last + 1),
               static_cast<int>(y + 1), aColor);
    }
  }
}

// Right and bottom are exclusive, and the rectangle is clipped to the picture, so any part outside
// is ignored.
void Bitmap::FillRect(int aLeft, int aTop, int aRight, int aBottom, Rgb aColor) {
  const int left = std::max(aLeft, 0);
  const int top = std::max(aTop, 0);
  const int right = std::min(aRight, fWidth);
  const int bottom = std::min(aBottom, fHeight);
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* pixel = fData.data() + Offset(left, y, fWidth);
    for (int x = left; x < right; ++x) {
      *pixel++ = aColor.r;
      *pixel++ = aColor.g;
      *pixel++ = aColor.b;
    }
  }
}

Bitmap Bitmap::LoadBmp(const std::string& aFileName) {
  const auto fail = [&](const std::string& aReason) {
    return Exception("Cannot read the BMP file " + aFileName + ": " + aReason);
  };
  // A null file is reported with the text for the current errno.
  FilePtr file(OpenCFile(aFileName, "rb"));
  if (!file) throw fail(std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t got = 0;
  // The whole file is read in 64 KiB chunks, with no size limit until DecodeBmp checks the
  // dimensions.
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // ferror tells a read failure apart from the end of the file, which also stops the loop.
  if (std::ferror(file.get())) throw fail(std::strerror(errno));
  try {
    return DecodeBmp(bytes);
  } catch (const BmpProblem& problem) {
    throw fail(problem.reason);
  }
}

Bitmap Bitmap::FromBmp(const std::vector<std::uint8_t>& aBytes) {
  try {
    return DecodeBmp(aBytes);
  } catch (const BmpProblem& problem) {
    throw Exception("Invalid BMP data: " + problem.reason);
  }
}

// Writes a bottom-up BI_RGB file; at 1 bit, pixels become black or white through IsDark.
std::vector<std::uint8_t> Bitmap::ToBmp(int aBitsPerPixel) const {
  if (aBitsPerPixel != 1 && aBitsPerPixel != 24) {
    throw Exception("Cannot write a BMP of " + std::to_string(aBitsPerPixel) +
                    " bits per pixel (only 1 or 24)");
  }
  if (Empty()) throw Exception("Cannot write an empty picture as BMP");
  // The 1-bit palette holds two 4-byte entries.
  const std::size_t paletteSize = aBitsPerPixel == 1 ? 8 : 0;
  const auto rowBytes = static_cast<std::size_t>(
      RowBytes(static_cast<std::uint64_t>(fWidth), static_cast<std::uint64_t>(aBitsPerPixel)));
  const std::size_t dataOffset = kFileHeaderSize + kInfoHeaderSize + paletteSize;
  const std::size_t dataSize = rowBytes * static_cast<std::size_t>(fHeight);
  std::vector<std::uint8_t> bytes(dataOffset + dataSize);
  bytes[0] = 'B';
  bytes[1] = 'M';
  // The sizes are cast to 32 bits; the picture limits keep them within that range.
  WriteU32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  WriteU32(bytes, 10, static_cast<std::uint32_t>(dataOffset));
  WriteU32(bytes, 14, kInfoHeaderSize);
  WriteU32(bytes, 18, static_cast<std::uint32_t>(fWidth));
  WriteU32(bytes, 22, static_cast<std::uint32_t>(fHeight));  // bottom-up
  WriteU16(bytes, 26, 1);
  WriteU16(bytes, 28, static_cast<std::uint16_t>(aBitsPerPixel));
  WriteU32(bytes, 30, kBiRgb);
  WriteU32(bytes, 34, static_cast<std::uint32_t>(dataSize));
  WriteU32(bytes, 38, kPixelsPerMeter);
  WriteU32(bytes, 42, kPixelsPerMeter);
  if (aBitsPerPixel == 1) {
    WriteU32(bytes, 46, 2);
    // Index 0 black, index 1 white (BGRx).
    const std::size_t palette = kFileHeaderSize + kInfoHeaderSize;
    // Entry 0 is left as the zero bytes from construction, and only entry 1's colour bytes are
    // set.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(palette) + 4, 3, 0xFF);
  }
  for (int y = 0; y < fHeight; ++y) {
    // The file is bottom-up, so picture row y goes to file row fHeight - 1 - y.
    std::uint8_t* row =
        bytes.data() + dataOffset + static_cast<std::size_t>(fHeight - 1 - y) * rowBytes;
    const std::uint8_t* pixel = fData.data() + Offset(0, y, fWidth);
    for (int x = 0; x < fWidth; ++x, pixel += 3) {
      if (aBitsPerPixel == 1) {
        // Rows start as zero bits, meaning palette index 0, so only light pixels set a bit, and
        // the row padding stays zero.
        if (!IsDark({pixel[0], pixel[1], pixel[2]})) {
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      } else {
        // The file stores each 24-bit pixel as blue, green, red.
        row[3 * x] = pixel[2];
        row[3 * x + 1] = pixel[1];
        row[3 * x + 2] = pixel[0];
      }
    }
  }
  return bytes;
}

void Bitmap::SaveBmp(const std::string& aFileName, int aBitsPerPixel) const {
  // Encoding happens before the file is opened, so invalid bit depths or empty pictures throw
  // without touching the file.
  const std::vector<std::uint8_t> bytes = ToBmp(aBitsPerPixel);
  const auto fail = [&] {
    return Exception("Cannot write the BMP file " + aFileName + ": " + std::strerror(errno));
  };
  FilePtr file(OpenCFile(aFileName, "wb"));
  if (!file) throw fail();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) throw fail();
  // release() hands the FILE to fclose so the deleter does not close it a second time, and a
  // failing fclose, which can happen when buffered data is flushed, is reported.
  if (std::fclose(file.release()) != 0) throw fail();
}

std::vector<std::uint8_t> Bitmap::ToPng(bool aFast) const {
  if (Empty()) throw Exception("the picture has no pixels");
  // 8-bit RGB on a white background, compressed with zlib's defaults, or fast.
  const PngFormat format{fWidth, fHeight, 8, PNG_COLOR_TYPE_RGB, aFast ? 1 : -1, aFast, true};
  bool outOfMemory = false;
  auto png = EncodePng(
      format,
      [this](int aY, std::uint8_t* aRow) {
        std::memcpy(aRow, fData.data() + Offset(0, aY, fWidth),
                    static_cast<std::size_t>(fWidth) * 3);
      },
      outOfMemory);
  // The outOfMemory flag set by EncodePng chooses the message when no PNG is returned.
  if (!png) throw Exception(outOfMemory ? "out of memory" : "the PNG encoder failed");
  return std::move(*png);
}

void Bitmap::SavePng(const std::string& aFileName) const {
  std::vector<std::uint8_t> png;
  try {
    // Encoding errors are rethrown with the file name, before the file is opened.
    png = ToPng();
  } catch (const Exception& error) {
    throw Exception("Cannot write " + aFileName + ": " + error.what());
  }
  const auto fail = [&] {
    return Exception("Cannot write " + aFileName + ": " + std::strerror(errno));
  };
  FilePtr file(OpenCFile(aFileName, "wb"));
  if (!file) throw fail();
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) throw fail();
  // As in SaveBmp, release() avoids a second close and an fclose error counts as a failed write.
  if (std::fclose(file.release()) != 0) throw fail();
}

}  // namespace zqrp::platform
