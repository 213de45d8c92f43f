/*
 * Tests the Toshiba 4610 decoder, which turns a job's raw bytes into paper items that are read
 * back through PaperText and PaperPreview. Named byte strings and small builders rebuild the
 * commands a driver sends; one whole job exercises every kind, and parameterised cases pin down
 * line endings, code tables and the markers for unknown or truncated commands. In the text form
 * each line starts with a ten-character column for style tags, followed by the line laid out on 48
 * columns.
 */
#include "printer/Toshiba4610Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zqrp::printer {
namespace {

using namespace std::string_literals;

// The commands of a Toshiba 4610 job, by name.
const std::string kInitialise = "\x1B\x40\r\n\x1B\x32"s;
// The table number is the third byte; the decoder maps these two tables and reports another
// number, such as 0x05, as unknown.
const std::string kGreekTable = "\x1B\x74\x14"s;
const std::string kLatinTable = "\x1B\x74\x01"s;
const std::string kLeft = "\x1B\x61\x30"s;
const std::string kCentre = "\x1B\x61\x31"s;
const std::string kRight = "\x1B\x61\x32"s;
// The drawer command carries three parameter bytes; with only two, the decoder reports it as
// truncated.
const std::string kDrawer = "\x1B\x70\x30\x30\x30"s;
const std::string kCut = "\x1B\x69"s;

// The line count is one raw byte; the decoder first prints the waiting line and then feeds, as
// FeedPrintsTheWaitingLine shows.
std::string Feed(int aLines) {
  return "\x1B\x64"s + static_cast<char>(aLines);
}

// The defaults encode font A, 1 x 1 size, left alignment and every effect off, so Text with no
// style gives an untagged line.
struct TextStyle {
  std::string font = "\x1B\x21\x00"s;
  std::string size = "\x1D\x21\x00\x1B\x68\x00\x1B\x57\x00"s;
  std::string align = kLeft;
  bool reverse = false;
  bool underline = false;
  bool bold = false;
};

// A line of text as the driver sends it: font, size, alignment, reverse, underline, bold, the
// text, CR.
std::string Text(const std::string& aText, const TextStyle& aStyle = {}) {
  // Each effect is sent as an explicit on or off byte on every line, so the decoder must clear
  // effects as well as set them.
  return aStyle.font + aStyle.size + aStyle.align + "\x1B\x48"s + (aStyle.reverse ? '\1' : '\0') +
         "\x1B\x2D"s + (aStyle.underline ? '\1' : '\0') + "\x1B\x47"s +
         (aStyle.bold ? '\1' : '\0') + aText + "\r";
}

// kSize2x2 and kSize1x2 set size through the ESC 0x68 and ESC 0x57 commands with GS ! left at 0,
// while kSize3x1 uses GS ! alone, so both ways of setting size are exercised.
const std::string kSize2x2 = "\x1D\x21\x00\x1B\x68\x01\x1B\x57\x01"s;
const std::string kSize1x2 = "\x1D\x21\x00\x1B\x68\x00\x1B\x57\x01"s;  // height 1, width 2
const std::string kSize3x1 = "\x1D\x21\x02"s;                          // height 3, width 1
const std::string kFontB = "\x1B\x21\x02"s;

// A barcode: text position, height, module width, then GS k m data NUL.
std::string Barcode(char aSystem, const std::string& aData, bool aPrintText) {
  // The height byte 0x40 is 64 dots and the width is 3, values the job test reads back as
  // barHeight and moduleSize; the text position byte is 2 when text is printed.
  return "\x1D\x48"s + (aPrintText ? '\2' : '\0') + "\x1D\x68\x40\x1D\x77\x03\x1D\x6B"s + aSystem +
         aData + '\0';
}

std::string QRCode(const std::string& aData) {
  // The byte after GS 0x5F is the module size, read back as 1 here; the data runs up to a NUL.
  return "\x1D\x48\x00\x1D\x5F\x01\x1D\x4F\x00\x02\x00"s + aData + '\0';
}

// A 24 x 24 raster whose top-left and bottom-right pixels are black, at line spacing 0, ending
// with its CR LF and the CR LF of the chunk.
std::string Raster() {
  // The 72 bytes hold 24 x 24 one-bit pixels; the first byte's top bit and the last byte's bottom
  // bit are the two black corners.
  std::string rows(72, '\0');
  rows[0] = '\x80';
  rows[71] = '\x01';
  // Line spacing 0 before the raster makes its CR LF add no gap, and the closing ESC 0x32 restores
  // the default spacing, as the job test checks.
  return "\x1B\x33\x00\x1B\x2A\x00\x03\x03"s + rows + "\r\n\r\n\x1B\x32";
}

std::string Logo(int aKey) {
  // The logo is centred, and this command gives the marker a second number of 0.
  return kCentre + "\x1D\x2F\x00"s + static_cast<char>(aKey);
}

std::string Spaces(int aCount) {
  return std::string(static_cast<std::size_t>(aCount), ' ');
}

TEST(Toshiba4610Decoder, AJobWithEveryKindOfCommand) {
  TextStyle large;
  large.size = kSize2x2;
  large.align = kCentre;
  large.bold = true;
  TextStyle wide;
  wide.size = kSize1x2;
  wide.align = kRight;
  wide.reverse = true;
  wide.underline = true;
  TextStyle small;
  small.font = kFontB;
  TextStyle tall;
  tall.size = kSize3x1;
  TextStyle centred;
  centred.align = kCentre;
  // Table commands are repeated to show repeats are harmless, and the Latin table returns after
  // the Greek line; the ESC 0x31 before it sets the narrow spacing checked below.
  const std::string job =
      kInitialise + kLatinTable + kLatinTable + Text("TOTALE") + Text("TOTALE", large) +
      Text("EURO", wide) + Text("piccolo", small) + Text("ALTO", tall) +
      Text("Caff\x8A \x80 1,00") + "\x1B\x31" + kGreekTable + kGreekTable +
      Text("\xCA\xC1\xCB\xC7\xCC\xC5\xD1\xC1") + kLatinTable + kLatinTable + kCentre +
      Barcode('\x02', "800123456789", true) + kLeft + Barcode('\x04', "ABC123", false) + kCentre +
      QRCode("https://x.it/?a=1") + Text("https://x.it/?a=1", centred) + kLeft + Raster() +
      Logo(32) + kDrawer + Feed(3) + kCut;

  const auto items = DecodeToshiba4610(job);
  // The wide EURO line is 4 characters at width 2, so its 8 columns right-aligned leave 40 spaces;
  // the centred markers follow the same rule, with 20 characters giving 14 spaces and 22 giving
  // 13.
  EXPECT_EQ(PaperText(items),
            "\n"
            "          TOTALE\n"
            "[B   2x2] " +
                Spaces(18) +
                "TOTALE\n"
                "[ UR 2x1] " +
                Spaces(40) +
                "EURO\n"
                "          piccolo\n"
                "[    1x3] ALTO\n"
                "          Caff\xC3\xA8 \xC3\x87 1,00\n"
                "          \xCE\x9A\xCE\x91\xCE\x9B\xCE\x97\xCE\x9C\xCE\x95\xCE\xA1\xCE\x91\n" +
                Spaces(10 + 14) + "<EAN13 800123456789>\n" + "          <CODE39 ABC123>\n" +
                Spaces(10 + 13) + "<QR https://x.it/?a=1>\n" + Spaces(10 + 15) +
                "https://x.it/?a=1\n" +
                "          <image 24 x 24>\n"
                "\n" +
                Spaces(10 + 18) +
                "<logo 32 0>\n"
                "          <drawer>\n"
                "\n\n\n"
                "          ----- cut -----\n");

  // find returns the first item of a kind, so ean is the EAN13, and the item right after it is the
  // CODE39 barcode without text.
  const auto find = [&](PaperItem::Kind aKind) {
    return std::find_if(items.begin(), items.end(),
                        [&](const PaperItem& aItem) { return aItem.kind == aKind; });
  };
  const auto ean = find(PaperItem::Kind::kBarcode);
  ASSERT_NE(ean, items.end());
  EXPECT_EQ(ean->hriPosition, 2);
  EXPECT_EQ(ean->barHeight, 64);
  EXPECT_EQ(ean->moduleSize, 3);
  EXPECT_EQ(std::next(ean)->hriPosition, 0);
  const auto qr = find(PaperItem::Kind::kQRCode);
  ASSERT_NE(qr, items.end());
  EXPECT_EQ(qr->moduleSize, 1);
  const auto image = find(PaperItem::Kind::kImage);
  ASSERT_NE(image, items.end());
  EXPECT_EQ(image->image.Pixel(0, 0), platform::kBlack);
  EXPECT_EQ(image->image.Pixel(1, 0), platform::kWhite);
  EXPECT_EQ(image->image.Pixel(23, 23), platform::kBlack);
  EXPECT_EQ(image->image.Pixel(22, 23), platform::kWhite);
  // The line spacings: narrow from ESC 1, none for the raster's CR LF, default again after it.
  const auto greek = std::find_if(items.begin(), items.end(), [](const PaperItem& aItem) {
    return aItem.text.starts_with("\xCE\x9A");
  });
  ASSERT_NE(greek, items.end());
  EXPECT_EQ(greek->lineSpacing, 24);
  // The item right after the image is the line its CR LF ended, made while spacing was 0.
  EXPECT_EQ(std::next(image)->lineSpacing, 0);
  EXPECT_EQ(items.back().kind, PaperItem::Kind::kCut);
  // The feed lines before the cut use the default spacing restored after the raster.
  EXPECT_EQ(std::prev(items.end(), 2)->lineSpacing, kDefaultLineSpacing);
}

struct Case {
  const char* name;
  std::string bytes;
  std::string text;
};

class Toshiba4610DecoderCases : public ::testing::TestWithParam<Case> {};

TEST_P(Toshiba4610DecoderCases, JobText) {
  EXPECT_EQ(PaperText(DecodeToshiba4610(GetParam().bytes)), GetParam().text);
}

// Jobs that used a command and end without a CR get this marker, while plain text alone does not,
// as TextWithoutCr and PlainTextWithoutCr show.
const std::string kNoCr = "          <no carriage return at the end of the job>\n";

// CR, LF and CR LF each end one line, and CR CR adds an empty line; a feed or a cut first prints
// the waiting text, so ESC d 2 after AB gives AB and one empty line; a feed of 0 prints nothing;
// and a CR taken as a parameter ends no line.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, Toshiba4610DecoderCases,
    ::testing::Values(Case{"CrLfAndCrLf", "A\rB\nC\r\nD\r\r",
                           "          A\n          B\n          C\n          D\n\n"},
                      Case{"PlainTextWithoutCr", "RIGA", "          RIGA\n"},
                      Case{"TextWithoutCr", "\x1B\x47\x01RIGA", "[B      ] RIGA\n" + kNoCr},
                      Case{"LongLineWraps", std::string(50, 'x') + "\r",
                           "          " + std::string(48, 'x') + "\n          xx\n"},
                      Case{"FullLineThenCr", std::string(48, 'x') + "\rB\r",
                           "          " + std::string(48, 'x') + "\n          B\n"},
                      Case{"FeedPrintsTheWaitingLine", "AB\x1B\x64\x02", "          AB\n\n"},
                      Case{"FeedOfNothing", "\x1B\x64\x00"s, ""},
                      Case{"CutPrintsTheWaitingLine", "AB\x1B\x69",
                           "          AB\n          ----- cut -----\n"},
                      Case{"CrAsAParameterIsNoLineEnd", "\x1B\x33\r\nA\r", "\n          A\n"}),
    [](const auto& aInfo) { return std::string(aInfo.param.name); });

