#include "api/Bstr.h"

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
  // The position is found in the first bytes, inside a run of eight and after it.
  struct Case {
    std::size_t position;
    char bad;
  };
  for (const Case c : {Case{2, '\0'}, Case{13, '\0'}, Case{21, '\xFF'}, Case{3, '\x80'}}) {
    std::string text(40, 'a');
    text[c.position] = c.bad;
    const std::string expected =
        c.bad == '\0'
            ? "The request text contains a NUL character at position " + std::to_string(c.position)
            : "The request text is not valid UTF-8 at byte " + std::to_string(c.position);
    EXPECT_EQ(ErrorOf([&] { RequestTextFromUtf8(text); }), expected) << c.position;
  }
}

}  // namespace
}  // namespace zqrp
