/*
 * Checks the ESC/POS decoder end to end: a fixture drives the ESC/POS print driver to build a job,
 * DecodeEscPos turns the raw bytes into paper items, and PaperText or PaperPreview renders those
 * items so they can be compared. In the text form each printed line starts with a ten-character
 * column, blank for plain text or holding bracketed tags for style, size and alignment, followed
 * by the line laid out on 48 columns. Each fixture test opens a document and a page in SetUp
 * before adding content, and the driver holds the whole job in RawBytes until it is decoded.
 */
#include "printer/EscPosDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "printdrivers/PrintDriverEscPos.h"

namespace zqrp::printer {
namespace {

using namespace std::string_literals;

class EscPosDecoder : public ::testing::Test {
 protected:
  // Every fixture job starts with these two calls, so its decoded text begins with kBlank.
  void SetUp() override {
    fDriver.BeginDocument();
    fDriver.BeginPage();
  }
  // The job with a line feed at its end, as the next chunk would add.
  std::string Text() const { return PaperText(DecodeEscPos(fDriver.RawBytes() + "\r\n")); }
  // Position and unit are fixed at zero and millimetres because only the decoded line layout is
  // compared; the defaults give left-aligned, 1 x 1, black text in font A with no effects.
  void AddText(const std::string& aText, zqPDJustification aJustification = pdj_left,
               int aHeight = 1, int aWidth = 1, zqPDColor aColor = pdc_Black,
               zqPDTextEffectSet aEffects = {}, const std::string& aFont = "A") {
    fDriver.AddText(0, 0, pdl_mm, aText, aFont, aHeight, aWidth, 0, aColor, aJustification,
                    aEffects, false);
  }
  kPrintDriverEscPos fDriver;
};

const std::string kBlank = "\n";  // the line feed after ESC @ and other commands

TEST_F(EscPosDecoder, TextStylesAndAlignment) {
  AddText("Caff\xC3\xA8");
  AddText("TOTALE", pdj_center, 2, 2, pdc_Black, {pdte_bold});
  AddText("EURO 1,00", pdj_right, 1, 1, pdc_White, {pdte_underline});
  AddText("piccolo", pdj_left, 1, 1, pdc_Black, {}, "B");
  // Centring counts the doubled width: TOTALE at 2x2 covers 12 of 48 columns, so (48 - 12) / 2 =
  // 18 spaces precede it, and the 9 columns of EURO 1,00 right-aligned leave 39. White text and
  // underline show as letters in the tag, while font B adds none.
  EXPECT_EQ(Text(), kBlank + "          Caff\xC3\xA8\n" + "[B   2x2] " + std::string(18, ' ') +
                        "TOTALE\n" + "[ UR    ] " + std::string(39, ' ') + "EURO 1,00\n" +
                        "          piccolo\n");
}

TEST_F(EscPosDecoder, LongLinesWrapAtThePaperWidth) {
  AddText(std::string(50, 'x'));
  AddText(std::string(30, 'y'), pdj_left, 1, 2);
  // A 50-character line wraps after 48 columns, leaving 2; at double width only 24 characters fit,
  // so 30 y's split into 24 and 6, and the tag reads 2x1 as width by height.
  EXPECT_EQ(Text(), kBlank + std::string(10, ' ') + std::string(48, 'x') + "\n" +
                        std::string(10, ' ') + "xx\n" + "[    2x1] " + std::string(24, 'y') + "\n" +
                        "[    2x1] yyyyyy\n");
}

TEST_F(EscPosDecoder, AFullLineEndedByALineFeedLeavesNoBlankLine) {
  AddText(std::string(48, 'x'));
  AddText("next");
  // Text that exactly fills 48 columns already ends its line, so the line feed after it must not
  // add an empty line before next.
  EXPECT_EQ(Text(), kBlank + std::string(10, ' ') + std::string(48, 'x') + "\n" +
                        std::string(10, ' ') + "next\n");
}

TEST_F(EscPosDecoder, SettingsPrintNothing) {
  fDriver.SetLineSpacing(pdls_Narrow);
  fDriver.SetLineSpacing(pdls_Zero);
  fDriver.SetLineSpacing(pdls_Normal);
  fDriver.SetCharacterSet("it");
  fDriver.SetCodePage("");
  AddText("A");
  // Spacing, character-set and code-page commands, including an empty code page, must decode to no
  // line and no marker.
  EXPECT_EQ(Text(), kBlank + "          A\n");
}

TEST_F(EscPosDecoder, Barcodes) {
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_Ean13, "800123456789", true, 0, pdj_center, 1);
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_Code128, "AB-12", false, 0, pdj_left, 1);
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_Interleaved2of5, "1234", false, 0, pdj_left, 1);
  const auto items = DecodeEscPos(fDriver.RawBytes());
  std::vector<const PaperItem*> barcodes;
  for (const auto& item : items) {
    if (item.kind == PaperItem::Kind::kBarcode) barcodes.push_back(&item);
  }
  ASSERT_EQ(barcodes.size(), 3u);
  EXPECT_EQ(barcodes[0]->hriPosition, 2);
  EXPECT_EQ(barcodes[0]->barHeight, 95 - 30);  // 12 mm at 203 dpi, less the text
  EXPECT_EQ(barcodes[2]->moduleSize, 2);
  const std::string text = PaperText(items);
  // The EAN13 marker is 20 characters, so centring on 48 columns gives (48 - 20) / 2 = 14 spaces
  // after the ten-character column.
  EXPECT_NE(text.find("\n" + std::string(10 + 14, ' ') + "<EAN13 800123456789>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n          <CODE128 AB-12>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n          <ITF 1234>\n"), std::string::npos) << text;
  // None of the three barcode commands may fall back to an unknown marker.
  EXPECT_EQ(text.find("<unknown"), std::string::npos) << text;
}

