/*
 * Checks the Bitmap class: pixels stored as colour triplets, refusal of bad sizes, extending,
 * stretching and pasting, clipped lines and rectangles, text drawn without blending, and BMP
 * writing and reading at several bit depths, with the reason given for each malformed file. Small
 * pictures are written as text through Picture and FromPicture, so each expectation can be read
 * row by row. MakeBmp builds BMP bytes by hand, so the reader is also tested on layouts ToBmp
 * never writes. Only the last test touches the disk, in a folder named by the process id that it
 * removes at the end.
 */
#include "platform/Bitmap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace zqrp::platform {
namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// The picture as text, a character a pixel: '#' for black, '.' for white, '?' otherwise.
std::string Picture(const Bitmap& aBitmap) {
  std::string text;
  for (int y = 0; y < aBitmap.Height(); ++y) {
    // Rows are joined by '|', so a bitmap of width 0 and height 3 prints as "||".
    if (y > 0) text += '|';
    for (int x = 0; x < aBitmap.Width(); ++x) {
      const Rgb pixel = aBitmap.Pixel(x, y);
      // Any colour other than exact black or white shows as '?', so a stray shade fails the
      // comparison.
      text += pixel == kBlack ? '#' : pixel == kWhite ? '.' : '?';
    }
  }
  return text;
}

Bitmap FromPicture(const std::string& aText) {
  // The width is the length of the first row, and a text with no '|' is a single row. For "#.|.#"
  // the width is 2 and the height is (5 + 1) / (2 + 1) = 2.
  const std::size_t width = aText.find('|') == std::string::npos ? aText.size() : aText.find('|');
  const int height = static_cast<int>((aText.size() + 1) / (width + 1));
  // Only '#' is painted. Every other character keeps the bitmap's default fill, which the first
  // test shows is white.
  Bitmap bitmap(static_cast<int>(width), height);
  for (int y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // Row y starts at y * (width + 1) because each '|' takes one character.
      if (aText[static_cast<std::size_t>(y) * (width + 1) + x] == '#') {
        bitmap.SetPixel(static_cast<int>(x), y, kBlack);
      }
    }
  }
  return bitmap;
}

TEST(Bitmap, SizeFillAndPixels) {
  Bitmap bitmap(3, 2, kRed);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_FALSE(bitmap.Empty());
  // Three bytes a pixel: 3 x 2 pixels give 18 bytes.
  EXPECT_EQ(bitmap.Data().size(), 18u);
  EXPECT_EQ(bitmap.Pixel(2, 1), kRed);
  bitmap.SetPixel(1, 1, kBlue);
  EXPECT_EQ(bitmap.Pixel(1, 1), kBlue);
  // Index 1 * 3 + 1 = 4 gives bytes 12 to 14. Blue yields 0 at the first and 255 at the last, so
  // each triplet is stored red, green, blue.
  EXPECT_EQ(bitmap.Data()[12], 0);  // (1, 1) is the fifth triplet
  EXPECT_EQ(bitmap.Data()[14], 255);
  EXPECT_TRUE(Bitmap().Empty());
  // A zero side counts as empty even when the other side is not.
  EXPECT_TRUE(Bitmap(0, 5).Empty());
  EXPECT_EQ(Bitmap(1, 1).Pixel(0, 0), kWhite);
  // Coordinates must lie within 0..Width()-1 and 0..Height()-1; x = 3 is one past the right edge.
  EXPECT_THROW(bitmap.Pixel(3, 0), Exception);
  EXPECT_THROW(bitmap.SetPixel(0, -1, kRed), Exception);
}

TEST(Bitmap, NegativeOrAbsurdSizesAreRefused) {
  const struct {
    int width, height;
  } cases[] = {{-1, 1}, {1, -1}, {30001, 1}, {1, 30001}, {20000, 20000}};
  // Each side is capped at 30000 and the area is capped too: 20000 x 20000 is refused while 30000
  // x 10 passes.
  for (const auto& c : cases) {
    EXPECT_NE(test::ErrorOf([&] { Bitmap(c.width, c.height); }).find("picture size"),
              std::string::npos)
        << c.width << " x " << c.height;
  }
  EXPECT_NO_THROW(Bitmap(30000, 10));
}

