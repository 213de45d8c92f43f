#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "platform/EmbeddedResources.h"

namespace zqrp::platform {
namespace {

TEST(CodePage, SingleBytePagesBothWays) {
  struct Case {
    int page;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {1252, "\x80", "\xE2\x82\xAC"},          // euro sign
      {1252, "\xE8", "\xC3\xA8"},              // è
      {1253, "\xC1\xE8", "\xCE\x91\xCE\xB8"},  // Αθ
      {858, "\xD5", "\xE2\x82\xAC"},           // euro sign in 858
      {858, "\x8A", "\xC3\xA8"},               // è
      {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined
      {kCodePageUtf8, "\xC3\xA8", "\xC3\xA8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeFromCodePage(c.bytes, c.page), c.utf8) << c.page;
    EXPECT_EQ(EncodeToCodePage(c.utf8, c.page), c.bytes) << c.page;
  }
}

TEST(CodePage, CharactersOutsideThePageBecomeQuestionMarks) {
  EXPECT_EQ(EncodeToCodePage("a\xCE\xB1z", 1252), "a?z");
  EXPECT_THROW(EncodeToCodePage("a", 99999), Exception);
}

TEST(CodePage, Utf16) {
  std::string utf8;
  EXPECT_TRUE(Utf16ToUtf8(u"A\u00E8\u20AC\U0001F600", utf8));
  EXPECT_EQ(utf8, "A\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(utf8), u"A\u00E8\u20AC\U0001F600");
  std::size_t bad = 99;
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_FALSE(Utf16ToUtf8(lone, utf8, &bad));
  EXPECT_EQ(bad, 1u);
  EXPECT_EQ(utf8,
            "a\xEF\xBF\xBD"
            "b");
  const char16_t trailing[] = {u'a', 0xDC00, 0};
  EXPECT_FALSE(Utf16ToUtf8(trailing, utf8, &bad));
  EXPECT_EQ(bad, 1u);
}

TEST(CodePage, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(DecodeFromCodePage("a\xFF"
                               "b\xC3",
                               kCodePageUtf8),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  // An overlong form of "/" is not accepted as "/".
  EXPECT_EQ(DecodeFromCodePage("\xC0\xAF", kCodePageUtf8), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(EmbeddedResources, FoundByNameWithoutRegardToCase) {
  const auto table = FindResource("VERSION.TXT");
  ASSERT_TRUE(table.has_value());
  EXPECT_NE(table->find("$VERSION=1.46"), std::string_view::npos);
  EXPECT_TRUE(FindResource("version").has_value());
  EXPECT_FALSE(FindResource("missing.xml").has_value());
  EXPECT_FALSE(FindResource("").has_value());
}

}  // namespace
}  // namespace zqrp::platform