TEST_F(EscPosDecoder, QRCodeWithItsText) {
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_QrCode, "https://x.it/?a=1", true, 0, pdj_center, 1);
  const std::string text = Text();
  EXPECT_NE(text.find("<QR https://x.it/?a=1>\n"), std::string::npos) << text;
  // The human-readable text prints as its own centred line: 17 characters give (48 - 17) / 2 =
  // 15.5, rounded down to 15 spaces.
  EXPECT_NE(text.find("               https://x.it/?a=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("<unknown"), std::string::npos) << text;
}

TEST_F(EscPosDecoder, PicturesLinesAndLogos) {
  // A black top row and one black bottom-right pixel let the decoded image be checked for
  // orientation and for padding beyond 30 x 50.
  platform::Bitmap picture(30, 50);
  picture.FillRect(0, 0, 30, 1, platform::kBlack);
  picture.FillRect(29, 49, 30, 50, platform::kBlack);
  fDriver.AddBitmap(0, 0, pdl_dots, 30, 50, picture, pdj_center);
  fDriver.AddNVImage(32, 33);
  const auto items = DecodeEscPos(fDriver.RawBytes());
  const auto image = std::find_if(items.begin(), items.end(), [](const PaperItem& aItem) {
    return aItem.kind == PaperItem::Kind::kImage;
  });
  ASSERT_NE(image, items.end());
  // The decoded raster is larger than the 30 x 50 picture; pixels outside the picture read white,
  // as the check at (30, 49) shows.
  ASSERT_EQ(image->image.Width(), 48);
  ASSERT_EQ(image->image.Height(), 72);
  EXPECT_EQ(image->image.Pixel(0, 0), platform::kBlack);
  EXPECT_EQ(image->image.Pixel(29, 49), platform::kBlack);
  EXPECT_EQ(image->image.Pixel(30, 49), platform::kWhite);
  EXPECT_EQ(image->image.Pixel(0, 1), platform::kWhite);
  // Image and logo markers are centred as text: "<image 48 x 72>" is 15 characters, giving 16
  // spaces, and "<logo 32 33>" is 12, giving 18, with an empty line between them.
  EXPECT_EQ(PaperText(items), kBlank + std::string(10 + 16, ' ') + "<image 48 x 72>\n\n" +
                                  std::string(10 + 18, ' ') + "<logo 32 33>\n");
}

TEST_F(EscPosDecoder, CutsOfBothDialects) {
  // With the cutter mode set, EndPage ends the job with a cut, which decodes to the cut line after
  // the text.
  fDriver.SetPrintMode(pdpm_cutter);
  AddText("FINE");
  fDriver.EndPage();
  EXPECT_EQ(PaperText(DecodeEscPos(fDriver.RawBytes())),
            kBlank + "          FINE\n          ----- cut -----\n");

  // Restarting the document drops the earlier bytes, as the single FINE line shows, and the
  // bixolon dialect must decode to the same paper.
  fDriver.BeginDocument();
  fDriver.SetDialect("bixolon");
  fDriver.BeginPage();
  AddText("FINE");
  fDriver.EndPage();
  EXPECT_EQ(PaperText(DecodeEscPos(fDriver.RawBytes())),
            kBlank + "          FINE\n          ----- cut -----\n");

  // A three-byte cut takes the next byte as its feed: what follows it is text.
  const std::string threeByteCut = "\x1d\x56\x41\x1b\x61\x30";
  // The leftover a0 has no line feed after it, so the decoder prints it and then appends its
  // end-of-job marker.
  EXPECT_EQ(PaperText(DecodeEscPos(threeByteCut)),
            "          ----- cut -----\n          a0\n"
            "          <no line feed at the end of the job>\n");
}

TEST_F(EscPosDecoder, DrawerAndTabs) {
  fDriver.OpenDrawer();
  // ESC D sets tab stops at columns 4 and 10, ended by NUL: a sits at 0, b moves to 4, c to 10,
  // and the third tab finds no further stop and adds nothing, so cd stay together.
  const std::string tabs =
      "\x1B"
      "D\x04\x0A\x00"
      "a\tb\tc\td\r\n"s;
  const auto items = DecodeEscPos(fDriver.RawBytes() + tabs);
  EXPECT_EQ(PaperText(items), kBlank + "          <drawer>\n          a   b     cd\n");
}

TEST_F(EscPosDecoder, UnknownAndTruncatedCommandsAreReported) {
  // Unknown commands are reported on their own lines ahead of the pending text A1Z, which prints
  // at the CR LF; GS ( k with a length of 3 consumes its three parameter bytes, and the cut-off
  // ESC * is reported as truncated.
  const std::string bytes = "A\x1Bs1\x1D\x99Z\x10\r\n\x1D(k\x03\x00\x32\x41\x00\x1B*!\x10"s;
  EXPECT_EQ(PaperText(DecodeEscPos(bytes)),
            "          <unknown ESC 0x73>\n"
            "          <unknown GS 0x99>\n"
            "          <unknown 0x10>\n"
            "          A1Z\n"
            "          <unknown GS ( k 0x32 0x41>\n"
            "          <truncated ESC 0x2A>\n");
}

TEST(EscPosDecoderPlainText, LinesInCodePage858) {
  // Bytes above 0x7F are read through code page 858 and written as UTF-8; a bare LF ends a line
  // like CR LF, and a plain-text job ending without a line feed still prints its last line with no
  // end-of-job marker.
  const std::string bytes = "RIGA 1\r\nCaff\x8A\r\n\nultima";
  EXPECT_EQ(PaperText(DecodeEscPos(bytes)),
            "          RIGA 1\n          Caff\xC3\xA8\n\n          ultima\n");
}

TEST_F(EscPosDecoder, PreviewIsAPictureOfThePaper) {
  AddText("TOTALE", pdj_center, 2, 2, pdc_White, {pdte_bold});
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_Ean13, "800123456789", true, 0, pdj_center, 1);
  fDriver.AddBarcode(0, 0, pdl_mm, 2, 12, pdbt_QrCode, "ABC", false, 0, pdj_center, 1);
  fDriver.SetPrintMode(pdpm_cutter);
  fDriver.EndPage();
  const platform::Bitmap preview = PaperPreview(DecodeEscPos(fDriver.RawBytes()));
  // The preview is as wide as the paper in dots, 576.
  EXPECT_EQ(preview.Width(), 576);
  EXPECT_GT(preview.Height(), 48 + 96 + 87);
  // The reverse text: a black box of 6 characters of 24 dots in the middle of the paper, here
  // under the baseline.
  int black = 0;
  for (int x = 0; x < 576; ++x) black += preview.Pixel(x, 8 + 30 + 2 * 21) == platform::kBlack;
  EXPECT_EQ(black, 6 * 24);
}

}  // namespace
}  // namespace zqrp::printer
