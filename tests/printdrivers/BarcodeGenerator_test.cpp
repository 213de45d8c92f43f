/*
 * Tests kBarcodeGenerator by reading its pictures back with zbarimg. Each picture is saved as a
 * 1-bit BMP in a per-process temporary folder, and the tool's raw output is compared with the
 * value. Other tests measure pixels directly. The lowest full bar-coloured row shows where the
 * text under the bars starts, and colour counts show that only the two set colours are painted.
 * Fixed pixels show how QR modules are stretched into the top-left corner of the picture. Refused
 * values are checked by the start of their error text.
 */
#include "printdrivers/BarcodeGenerator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"

namespace zqrp {
namespace {

using platform::Bitmap;
using platform::kBlack;
using platform::kWhite;
using platform::Rgb;

// A back colour that is neither white nor black, so the area outside a QR code, which keeps the
// back colour, can be told from the code's white quiet zone.
constexpr Rgb kRed{255, 0, 0};

// Pictures are read back by zbar, which knows nothing of this code.
class BarcodeGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set here because a new generator has both colours black (FieldsAtCreation), which would
    // leave zbar nothing to read.
    fGenerator.fBackColor = kWhite;
    fGenerator.fBarColor = kBlack;
    std::filesystem::create_directories(fFolder);
  }
  // Removes the BMP and the folder after every test, so each test starts with an empty folder.
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  // What zbarimg reads in aPicture, saved as a 1-bit BMP like a printer would print it.
  std::string Decode(const Bitmap& aPicture, const std::string& aOptions = "") {
    const std::string file = (fFolder / "code.bmp").string();
    aPicture.SaveBmp(file, 1);
    // "2>&1" brings zbarimg's error messages into the output, so a failed read shows in the
    // compared string; --raw prints only the data, without the symbology name.
    const std::string command = "zbarimg --nodbus --raw -q " + aOptions + " " + file + " 2>&1";
    struct PipeClose {
      void operator()(std::FILE* aPipe) const { ::pclose(aPipe); }
    };
    std::unique_ptr<std::FILE, PipeClose> pipe(::popen(command.c_str(), "r"));
    // A failed popen returns a marker that no case expects, so the test fails rather than passing
    // without a read.
    if (!pipe) return "(no zbarimg)";
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
      output.append(buffer.data(), got);
    }
    // zbarimg ends its output with a newline; only that one is removed.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  kBarcodeGenerator fGenerator;
  // The process id in the name keeps test runs in parallel processes from sharing a folder.
  std::filesystem::path fFolder =
      std::filesystem::temp_directory_path() / ("zqrp_barcodes_" + std::to_string(::getpid()));
};

// The lowest row painted all in aColor (the bottom bearer bar), or -1.
int BottomBearer(const Bitmap& aPicture, Rgb aColor) {
  // Scanning from the last row up returns the lowest full row, which lies above any text because
  // text never fills a whole row; with text in a 120-row picture, TextOnlyWithShowCode expects it
  // between rows 61 and 109.
  for (int y = aPicture.Height() - 1; y >= 0; --y) {
    bool full = true;
    for (int x = 0; x < aPicture.Width() && full; ++x) full = aPicture.Pixel(x, y) == aColor;
    if (full) return y;
  }
  return -1;
}

// Counts rows from aTop up to aBottom (excluded) across the whole width, taking only pixels
// exactly equal to aColor.
int CountPixels(const Bitmap& aPicture, int aTop, int aBottom, Rgb aColor) {
  int count = 0;
  for (int y = aTop; y < aBottom; ++y) {
    for (int x = 0; x < aPicture.Width(); ++x) count += aPicture.Pixel(x, y) == aColor;
  }
  return count;
}

