/*
 * Checks text buffers that carry their byte size and a closing NUL. AllocateBstrUnits makes room
 * for a count of 16-bit units, AllocateBstr copies a count of them, BstrBytes reports the size in
 * bytes, and FreeBstrMemory releases either.
 */
#include "platform/BstrMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zqrp::platform {
namespace {

TEST(BstrMemory, UnitsForTheCallerToFill) {
  char16_t* const text = AllocateBstrUnits(3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BstrBytes(text), 6u);
  EXPECT_EQ(text[3], u'\0');
  text[0] = u'a';
  text[1] = u'\u00E8';
  text[2] = u'z';
  EXPECT_EQ(std::u16string(text), u"a\u00E8z");
  FreeBstrMemory(text);

  char16_t* const empty = AllocateBstrUnits(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(BstrBytes(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  FreeBstrMemory(empty);

  // A count too large yields nullptr instead of throwing.
  EXPECT_EQ(AllocateBstrUnits(std::numeric_limits<std::uint32_t>::max()), nullptr);
}

TEST(BstrMemory, CopiedText) {
  // Only the first two units are copied, and a NUL follows them.
  char16_t* const text = AllocateBstr(u"abc", 2);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BstrBytes(text), 4u);
  EXPECT_EQ(std::u16string(text), u"ab");
  FreeBstrMemory(text);
}

}  // namespace
}  // namespace zqrp::platform
