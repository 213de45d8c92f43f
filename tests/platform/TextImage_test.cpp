#include "platform/TextImage.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace zqrp::platform {
namespace {

struct TjDestroy {
  void operator()(void* aHandle) const { tjDestroy(aHandle); }
};

// A JPEG file decoded to 8-bit gray.
struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;

  int At(int aX, int aY) const {
    return pixels[static_cast<std::size_t>(aY) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(aX)];
  }
  // The darkest pixel of the rectangle [aLeft, aRight) x [aTop, aBottom).
  int Darkest(int aLeft, int aTop, int aRight, int aBottom) const {
    int darkest = 255;
    for (int y = aTop; y < aBottom; ++y) {
      for (int x = aLeft; x < aRight; ++x) darkest = std::min(darkest, At(x, y));
    }
    return darkest;
  }
  // The ink of a rectangle: the sum of its darkness.
  long Ink(int aLeft, int aTop, int aRight, int aBottom) const {
    long ink = 0;
    for (int y = aTop; y < aBottom; ++y) {
      for (int x = aLeft; x < aRight; ++x) ink += 255 - At(x, y);
    }
    return ink;
  }
};

GrayImage Decode(const std::vector<unsigned char>& aJpeg) {
  std::unique_ptr<void, TjDestroy> decoder(tjInitDecompress());
  GrayImage image;
  int subsampling = 0;
  int colorspace = 0;
  EXPECT_EQ(tjDecompressHeader3(decoder.get(), aJpeg.data(), aJpeg.size(), &image.width,
                                &image.height, &subsampling, &colorspace),
            0);
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  EXPECT_EQ(tjDecompress2(decoder.get(), aJpeg.data(), aJpeg.size(), image.pixels.data(),
                          image.width, 0, image.height, TJPF_GRAY, 0),
            0);
  return image;
}

std::vector<std::string> ReceiptLines(int aCount) {
  std::vector<std::string> lines;
  for (int i = 0; i < aCount; ++i) {
    lines.push_back("ARTICOLO DI PROVA " + std::to_string(i) + "        1,99 B");
  }
  return lines;
}

int WidestLine(const std::vector<std::string>& aLines) {
  int widest = 0;
  for (const std::string& line : aLines) widest = std::max(widest, MeasureTextLine(line).width);
  return widest;
}

TEST(TextImage, LineHeightIsThirteenTenthsOfTheHeightOfX) {
  const TextSize x = MeasureTextLine("X");
  // Courier at 10 points on 96 dpi is 13.33 pixels: a line box of a little more.
  EXPECT_GE(x.height, 13);
  EXPECT_LE(x.height, 20);
  EXPECT_GT(x.width, 0);
  TextImageGeometry geometry;
  RenderTextLinesJpeg({"X"}, &geometry);
  EXPECT_EQ(geometry.lineHeight, x.height * 13 / 10);
}

TEST(TextImage, FontIsMonospaced) {
  const int one = MeasureTextLine("M").width;
  EXPECT_EQ(MeasureTextLine("iiiiiiiiii").width, 10 * one);
  EXPECT_EQ(MeasureTextLine("MMMMMMMMMM").width, 10 * one);
  EXPECT_EQ(MeasureTextLine("").width, 0);
  // Letters that a font may join into one glyph (ligatures) keep a column each, so that the
  // picture's columns stay those of the printed receipt.
  EXPECT_EQ(MeasureTextLine("Caffe fiffl").width, 11 * one);
}

TEST(TextImage, FortyLinesMakeFortyThreeLineHeights) {
  const std::vector<std::string> lines = ReceiptLines(40);
  TextImageGeometry geometry;
  const GrayImage image = Decode(RenderTextLinesJpeg(lines, &geometry));
  EXPECT_EQ(geometry.height, geometry.lineHeight * 43);
  EXPECT_EQ(geometry.width, WidestLine(lines) + 20);
  EXPECT_EQ(image.width, geometry.width);
  EXPECT_EQ(image.height, geometry.height);
}

TEST(TextImage, LongerLineMakesAWiderImage) {
  std::vector<std::string> lines = ReceiptLines(3);
  TextImageGeometry narrow;
  RenderTextLinesJpeg(lines, &narrow);
  lines[1] += " CON UNA DESCRIZIONE PIU LUNGA";
  TextImageGeometry wide;
  const GrayImage image = Decode(RenderTextLinesJpeg(lines, &wide));
  EXPECT_GT(wide.width, narrow.width);
  EXPECT_EQ(wide.width, MeasureTextLine(lines[1]).width + 20);
  EXPECT_EQ(image.width, wide.width);
  EXPECT_EQ(wide.height, narrow.height);
}

TEST(TextImage, BlackTextOnWhite) {
  const std::vector<std::string> lines = {"TOTALE COMPLESSIVO", "", "CONTANTI"};
  TextImageGeometry geometry;
  const GrayImage image = Decode(RenderTextLinesJpeg(lines, &geometry));
  const int h = geometry.lineHeight;
  EXPECT_EQ(image.At(0, 0), 255);
  EXPECT_GE(image.At(image.width - 1, image.height - 1), 250);
  // Nothing above the first line (short of the JPEG block that holds its top).
  EXPECT_GE(image.Darkest(0, 0, image.width, 2 * h - 8), 250);
  // The first line is in its box from x = 10, y = 2h; the empty one leaves its box white.
  const int firstRight = 10 + MeasureTextLine(lines[0]).width;
  EXPECT_LT(image.Darkest(10, 2 * h, firstRight, 3 * h), 64);
  EXPECT_GE(image.Darkest(0, 2 * h, 8, 3 * h), 240);
  EXPECT_GE(image.Darkest(0, 3 * h + 8, image.width, 4 * h - 8), 250);
  EXPECT_LT(image.Darkest(10, 4 * h, image.width, 5 * h), 64);
  EXPECT_GE(image.Darkest(0, 5 * h + 8, image.width, image.height), 250);
}

