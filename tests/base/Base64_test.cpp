/*
 * Tests Base64 encoding with the standard '+' and '/' alphabet and '=' padding up to a multiple of
 * four characters, with no line breaks. It also checks that decoding gives back the original bytes
 * and that malformed text yields an empty optional.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqrp {
namespace {

// Copies the characters into a byte vector so they can be compared with what Base64Decode returns.
std::vector<unsigned char> Bytes(std::string_view aText) {
  return {aText.begin(), aText.end()};
}

TEST(Base64, EncodesTheRfc4648Vectors) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64Encode("fooba"), "Zm9vYmE=");
  EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
}

TEST(Base64, EncodesBinaryBytesWithTheStandardAlphabet) {
  const std::vector<unsigned char> bytes = {0x00, 0xFF, 0xFE, 0xFB, 0xEF, 0x80, 0x7F};
  EXPECT_EQ(Base64Encode(bytes), "AP/++++Afw==");
  EXPECT_EQ(Base64Encode(std::vector<unsigned char>{0xFB, 0xFF}), "+/8=");
  EXPECT_EQ(Base64Encode(std::vector<unsigned char>{0x00, 0x00, 0x00}), "AAAA");
}

TEST(Base64, LongInputStaysOnOneLine) {
  std::vector<unsigned char> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  const std::string text = Base64Encode(bytes);
  // 1000 bytes make 334 groups of three, the last one partial, and each group becomes four
  // characters: 334 × 4 = 1336.
  EXPECT_EQ(text.size(), 1336u);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Base64Decode(text), bytes);
}

TEST(Base64, DecodesWhatItEncodes) {
  for (const char* text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    EXPECT_EQ(Base64Decode(Base64Encode(text)), Bytes(text)) << text;
  }
  std::vector<unsigned char> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Base64, RejectsMalformedText) {
  // Refused inputs: lengths that are not a multiple of four, padding in the middle or too much of
  // it, blanks and line ends, the URL alphabet, and padding whose unused bits are not zero.
  for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zm-_",
                           "Zh==", "Zm9=", "=m9v"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zqrp
