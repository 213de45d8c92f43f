#include "device/ReceiptImage.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <memory>
#include <string>

#include "base/Base64.h"
#include "platform/TextImage.h"

namespace zqrp {
namespace {

struct TjDestroy {
  void operator()(void* aHandle) const { tjDestroy(aHandle); }
};

struct JpegSize {
  int width = 0;
  int height = 0;
};

// The size of the JPEG in a Base64 text.
JpegSize SizeOf(const std::string& aBase64) {
  const auto jpeg = Base64Decode(aBase64);
  JpegSize size;
  if (!jpeg || jpeg->size() < 2) {
    ADD_FAILURE() << "not Base64 of a JPEG";
    return size;
  }
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  std::unique_ptr<void, TjDestroy> decoder(tjInitDecompress());
  int subsampling = 0;
  int colorspace = 0;
  EXPECT_EQ(tjDecompressHeader3(decoder.get(), jpeg->data(), jpeg->size(), &size.width,
                                &size.height, &subsampling, &colorspace),
            0);
  return size;
}

std::string ReceiptText(int aLines, const char* aBreak) {
  std::string text;
  for (int i = 0; i < aLines; ++i) {
    text += "ARTICOLO " + std::to_string(i) + "            1,99 B";
    text += aBreak;
  }
  return text;
}

int LineHeight() {
  return platform::MeasureTextLine("X").height * 13 / 10;
}

TEST(ReceiptImage, EmptyTextGivesNoImage) {
  EXPECT_EQ(RenderReceiptImage(""), "");
}

TEST(ReceiptImage, IsOneLineOfBase64OfAJpeg) {
  const std::string image = RenderReceiptImage(ReceiptText(40, "\r\n"));
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(image.size() % 4, 0u);
  const JpegSize size = SizeOf(image);
  EXPECT_EQ(size.height, LineHeight() * 43);
  EXPECT_EQ(size.width, platform::MeasureTextLine("ARTICOLO 39            1,99 B").width + 20);
}

TEST(ReceiptImage, AnyLineBreakSplitsLines) {
  const std::string crlf = RenderReceiptImage("UNO\r\nDUE\r\nTRE");
  EXPECT_EQ(RenderReceiptImage("UNO\nDUE\nTRE"), crlf);
  EXPECT_EQ(RenderReceiptImage("UNO\rDUE\rTRE\r\n"), crlf);
  EXPECT_EQ(SizeOf(crlf).height, LineHeight() * 6);
}

TEST(ReceiptImage, LineBreakAloneIsOneEmptyLine) {
  const JpegSize size = SizeOf(RenderReceiptImage("\n"));
  EXPECT_EQ(size.height, LineHeight() * 4);
  EXPECT_EQ(size.width, 20);
}

TEST(ReceiptImage, ItalianText) {
  const std::string text = "Caff\xC3\xA8 e brioche\nGrazie e arrivederci, a pi\xC3\xB9 tardi!";
  EXPECT_EQ(SizeOf(RenderReceiptImage(text)).width,
            platform::MeasureTextLine("Grazie e arrivederci, a piu tardi!").width + 20);
}

}  // namespace
}  // namespace zqrp