TEST(Bitmap, ExtendedStretchedAndPasted) {
  // A 2 x 2 diagonal: black at (0, 0) and (1, 1), white elsewhere.
  const Bitmap source = FromPicture("#.|.#");
  const struct {
    Bitmap result;
    std::string expected;
  } cases[] = {
      {source.Extended(3, 3), "#..|.#.|..."},
      {source.Extended(3, 1, kBlack), "#.#"},
      {source.Extended(1, 2), "#|."},
      {source.Stretched(4, 2), "##..|..##"},
      {source.Stretched(4, 4), "##..|##..|..##|..##"},
      {source.Stretched(3, 1), ".##"},
      {FromPicture("#.#.|.#.#").Stretched(2, 2), "..|##"},
      {source.Stretched(0, 3), "||"},
  };
  // Extended keeps the source at the top left and either grows with the given colour (white by
  // default) or crops, as Extended(1, 2) shows. The Stretched expectations match taking the source
  // pixel under each target pixel's centre. For Stretched(3, 1), target column 2 has centre 2.5,
  // which maps to 2.5 * 2 / 3 ≈ 1.67, source column 1. The row centre 0.5 maps to 0.5 * 2 / 1 = 1,
  // source row 1, which gives '#'.
  for (const auto& c : cases) EXPECT_EQ(Picture(c.result), c.expected);

  const struct {
    int x, y;
    std::string expected;
  } pastes[] = {
      {0, 0, "#..|.#.|..."}, {2, 1, "...|..#|..."}, {-1, -1, "#..|...|..."}, {3, 0, "...|...|..."}};
  // Paste clips the source to the target. At (2, 1) only its top-left pixel fits. At (-1, -1) only
  // its bottom-right pixel lands, at (0, 0). At (3, 0) nothing lands.
  for (const auto& p : pastes) {
    // A fresh white target for each paste, so no case sees another's pixels.
    Bitmap target(3, 3);
    target.Paste(source, p.x, p.y);
    EXPECT_EQ(Picture(target), p.expected) << p.x << ", " << p.y;
  }
}

TEST(Bitmap, HorizontalLineLeavesItsEndPoint) {
  Bitmap line(801, 1);
  line.DrawLine(0, 0, 800, 0, 1, kBlack);
  // The line from x = 0 to x = 800 paints the 800 pixels 0 to 799. The pixel at the end coordinate
  // is the first one left unpainted.
  for (int x = 0; x < 800; ++x) ASSERT_EQ(line.Pixel(x, 0), kBlack) << x;
  EXPECT_EQ(line.Pixel(800, 0), kWhite);
}

TEST(Bitmap, LinesOfEveryDirectionAndThickness) {
  const struct {
    double x1, y1, x2, y2;
    int thickness;
    std::string expected;
  } cases[] = {
      {0, 1, 4, 1, 1, ".....|####.|.....|....."},
      {4, 1, 0, 1, 1, ".....|.####|.....|....."},  // from the right: (0, 1) is the end
      {1, 0, 1, 4, 1, ".#...|.#...|.#...|.#..."},
      {0, 1, 4, 1, 2, ".....|####.|####.|....."},  // even pens lean down
      {1, 0, 1, 3, 2, ".##..|.##..|.##..|....."},  // and right
      {0, 1, 3, 1, 3, "###..|###..|###..|....."},
      {0, 0, 3, 3, 1, "#....|.#...|..#..|....."},
      {3, 0, 0, 3, 1, "...#.|..#..|.#...|....."},
      {0, 0.4, 3, 0.4, 1, "###..|.....|.....|....."},
      {-2, 1, 9, 1, 0, ".....|#####|.....|....."},  // clipped; no pen is thinner than 1
      {2, 2, 2, 2, 5, ".....|.....|.....|....."},
  };
  // In these cases a pen of thickness t covers the rows (or columns) from the line's position
  // minus (t - 1) / 2: thickness 2 on row 1 covers rows 1 and 2, and thickness 3 covers rows 0 to
  // 2. The end point is excluded in every direction and the pen does not extend past it. A
  // position of 0.4 falls in row 0. A line of zero length draws nothing at any thickness.
  for (const auto& c : cases) {
    // A fresh 5 x 4 white bitmap for each case.
    Bitmap bitmap(5, 4);
    bitmap.DrawLine(c.x1, c.y1, c.x2, c.y2, c.thickness, kBlack);
    EXPECT_EQ(Picture(bitmap), c.expected)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " / " << c.thickness;
  }
}

