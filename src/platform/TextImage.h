#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zqrp::platform {

// Text drawn black on white in "Courier" at 10 points on a 96 dpi bitmap.

// Pixel size of the logical box of one line of UTF-8 text.
struct TextSize {
  int width = 0;
  int height = 0;
};
TextSize MeasureTextLine(std::string_view aText);

// The bitmap of RenderTextLinesJpeg, in pixels. lineHeight is the integer part of 1.3 times the
// height of "X"; the bitmap is lineHeight * (lines + 3) high and 20 wider than the widest line.
struct TextImageGeometry {
  int lineHeight = 0;
  int width = 0;
  int height = 0;
};

// Draws line i with the top of its box at (10, lineHeight * (i + 2)) and returns the bitmap as
// a grayscale JPEG file. Invalid UTF-8 is drawn as U+FFFD. Raises Exception when the bitmap
// would exceed what the graphics libraries handle (32767 pixels wide, 65535 high).
std::vector<unsigned char> RenderTextLinesJpeg(const std::vector<std::string>& aLines,
                                               TextImageGeometry* aGeometry = nullptr);

}  // namespace zqrp::platform