// Tables can change within a line, ESC @ returns to code page 858, 0x80 decodes through 858 like
// other high bytes, and an unknown table is reported before the pending line while the Greek table
// stays in force.
INSTANTIATE_TEST_SUITE_P(
    CodeTables, Toshiba4610DecoderCases,
    ::testing::Values(Case{"GreekThenLatinOnOneLine", kGreekTable + "\xC1" + kLatinTable + "\x8A\r",
                           "          \xCE\x91\xC3\xA8\n"},
                      Case{"InitialiseGoesBackTo858", kGreekTable + "\xC1\r\x1B\x40\x8A\r",
                           "          \xCE\x91\n          \xC3\xA8\n"},
                      Case{"Euro", "\x80\r", "          \xC3\x87\n"},
                      Case{"UnknownTableKeepsTheCurrentOne", kGreekTable + "\x1B\x74\x05\xC1\r",
                           "          <unknown code table 0x05>\n          \xCE\x91\n"}),
    [](const auto& aInfo) { return std::string(aInfo.param.name); });

// Tab is reported as unknown here, and a lone prefix gives truncated ESC or GS with no code; after
// an unknown barcode system its data reads as text and its NUL as an unknown control, reported
// ahead of ABC, and a raster of zero size gives the empty raster marker.
INSTANTIATE_TEST_SUITE_P(
    UnknownAndTruncated, Toshiba4610DecoderCases,
    ::testing::Values(
        Case{"UnknownEsc", "A\x1Bs1\r", "          <unknown ESC 0x73>\n          A1\n"},
        Case{"UnknownGs", "\x1D\x99", "          <unknown GS 0x99>\n"},
        Case{"UnknownControl", "\x10\x09", "          <unknown 0x10>\n          <unknown 0x09>\n"},
        Case{"LoneEsc", "\x1B", "          <truncated ESC>\n"},
        Case{"LoneGs", "\x1D", "          <truncated GS>\n"},
        Case{"SpacingWithoutValue", "\x1B\x33", "          <truncated ESC 0x33>\n"},
        Case{"SizeWithoutValue", "\x1D\x21", "          <truncated GS 0x21>\n"},
        Case{"ShortDrawer", "\x1B\x70\x30\x30", "          <truncated ESC 0x70>\n"},
        Case{"BadAlignment", "\x1B\x61\x07", "          <unknown alignment 0x07>\n"},
        Case{"BarcodeWithoutNul",
             "\x1D\x6B\x04"
             "ABC",
             "          <truncated GS 0x6B>\n"},
        Case{"UnknownBarcodeSystem",
             "\x1D\x6B\x09"
             "ABC\0"s,
             "          <unknown barcode system 0x09>\n          <unknown 0x00>\n"
             "          ABC\n" +
                 kNoCr},
        Case{"ShortQRHead", "\x1D\x4F\x00\x02"s, "          <truncated GS 0x4F>\n"},
        Case{"QRWithoutNul",
             "\x1D\x4F\x00\x02\x00"
             "abc"s,
             "          <truncated GS 0x4F>\n"},
        Case{"ShortRaster", "\x1B\x2A\x00\x01\x01"s + std::string(7, '\xFF'),
             "          <truncated ESC 0x2A>\n"},
        Case{"RasterMode", "\x1B\x2A\x01\x01\x01"s, "          <unknown raster mode 0x01>\n"},
        Case{"EmptyRaster", "\x1B\x2A\x00\x00\x05\r\n"s, "          <empty raster>\n"},
        Case{"LogoMode", "\x1D\x2F\x01\x05"s, "          <unknown logo mode 0x01>\n"},
        Case{"ShortLogo", "\x1D\x2F\x00"s, "          <truncated GS 0x2F>\n"}),
    [](const auto& aInfo) { return std::string(aInfo.param.name); });

TEST(Toshiba4610Decoder, PreviewDrawsTheCodes) {
  // Counts black pixels over the whole preview, which must be exactly kPaperDots wide.
  const auto blackPixels = [](const std::string& aJob) {
    const platform::Bitmap preview = PaperPreview(DecodeToshiba4610(aJob));
    EXPECT_EQ(preview.Width(), kPaperDots);
    int black = 0;
    for (int y = 0; y < preview.Height(); ++y) {
      for (int x = 0; x < preview.Width(); ++x) black += preview.Pixel(x, y) == platform::kBlack;
    }
    return black;
  };
  // Far more ink than a marker in text would take.
  EXPECT_GT(blackPixels(Barcode('\x02', "800123456789", false)), 5000);
  // The QR uses module size 8, so its modules cover far more dots than the barcode's threshold.
  EXPECT_GT(blackPixels("\x1D\x5F\x08\x1D\x4F\x00\x02\x00https://x.it/?a=1\0"s), 10000);
}

}  // namespace
}  // namespace zqrp::printer