TEST(Bitmap, FillRectIsClipped) {
  Bitmap bitmap(4, 3);
  // FillRect takes two corners, the second exclusive: -2..2 by 1..9 clips to columns 0 and 1 and
  // rows 1 and 2.
  bitmap.FillRect(-2, 1, 2, 9, kBlack);
  bitmap.FillRect(3, 0, 3, 3, kBlack);  // empty
  EXPECT_EQ(Picture(bitmap), "....|##..|##..");
}

TEST(Bitmap, TextIsDrawnInTheColourOnly) {
  // An empty font name still yields metrics.
  const TextMetrics small = Bitmap::MeasureText("0123", "", 10);
  const TextMetrics large = Bitmap::MeasureText("0123", "", 20);
  EXPECT_GT(small.advance, 10);
  EXPECT_NEAR(large.advance, 2 * small.advance, 6);  // hinted
  EXPECT_GT(large.ascent, 10);
  EXPECT_EQ(Bitmap::MeasureText("", "", 20).advance, 0);
  // Drawing on blue exposes any blending. Every pixel must end exactly red or exactly blue, so
  // glyph edges are not mixed with the background.
  Bitmap bitmap(60, 30, kBlue);
  // Red pixels must lie at or right of x = 5, above y = 25, and no higher than the size-20 ascent
  // plus one row above it.
  bitmap.DrawText(5, 25, "0123", "DejaVu Sans", 20, kRed);
  int red = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Rgb pixel = bitmap.Pixel(x, y);
      ASSERT_TRUE(pixel == kRed || pixel == kBlue);
      if (pixel == kRed) {
        ++red;
        EXPECT_TRUE(x >= 5 && y < 25 && y >= 25 - large.ascent - 1) << x << ", " << y;
      }
    }
  }
  // At least 40 red pixels, so something was actually drawn.
  EXPECT_GT(red, 40);
  // Text that is not valid UTF-8 throws rather than being drawn.
  EXPECT_THROW(bitmap.DrawText(0, 20, "a\xFF", "", 20, kRed), Exception);
}

TEST(Bitmap, Bmp24RoundTrip) {
  Bitmap bitmap(3, 2, kRed);
  bitmap.SetPixel(0, 0, kGreen);
  bitmap.SetPixel(2, 1, Rgb{1, 2, 3});
  // At 24 bits ToBmp writes the 54 header bytes, no palette, then the padded rows.
  const std::vector<std::uint8_t> bmp = bitmap.ToBmp(24);
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
  // Byte 28 of the header holds the bits per pixel.
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(bmp[54 + 6], 3);  // bottom row first, blue green red
  const Bitmap back = Bitmap::FromBmp(bmp);
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Height(), 2);
  // Reading back gives the same bytes, so 24 bits keeps every colour exactly.
  EXPECT_EQ(back.Data(), bitmap.Data());
}