TEST_F(BarcodeGenerator, FieldsAtCreation) {
  // With width and height 0 the generator cannot draw, so the first call fails with the size in
  // its error.
  const kBarcodeGenerator generator;
  EXPECT_TRUE(generator.fShowCode);
  EXPECT_EQ(generator.fHeight, 0);
  EXPECT_EQ(generator.fWidth, 0);
  EXPECT_EQ(generator.fExpansion, 1);
  EXPECT_EQ(generator.fBackColor, kBlack);
  EXPECT_EQ(generator.fBarColor, kBlack);
  EXPECT_EQ(generator.fFontName, "");
  EXPECT_EQ(generator.fPixelPerInch, 0);
  EXPECT_EQ(generator.fQRCodeMinVersion, 1);
  EXPECT_NE(test::ErrorOf([&] {
              generator.CreateBarcode(bct_Code128, "A");
            }).find("invalid picture size 0 x 0"),
            std::string::npos);
}

TEST_F(BarcodeGenerator, LinearCodesReadBack) {
  // The read values include the check characters the generator adds: one digit for EAN-13, EAN-8,
  // UPC-A, UPC-E and interleaved 2 of 5, and the mod 43 character for Code 39; zbarimg reads
  // UPC-A, UPC-E and interleaved 2 of 5 only when the -S option enables them.
  const struct {
    kbc_BarcodeType type;
    const char* value;
    const char* options;
    const char* read;
  } cases[] = {
      {bct_Ean13, "800123456789", "", "8001234567897"},  // check digit computed
      {bct_Ean8, "9638507", "", "96385074"},
      {bct_Code39, "ABC-123", "", "ABC-123W"},  // with its mod 43 check character
      {bct_Code128, "Zqrp-128 ok", "", "Zqrp-128 ok"},
      {bct_UPCA, "03600029145", "-Supca.enable", "036000291452"},
      {bct_UPCE, "0123456", "-Supce.enable", "01234565"},
      {bct_Interleaved2Of5, "1234567", "-Si25.enable", "12345670"},
  };
  fGenerator.fWidth = 600;
  fGenerator.fHeight = 160;
  for (const auto& c : cases) {
    const Bitmap picture = fGenerator.CreateBarcode(c.type, c.value);
    // Whatever the length of the code, the picture is exactly fWidth by fHeight.
    ASSERT_EQ(picture.Width(), 600);
    ASSERT_EQ(picture.Height(), 160);
    EXPECT_EQ(Decode(picture, c.options), c.read) << c.value;
  }
}

TEST_F(BarcodeGenerator, TextOnlyWithShowCode) {
  fGenerator.fWidth = 400;
  fGenerator.fHeight = 120;
  for (const kbc_BarcodeType type : {bct_Ean13, bct_Code128}) {
    fGenerator.fShowCode = true;
    const Bitmap withText = fGenerator.CreateBarcode(type, "123456789012");
    // With text under the bars the lowest full row is the bearer above it, and more than 100 black
    // pixels below it show the text was drawn.
    const int bearer = BottomBearer(withText, kBlack);
    ASSERT_GT(bearer, 60);
    ASSERT_LT(bearer, 110);
    EXPECT_GT(CountPixels(withText, bearer + 1, 120, kBlack), 100) << type;

    fGenerator.fShowCode = false;
    const Bitmap bare = fGenerator.CreateBarcode(type, "123456789012");
    // Without text the bars run down to row 119, the last of the 120.
    EXPECT_EQ(BottomBearer(bare, kBlack), 119) << type;  // the bars reach the bottom
  }
}

