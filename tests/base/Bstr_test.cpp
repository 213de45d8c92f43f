#include "base/Bstr.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace zqrp {
namespace {

using test::ErrorOf;

TEST(RequestTextFromUtf8Test, AcceptsUtf8AndReportsTheFirstBadByteWhereverItIs) {
  const std::string ascii = "<Receipt><Description>Caffe</Description></Receipt>";
  EXPECT_EQ(RequestTextFromUtf8(ascii), ascii);
  const std::string accented = "<r>perch\xC3\xA9 pi\xC3\xB9 \xE2\x82\xAC 1,00</r>";
  EXPECT_EQ(RequestTextFromUtf8(accented), accented);
  // The position is found wherever the bad byte is: in a block of sixteen, at its edges, in
  // the bytes after the last block.
  for (std::size_t position = 0; position < 40; ++position) {
    for (const char bad : {'\0', '\xFF', '\x80'}) {
      std::string text(40, 'a');
      text[position] = bad;
      const std::string expected =
          bad == '\0'
              ? "The request text contains a NUL character at position " + std::to_string(position)
              : "The request text is not valid UTF-8 at byte " + std::to_string(position);
      EXPECT_EQ(ErrorOf([&] { RequestTextFromUtf8(text); }), expected) << position;
    }
  }
}

}  // namespace
}  // namespace zqrp
