/*
 * Holds the picture rules shared by the drawing back ends, and RenderTextLinesJpeg, which has the
 * system part draw the lines in gray and then encodes them as JPEG.
 */
#include "platform/TextImage.h"

#include <cstdint>

#include "base/Exception.h"
#include "platform/TextImageDrawing.h"

namespace zqrp::platform {

namespace text_image {

namespace {

constexpr int kLinesAround = 3;  // empty line heights in all

}  // namespace

int LineHeight(int aHeightOfX) {
  // Integer arithmetic truncates: an X 13 high gives 169 / 10 = 16.
  return aHeightOfX * 13 / 10;
}

TextImageGeometry ImageGeometry(int aLineHeight, std::size_t aLines, int aWidest) {
  // The sizes are computed in 64 bits so that the limit check sees values an int could not hold.
  // For example, line height 16, 10 lines and a widest line of 500 give 16 × 13 = 208 high by 520
  // wide.
  const std::int64_t height =
      std::int64_t{aLineHeight} * (static_cast<std::int64_t>(aLines) + kLinesAround);
  const std::int64_t width = std::int64_t{aWidest} + 2 * kMargin;
  if (height > kMaxHeight || width > kMaxWidth) {
    throw Exception("The receipt image would be too large (" + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels)");
  }
  return {aLineHeight, static_cast<int>(width), static_cast<int>(height)};
}

int LineTop(std::size_t aIndex, int aLineHeight) {
  return aLineHeight * (static_cast<int>(aIndex) + kLinesAbove);
}

}  // namespace text_image

std::vector<unsigned char> RenderTextLinesJpeg(const std::vector<std::string>& aLines,
                                               TextImageGeometry* aGeometry) {
  TextImageGeometry geometry;
  const std::vector<unsigned char> pixels = text_image::DrawGrayLines(aLines, geometry);
  std::vector<unsigned char> jpeg =
      text_image::EncodeGrayJpeg(pixels, geometry.width, geometry.height);
  // aGeometry is written only after drawing and encoding have both succeeded.
  if (aGeometry) *aGeometry = geometry;
  return jpeg;
}

}  // namespace zqrp::platform