TEST(Bitmap, Bmp1RoundTripKeepsDarkAndLight) {
  Bitmap bitmap(33, 2, Rgb{200, 200, 200});
  bitmap.SetPixel(0, 0, Rgb{100, 100, 100});
  bitmap.SetPixel(32, 1, kBlue);          // luminance 29
  bitmap.SetPixel(5, 1, Rgb{0, 255, 0});  // luminance 150
  // At 1 bit each pixel becomes dark or light by luminance: 100 and 29 come out dark, 150 and 200
  // light.
  const std::vector<std::uint8_t> bmp = bitmap.ToBmp(1);
  ASSERT_EQ(bmp.size(), 62u + 2 * 8);  // two palette entries, rows of 5 bytes padded to 8
  EXPECT_EQ(bmp[28], 1);
  // The palette follows the 54-byte header: black at index 0, white at index 1, each stored as
  // blue, green, red and a zero byte.
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 54, bmp.begin() + 62),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
  EXPECT_EQ(bmp[62], 0xFF);  // the bottom row first
  EXPECT_EQ(bmp[66], 0x00);  // x = 32 dark, then padding
  // Byte 70 is 62 + 8, the first byte of the top row. Bits run from the most significant one, so x
  // = 0 is the top bit.
  EXPECT_EQ(bmp[70], 0x7F);  // x = 0 dark
  // Byte 4 of the top row: x = 32 is light, so its top bit is set, and the other seven bits are
  // padding.
  EXPECT_EQ(bmp[74], 0x80);
  const Bitmap back = Bitmap::FromBmp(bmp);
  Bitmap expected(33, 2);
  expected.SetPixel(0, 0, kBlack);
  expected.SetPixel(32, 1, kBlack);
  // Reading back yields pure black and white, so the shades are lost.
  EXPECT_EQ(back.Data(), expected.Data());
  // Writing at 8 bits is refused, and so is writing an empty bitmap.
  EXPECT_THROW(bitmap.ToBmp(8), Exception);
  EXPECT_THROW(Bitmap().ToBmp(24), Exception);
}