TEST_F(BarcodeGenerator, ColoursFontAndResolution) {
  fGenerator.fWidth = 400;
  fGenerator.fHeight = 120;
  fGenerator.fBackColor = kRed;
  fGenerator.fBarColor = Rgb{0, 0, 128};
  const Bitmap sans = fGenerator.CreateBarcode(bct_Ean13, "800123456789");
  // Every pixel is one of the two colours, 400 × 120 = 48000 in all, so no blended edge colours
  // are drawn.
  EXPECT_EQ(CountPixels(sans, 0, 120, kRed) + CountPixels(sans, 0, 120, fGenerator.fBarColor),
            400 * 120);
  EXPECT_EQ(sans.Pixel(0, 10), kRed);  // the quiet zone
  const int bearer = BottomBearer(sans, fGenerator.fBarColor);

  fGenerator.fFontName = "DejaVu Sans Mono";
  const Bitmap mono = fGenerator.CreateBarcode(bct_Ean13, "800123456789");
  // Another font changes the text's pixels but not the row where the bars end.
  EXPECT_EQ(BottomBearer(mono, fGenerator.fBarColor), bearer);
  EXPECT_NE(mono.Data(), sans.Data());

  // At 203 dpi the narrowest bar is 2.4 pixels: the text is larger than that of a 400 x 120
  // picture of 113 modules (3.5 pixels a module, 1.9 a module down).
  fGenerator.fPixelPerInch = 203;
  const Bitmap printer = fGenerator.CreateBarcode(bct_Ean13, "800123456789");
  // At 203 dpi the text is larger, takes more rows, and so the bottom bearer moves up.
  EXPECT_LT(BottomBearer(printer, fGenerator.fBarColor), bearer);
  // An expansion of 2 enlarges the text again and raises the bearer above the 203-dpi one.
  fGenerator.fExpansion = 2;
  const Bitmap expanded = fGenerator.CreateBarcode(bct_Ean13, "800123456789");
  EXPECT_LT(BottomBearer(expanded, fGenerator.fBarColor),
            BottomBearer(printer, fGenerator.fBarColor));
}

TEST_F(BarcodeGenerator, RefusedValuesCarryTheReason) {
  fGenerator.fWidth = 300;
  fGenerator.fHeight = 100;
  // Errors for linear codes start with "Barcode [value]: " and either a length rule or "Error ",
  // so only that prefix is compared.
  const struct {
    kbc_BarcodeType type;
    std::string value;
    std::string error;
  } cases[] = {
      {bct_Ean13, "12345", "Barcode [12345]: EAN-13 takes 12 digits (13 with the check digit)"},
      {bct_Ean13, "80012345678A", "Barcode [80012345678A]: EAN-13 takes 12 digits"},
      {bct_Ean8, "123456789012", "Barcode [123456789012]: EAN-8 takes 7 digits"},
      {bct_UPCA, "0360002914A", "Barcode [0360002914A]: Error "},
      {bct_Code39, "AB!", "Barcode [AB!]: Error "},
      {bct_Interleaved2Of5, "12-34", "Barcode [12-34]: Error "},
      {bct_Code128, "", "Barcode []: Error "},
      {bct_QRCode, std::string(2332, 'x'), "QR code value too long: 2332 bytes"},
  };
  // 2332 bytes is one more than the 2331 that QRVersionFromTheMinimumUp fits in a 177-module code.
  for (const auto& c : cases) {
    const std::string error = test::ErrorOf([&] { fGenerator.CreateBarcode(c.type, c.value); });
    EXPECT_TRUE(error.starts_with(c.error)) << error;
  }
  // The minimum version is checked against 1 to 40 when a QR code is drawn, even for a value that
  // fits version 1.
  fGenerator.fQRCodeMinVersion = 41;
  EXPECT_EQ(test::ErrorOf([&] { fGenerator.CreateBarcode(bct_QRCode, "A"); }),
            "QR code version 41 out of range 1-40");
}

TEST_F(BarcodeGenerator, QRVersionFromTheMinimumUp) {
  // QRModules gives the side in modules, 17 + 4 × version: 21 for version 1, 37 for 5, 57 for 10,
  // 177 for 40. The version is the smallest that holds the value, but never below the minimum, so
  // 20 bytes with minimum 0 give version 2 (25 modules) and 100 bytes give version 6 (41).
  const struct {
    std::size_t length;
    int minVersion;
    int modules;
  } cases[] = {
      {5, 1, 21},   {20, 5, 37},   {20, 0, 25},  // version 2 holds 26 bytes at level M
      {100, 1, 41}, {100, 10, 57}, {2331, 1, 177},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kBarcodeGenerator::QRModules(std::string(c.length, 'a'), c.minVersion), c.modules)
        << c.length << " / " << c.minVersion;
  }
}

