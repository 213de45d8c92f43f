/*
 * Checks that Wide and Narrow convert both ways across ASCII runs of every length from 0 to 19.
 * Each of their one-pass ASCII paths therefore meets a character of two, three and four bytes at
 * every offset, including where Narrow's blocks of 8 units end just before, on or after one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Utf16Text.h"

namespace zqrp::test {
namespace {

// Runs of ASCII of every length around characters of two, three and four bytes.
TEST(Utf16Text, WideAndNarrowAroundAsciiRuns) {
  for (std::size_t run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const std::string ascii(run, 'a');
    const std::u16string wide(run, u'a');
    const std::string utf8 =
        ascii + "\xC3\xA8" + ascii + "\xE2\x82\xAC" + ascii + "\xF0\x9F\x98\x80" + ascii;
    const std::u16string utf16 = wide + u"\u00E8" + wide + u"\u20AC" + wide + u"\U0001F600" + wide;
    EXPECT_EQ(Wide(utf8), utf16);
    EXPECT_EQ(Narrow(utf16), utf8);
    EXPECT_EQ(Wide(ascii), wide);
    EXPECT_EQ(Narrow(wide), ascii);
    // NUL and 0x7F are the two ends of the ASCII range; the explicit lengths keep the NUL inside
    // the strings instead of ending them.
    EXPECT_EQ(Narrow(wide + std::u16string(u"\0\u007F", 2) + wide),
              ascii + std::string("\0\x7F", 2) + ascii);
    EXPECT_EQ(Wide(ascii + std::string("\0\x7F", 2) + ascii),
              wide + std::u16string(u"\0\u007F", 2) + wide);
  }
}

}  // namespace
}  // namespace zqrp::test
