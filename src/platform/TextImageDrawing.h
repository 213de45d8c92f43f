#pragma once

// The text pictures' rules that both systems share (TextImage.cpp), and what each system draws
// and encodes for them (TextImagePosix.cpp, TextImageWindows.cpp).
#include <cstddef>
#include <string>
#include <vector>

#include "platform/TextImage.h"

namespace zqrp::platform::text_image {

constexpr int kMargin = 10;     // left of every line, and right of the widest one
constexpr int kLinesAbove = 2;  // empty line heights above the first line
constexpr int kJpegQuality = 85;
constexpr int kMaxWidth = 32767;   // of the systems' drawing surfaces
constexpr int kMaxHeight = 65535;  // of a JPEG image

// The line height of a font whose "X" has a box aHeightOfX high.
int LineHeight(int aHeightOfX);
// The picture of aLines lines at aLineHeight whose widest line is aWidest pixels; raises
// "The receipt image would be too large (W x H pixels)" beyond the limits.
TextImageGeometry ImageGeometry(int aLineHeight, std::size_t aLines, int aWidest);
// The top of line aIndex's box.
int LineTop(std::size_t aIndex, int aLineHeight);

// The system's part: the lines drawn as 8-bit gray rows without padding, and their geometry.
std::vector<unsigned char> DrawGrayLines(const std::vector<std::string>& aLines,
                                         TextImageGeometry& aGeometry);
// The gray rows as a JPEG file; raises "JPEG encoder: <reason>".
std::vector<unsigned char> EncodeGrayJpeg(const std::vector<unsigned char>& aPixels, int aWidth,
                                          int aHeight);

}  // namespace zqrp::platform::text_image