// A BMP file of aWidth x aHeight (negative: top-down) with aBits per pixel, the palette and
// the rows as given (bottom-up or top-down as the height says), padded here.
std::vector<std::uint8_t> MakeBmp(int aWidth, int aHeight, int aBits,
                                  const std::vector<Rgb>& aPalette,
                                  const std::vector<std::vector<std::uint8_t>>& aRows) {
  // Starts from a zeroed header of 14 file bytes and 40 info bytes. Fields not set here, such as
  // compression at 30, stay 0.
  std::vector<std::uint8_t> bytes(54);
  // Writes a 32-bit value least significant byte first. A negative height is kept as its
  // two's-complement bits.
  const auto put32 = [&](std::size_t aAt, std::uint32_t aValue) {
    for (int i = 0; i < 4; ++i) bytes[aAt + i] = static_cast<std::uint8_t>(aValue >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  // Offset 10 tells where pixel data starts: after the header and four bytes per palette entry.
  put32(10, static_cast<std::uint32_t>(54 + 4 * aPalette.size()));
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(aWidth));
  put32(22, static_cast<std::uint32_t>(aHeight));
  bytes[26] = 1;
  bytes[28] = static_cast<std::uint8_t>(aBits);
  // Offset 46 holds the number of palette colours.
  put32(46, static_cast<std::uint32_t>(aPalette.size()));
  for (const Rgb color : aPalette) bytes.insert(bytes.end(), {color.b, color.g, color.r, 0});
  // Each row is taken by value so it can be padded to a multiple of four bytes: 3 bytes become 4,
  // 9 become 12.
  for (std::vector<std::uint8_t> row : aRows) {
    row.resize((row.size() + 3) / 4 * 4);
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  // The file size at offset 2 is written last, once the palette and padded rows are in.
  put32(2, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

TEST(Bitmap, ReadsPaletteAndTopDownFiles) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bmp;
  } cases[] = {
      {"8 bits", MakeBmp(3, 2, 8, {kRed, kGreen, kBlue}, {{2, 2, 2}, {0, 1, 2}})},
      {"8 bits top-down", MakeBmp(3, -2, 8, {kRed, kGreen, kBlue}, {{0, 1, 2}, {2, 2, 2}})},
      {"4 bits", MakeBmp(3, 2, 4, {kRed, kGreen, kBlue}, {{0x22, 0x20}, {0x01, 0x20}})},
      {"1 bit top-down", MakeBmp(3, -2, 1, {kRed, kBlue}, {{0x20}, {0xE0}})},
      {"32 bits top-down",
       MakeBmp(3, -2, 32, {},
               {{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, std::vector<std::uint8_t>(12, 0)})},
      {"24 bits", MakeBmp(3, 2, 24, {},
                          {{255, 0, 0, 255, 0, 0, 255, 0, 0}, {0, 0, 255, 0, 255, 0, 255, 0, 0}})},
  };
  // Every case encodes one picture: top row red, green, blue, and blue at (1, 1). The 1-bit
  // palette has only red and blue, so (1, 0) is red there, and the 32-bit case has an all-zero,
  // black bottom row. Positive heights list the bottom row first, negative ones the top row. In 4
  // bits the high nibble is the left pixel; in 1 bit the most significant bit is.
  for (const auto& c : cases) {
    const Bitmap bitmap = Bitmap::FromBmp(c.bmp);
    ASSERT_EQ(bitmap.Width(), 3) << c.name;
    ASSERT_EQ(bitmap.Height(), 2) << c.name;
    EXPECT_EQ(bitmap.Pixel(0, 0), kRed) << c.name;
    EXPECT_EQ(bitmap.Pixel(1, 0), std::string(c.name).starts_with("1 bit") ? kRed : kGreen)
        << c.name;
    EXPECT_EQ(bitmap.Pixel(2, 0), kBlue) << c.name;
    EXPECT_EQ(bitmap.Pixel(1, 1), std::string(c.name).starts_with("32") ? kBlack : kBlue) << c.name;
  }
}

TEST(Bitmap, MalformedBmpIsRefusedWithTheReason) {
  // A valid 3 x 2 file at 8 bits with three palette colours and every pixel at index 0. Its
  // palette ends at byte 66, where the pixel rows start, four bytes each after padding, for 74
  // bytes in all.
  const std::vector<std::uint8_t> good = MakeBmp(3, 2, 8, {kRed, kGreen, kBlue}, {{0}, {0}});
  // Copies the good file and overwrites bytes from aAt, so each case differs from it in one field
  // only.
  const auto changed = [&](std::size_t aAt, std::vector<std::uint8_t> aBytes) {
    std::vector<std::uint8_t> bytes = good;
    std::copy(aBytes.begin(), aBytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(aAt));
    return bytes;
  };
  const struct {
    std::vector<std::uint8_t> bmp;
    const char* reason;
  } cases[] = {
      {{'B', 'M', 0}, "not a BMP file"},
      {changed(0, {'P', 'K'}), "not a BMP file"},
      {changed(14, {12}), "unsupported header of 12 bytes"},
      {changed(28, {16}), "16 bits per pixel not supported"},
      {changed(30, {1}), "compression 1 not supported"},
      {changed(26, {2}), "2 planes"},
      {changed(18, {0}), "invalid picture size 0 x 2"},
      {changed(22, {0}), "invalid picture size 3 x 0"},
      {changed(18, {0x40, 0x9C, 0, 0}), "picture size 40000 x 2 too large"},
      {changed(46, {0, 1}), "palette truncated"},
      {changed(46, {0, 2}), "palette of 512 colours for 8 bits per pixel"},
      {changed(66, {7}), "palette index 7 out of range"},
      {std::vector<std::uint8_t>(good.begin(), good.end() - 1), "pixel data truncated"},
  };
  // The offsets changed are 14 for the header size, 18 and 22 for the sides, 26 for planes, 28 for
  // bits, 30 for compression, 46 for the palette count and 66 for the first pixel. A count of 256
  // colours cannot fit in 74 bytes. A count of 512 is reported as too many for 8 bits rather than
  // as truncated.
  for (const auto& c : cases) {
    const std::string error = test::ErrorOf([&] { Bitmap::FromBmp(c.bmp); });
    EXPECT_TRUE(error.starts_with("Invalid BMP data: ")) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(Bitmap, FilesCarryTheirNameInErrors) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zqrp_bitmap_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "picture.bmp").string();
  Bitmap bitmap(9, 9);
  bitmap.DrawLine(0, 4, 9, 4, 1, kBlack);
  // Only black and white pixels, so the 1-bit file reads back unchanged.
  bitmap.SaveBmp(file, 1);
  EXPECT_EQ(Bitmap::LoadBmp(file).Data(), bitmap.Data());
  const std::string missing = (folder / "missing.bmp").string();
  // Errors name the file and add the system's reason.
  EXPECT_EQ(test::ErrorOf([&] { Bitmap::LoadBmp(missing); }),
            "Cannot read the BMP file " + missing + ": No such file or directory");
  EXPECT_EQ(test::ErrorOf([&] { bitmap.SaveBmp((folder / "no" / "x.bmp").string(), 24); }),
            "Cannot write the BMP file " + (folder / "no" / "x.bmp").string() +
                ": No such file or directory");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zqrp::platform
