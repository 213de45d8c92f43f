#include "platform/MonoBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "PngPicture.h"
#include "TestSupport.h"

namespace zqrp::platform {
namespace {

MonoBitmap Pattern(int aWidth, int aHeight) {
  MonoBitmap picture(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aWidth; ++x) picture.Set(x, y, (x * 7 + y * 3) % 5 == 0);
  }
  return picture;
}

bool Same(const MonoBitmap& a, const MonoBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Black(x, y) != b.Black(x, y)) return false;
    }
  }
  return true;
}

TEST(MonoBitmap, PixelsAndBytes) {
  MonoBitmap picture(10, 2);
  EXPECT_EQ(picture.Stride(), 2);
  picture.Set(0, 0, true);
  picture.Set(9, 1, true);
  picture.Set(10, 0, true);  // outside: nothing
  EXPECT_EQ(picture.Data(), (std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x40}));
  EXPECT_TRUE(picture.Black(9, 1));
  EXPECT_FALSE(picture.Black(-1, 0));
  picture.Set(0, 0, false);
  EXPECT_FALSE(picture.Black(0, 0));
  picture.Resize(3);
  EXPECT_EQ(picture.Height(), 3);
  EXPECT_TRUE(picture.Black(9, 1));
  EXPECT_FALSE(picture.Black(9, 2));
  EXPECT_EQ(test::ErrorOf([] { MonoBitmap(-1, 2); }), "Invalid picture size -1 x 2");
}

TEST(MonoBitmap, PasteFillAndScale) {
  const MonoBitmap source = Pattern(13, 5);
  for (const int x : {0, 3, 8, -2, 60}) {
    MonoBitmap page(64, 8);
    page.Paste(source, x, 2);
    for (int y = 0; y < 8; ++y) {
      for (int px = 0; px < 64; ++px) {
        const bool inside = px - x >= 0 && px - x < 13 && y - 2 >= 0 && y - 2 < 5;
        EXPECT_EQ(page.Black(px, y), inside && source.Black(px - x, y - 2)) << x << "," << px;
      }
    }
  }
  MonoBitmap filled(9, 4);
  filled.Fill(-5, 1, 3, 3, true);
  EXPECT_TRUE(filled.Black(0, 1));
  EXPECT_TRUE(filled.Black(2, 2));
  EXPECT_FALSE(filled.Black(3, 2));
  EXPECT_FALSE(filled.Black(0, 0));
  // Doubling repeats every pixel twice in both directions; halving takes them back.
  const MonoBitmap doubled = source.Scaled(26, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 26; ++x) EXPECT_EQ(doubled.Black(x, y), source.Black(x / 2, y / 2));
  }
  EXPECT_TRUE(Same(doubled.Scaled(13, 5), source));
}

TEST(MonoBitmap, BitmapsAndPng) {
  const MonoBitmap source = Pattern(37, 11);
  EXPECT_TRUE(Same(MonoBitmap::FromBitmap(source.ToBitmap()), source));
  Bitmap grey(2, 1);
  grey.SetPixel(0, 0, Rgb{100, 100, 100});
  grey.SetPixel(1, 0, Rgb{200, 200, 200});
  const MonoBitmap thresholded = MonoBitmap::FromBitmap(grey);
  EXPECT_TRUE(thresholded.Black(0, 0));
  EXPECT_FALSE(thresholded.Black(1, 0));
  const std::vector<std::uint8_t> png = source.ToPng();
  // A 1-bit grey PNG of the picture's size.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(png[24], 1);  // bit depth
  EXPECT_EQ(png[25], 0);  // colour type: grey
  EXPECT_TRUE(Same(
      test::ReadPngPicture(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())),
      source));
  EXPECT_EQ(test::ErrorOf([] { MonoBitmap().ToPng(); }),
            "Cannot make a PNG of a picture without pixels");
}

}  // namespace
}  // namespace zqrp::platform
