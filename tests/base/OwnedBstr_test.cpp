/*
 * Checks that kOwnedBstr converts UTF-8 into UTF-16 units with a length and a terminating zero
 * unit, and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Bstr.h"

namespace zqrp {
namespace {

std::u16string Units(const kOwnedBstr& aText) {
  return std::u16string(BstrView(aText.get()));
}

TEST(OwnedBstr, FromUtf8) {
  // Padding of 0 to 19 'a' on both sides moves the special characters through many offsets and
  // total lengths.
  for (std::size_t run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const std::string ascii(run, 'a');
    const std::u16string wide(run, u'a');
    const kOwnedBstr plain(ascii + "<x y=\"1\"/>\x7F" + ascii);
    EXPECT_EQ(Units(plain), wide + u"<x y=\"1\"/>\u007F" + wide);
    // The middle part is 11 units: ten for the tag and one for the \x7F.
    EXPECT_EQ(BstrLength(plain.get()), 2 * run + 11);
    const kOwnedBstr accented(ascii + "caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80" + ascii);
    EXPECT_EQ(Units(accented), wide + u"caff\u00E8 \u20AC \U0001F600" + wide);
    EXPECT_EQ(accented.Text(), ascii + "caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80" + ascii);
    const kOwnedBstr malformed(ascii + "\xFF" + ascii);
    // A malformed byte becomes a single replacement character.
    EXPECT_EQ(Units(malformed), wide + u"\uFFFD" + wide);
  }
  const kOwnedBstr nul(std::string("a\0b", 3));
  // An embedded NUL is kept and counted, and a zero unit still follows the three units.
  EXPECT_EQ(Units(nul), std::u16string(u"a\0b", 3));
  EXPECT_EQ(nul.get()[3], u'\0');
  const kOwnedBstr empty{std::string_view()};
  // Even an empty input yields a buffer, holding only the terminator.
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(BstrLength(empty.get()), 0u);
  EXPECT_EQ(empty.get()[0], u'\0');
  EXPECT_EQ(empty.Text(), "");
}

}  // namespace
}  // namespace zqrp
