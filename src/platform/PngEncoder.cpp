/*
 * Encodes an image to PNG in memory with libpng. EncodePng sets the header from PngFormat, fills
 * one reused row buffer through the caller's callback for each row from top to bottom, and hands
 * each row to libpng, whose write callback appends the compressed bytes to a vector. The vector is
 * returned after png_write_end.
 */
#include "platform/PngEncoder.h"

#include <png.h>

#include <csetjmp>

namespace zqrp::platform {

namespace {

void AppendPngData(png_structp aPng, png_bytep aData, png_size_t aLength) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(aPng));
  out->insert(out->end(), aData, aData + aLength);
}

void NoFlush(png_structp) {}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(
    const PngFormat& aFormat, const std::function<void(int, std::uint8_t*)>& aRow,
    bool& aOutOfMemory) {
  aOutOfMemory = false;
  std::vector<std::uint8_t> out;
  const int channels = aFormat.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  // Bytes per packed row, rounded up: 100 pixels of 1-bit gray give (100*1*1+7)/8 = 13, and 10 RGB
  // pixels at 8 bits give (240+7)/8 = 30.
  std::vector<std::uint8_t> row(
      (static_cast<std::size_t>(aFormat.width) * channels * aFormat.bitDepth + 7) / 8);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    aOutOfMemory = true;
    return std::nullopt;
  }
  png_infop info = png_create_info_struct(png);
  // libpng reports its errors by a long jump back here; every object with a destructor is made
  // before this point, and aRow raises nothing.
  if (!info || setjmp(png_jmpbuf(png))) {
    // A failed info allocation and any later libpng error both end here, with aOutOfMemory left
    // false.
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, AppendPngData, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(aFormat.width),
               static_cast<png_uint_32>(aFormat.height), aFormat.bitDepth, aFormat.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (aFormat.whiteBackground) {
    png_color_16 white{};
    // Full intensity at the bit depth: 1 at depth 1, 255 at depth 8.
    white.gray = static_cast<png_uint_16>((1 << aFormat.bitDepth) - 1);
    white.red = white.green = white.blue = white.gray;
    png_set_bKGD(png, info, &white);
  }
  if (aFormat.compressionLevel >= 0) png_set_compression_level(png, aFormat.compressionLevel);
  if (aFormat.unfiltered) png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < aFormat.height; ++y) {
    aRow(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace zqrp::platform