TEST(TextImage, DrawsItalianAccentedLetters) {
  TextImageGeometry plain;
  const GrayImage e = Decode(RenderTextLinesJpeg({"e"}, &plain));
  TextImageGeometry accented;
  const GrayImage grave = Decode(RenderTextLinesJpeg({"\xC3\xA8"}, &accented));  // è
  ASSERT_EQ(accented.width, plain.width);
  ASSERT_EQ(accented.height, plain.height);
  // The accent adds a little ink; a missing-glyph box would add much more.
  const long eInk = e.Ink(0, 0, e.width, e.height);
  const long graveInk = grave.Ink(0, 0, grave.width, grave.height);
  EXPECT_GT(graveInk, eInk);
  EXPECT_LT(graveInk, eInk * 2);
  EXPECT_EQ(MeasureTextLine("Caff\xC3\xA8 pi\xC3\xB9 gi\xC3\xA0 \xC3\x88").width,
            MeasureTextLine("Caffe piu gia E").width);
}

TEST(TextImage, InvalidUtf8IsDrawnAsReplacementCharacters) {
  EXPECT_EQ(MeasureTextLine(std::string("a\xFF"
                                        "b",
                                        3))
                .width,
            MeasureTextLine("a\xEF\xBF\xBD"
                            "b")
                .width);
  EXPECT_EQ(MeasureTextLine(std::string("a\0b", 3)).width, MeasureTextLine("a\xEF\xBF\xBD"
                                                                           "b")
                                                               .width);
  TextImageGeometry geometry;
  EXPECT_FALSE(RenderTextLinesJpeg({std::string("\xC3", 1)}, &geometry).empty());
}

TEST(TextImage, NoLinesGiveTheMarginsOnly) {
  TextImageGeometry geometry;
  const GrayImage image = Decode(RenderTextLinesJpeg({}, &geometry));
  EXPECT_EQ(geometry.width, 20);
  EXPECT_EQ(geometry.height, 3 * geometry.lineHeight);
  EXPECT_EQ(image.Darkest(0, 0, image.width, image.height), 255);
}

TEST(TextImage, EveryLineIsDrawnWhole) {
  // The bitmap is drawn a number of rows at a time: lines across those borders stay whole.
  const std::vector<std::string> lines(40, "MMMMMMMMMMMMMMMMMMMM");
  TextImageGeometry geometry;
  const GrayImage image = Decode(RenderTextLinesJpeg(lines, &geometry));
  const int h = geometry.lineHeight;
  const long first = image.Ink(0, 2 * h, image.width, 3 * h);
  ASSERT_GT(first, 0);
  for (int i = 1; i < 40; ++i) {
    const long ink = image.Ink(0, h * (i + 2), image.width, h * (i + 3));
    EXPECT_NEAR(static_cast<double>(ink), static_cast<double>(first), first * 0.05) << i;
  }
}

TEST(TextImage, ImagesTallerThanOneCairoSurface) {
  const int h = MeasureTextLine("X").height * 13 / 10;
  const int count = 32767 / h + 10;
  std::vector<std::string> lines(static_cast<std::size_t>(count), "");
  lines.back() = "FINE";
  lines[static_cast<std::size_t>(32767 / h - 2)] = "MEZZO";
  TextImageGeometry geometry;
  const GrayImage image = Decode(RenderTextLinesJpeg(lines, &geometry));
  ASSERT_EQ(image.height, h * (count + 3));
  EXPECT_LT(image.Darkest(10, h * (count + 1), image.width, h * (count + 2)), 64);
  EXPECT_LT(image.Darkest(10, h * (32767 / h), image.width, h * (32767 / h + 1)), 64);
}

TEST(TextImage, TooLargeImagesAreRefused) {
  const auto errorOf = [](const std::vector<std::string>& aLines) {
    return test::ErrorOf([&] { RenderTextLinesJpeg(aLines); });
  };
  EXPECT_EQ(errorOf({std::string(5000, 'M')}),
            "The receipt image would be too large (" +
                std::to_string(5000 * MeasureTextLine("M").width + 20) + " x " +
                std::to_string(4 * (MeasureTextLine("X").height * 13 / 10)) + " pixels)");
  EXPECT_NE(errorOf(std::vector<std::string>(70000, "")).find("too large"), std::string::npos);
}

TEST(TextImage, ThreadsDrawTheSameImage) {
  const std::vector<std::string> lines = ReceiptLines(10);
  const std::vector<unsigned char> expected = RenderTextLinesJpeg(lines);
  std::vector<std::vector<unsigned char>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&lines, &result] {
      for (int i = 0; i < 3; ++i) result = RenderTextLinesJpeg(lines);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace zqrp::platform