// Version 5 has 37 modules, 45 with a quiet zone of 4 modules each side, so a picture 45 wide
// takes one pixel a module and rows 45 to 59 keep the back colour.
TEST_F(BarcodeGenerator, QRModulesArePixelsStretchedIntoTheCorner) {
  fGenerator.fBackColor = kRed;
  fGenerator.fQRCodeMinVersion = 5;
  fGenerator.fWidth = 45;  // narrower than high: s = 45 / 45
  fGenerator.fHeight = 60;
  const Bitmap tall = fGenerator.CreateBarcode(bct_QRCode, "ABCDEFGHIJ0123456789");
  // The quiet zone, the finder patterns of 7 x 7 modules, and the back colour below.
  const struct {
    int x, y;
    Rgb color;
  } pixels[] = {{0, 0, kWhite},  {3, 3, kWhite},   {4, 4, kBlack},   {5, 5, kWhite},
                {6, 6, kBlack},  {10, 10, kBlack}, {40, 4, kBlack},  {34, 4, kBlack},
                {41, 4, kWhite}, {4, 40, kBlack},  {44, 44, kWhite}, {0, 45, kRed},
                {44, 59, kRed}};
  // For example (4, 4) is the outer corner of the top-left finder, (44, 44) the last pixel of the
  // quiet zone and (0, 45) the first row below the code.
  for (const auto& p : pixels) EXPECT_EQ(tall.Pixel(p.x, p.y), p.color) << p.x << ", " << p.y;

  fGenerator.fQRCodeMinVersion = 1;
  fGenerator.fWidth = 100;  // wider than high: s = 58 / 29
  fGenerator.fHeight = 58;
  const Bitmap wide = fGenerator.CreateBarcode(bct_QRCode, "HELLO");
  for (int x = 0; x < 100; ++x) {
    // Version 1 with quiet zones is 29 modules, so 58 rows give 2 pixels a module. Along x, 0–7 is
    // quiet zone and 8–21 the 7-module finder. 22–57 is the rest of the row, left unchecked, and
    // 58–99 the back colour.
    const Rgb expected = x < 8 ? kWhite : x < 22 ? kBlack : x < 58 ? wide.Pixel(x, 8) : kRed;
    ASSERT_EQ(wide.Pixel(x, 8), expected) << x;  // module row 0 of the code: its finders
  }
}

TEST_F(BarcodeGenerator, QRCodesReadBack) {
  fGenerator.fWidth = 300;
  fGenerator.fHeight = 300;
  const struct {
    int minVersion;
    const char* value;
    const char* options;
    const char* read;
  } cases[] = {
      {1, "HELLO", "", "HELLO"},
      {5, "ABCDEFGHIJ0123456789", "", "ABCDEFGHIJ0123456789"},
      {10, "https://zqrp.example/r/0001-0042", "", "https://zqrp.example/r/0001-0042"},
      {1, "caff\xC3\xA8 \xE2\x82\xAC", "-Sbinary", "caff\xE8 ?"},  // ISO-8859-1 bytes
  };
  for (const auto& c : cases) {
    fGenerator.fQRCodeMinVersion = c.minVersion;
    // -Sbinary makes zbarimg print the stored bytes unchanged, so the last case shows the bytes
    // the generator wrote rather than the UTF-8 value it was given.
    EXPECT_EQ(Decode(fGenerator.CreateBarcode(bct_QRCode, c.value), c.options), c.read) << c.value;
  }
}

}  // namespace
}  // namespace zqrp
