/*
 * Checks conversion between UTF-8 and the single-byte code pages 1252, 1253 and 858, and between
 * UTF-8 and UTF-16. DecodeFromCodePage turns page bytes into UTF-8 and EncodeToCodePage turns
 * UTF-8 back into bytes, so each case runs both ways, and kCodePageUtf8 passes text through. The
 * UTF-16 tests surround multi-byte characters, bad sequences and NUL characters with ASCII runs of
 * many lengths, so each special character lands at many offsets.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"

namespace zqrp::platform {
namespace {

TEST(CodePage, SingleBytePagesBothWays) {
  struct Case {
    int page;
    std::string bytes;
    std::string utf8;
  };
  // The undefined 1252 bytes come out as the two-byte UTF-8 form of the code point with the same
  // value, and encode back to the same byte.
  const Case cases[] = {
      {1252, "\x80", "\xE2\x82\xAC"},          // euro sign
      {1252, "\xE8", "\xC3\xA8"},              // è
      {1253, "\xC1\xE8", "\xCE\x91\xCE\xB8"},  // Αθ
      {858, "\xD5", "\xE2\x82\xAC"},           // euro sign in 858
      {858, "\x8A", "\xC3\xA8"},               // è
      {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined
      {kCodePageUtf8, "\xC3\xA8", "\xC3\xA8"},
  };
  // Both directions for each case: encoding the decoded text must give back the original bytes.
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeFromCodePage(c.bytes, c.page), c.utf8) << c.page;
    EXPECT_EQ(EncodeToCodePage(c.utf8, c.page), c.bytes) << c.page;
  }
}

// Every byte from 0x80 of the code pages printers use, read as the system reads it: the same
// characters on every system the driver runs on (the bytes the page leaves undefined as the
// code points of their values).
TEST(CodePage, EveryByteOfThePrintersPages) {
  const struct {
    int page;
    std::vector<char32_t> characters;
  } pages[] = {
      {1252,
       {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0,
        0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6,
        0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1,
        0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC,
        0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
        0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2,
        0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED,
        0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8,
        0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF}},
      {1253,
       {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A,
        0x2039, 0x008C, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0098, 0x2122, 0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0,
        0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x2015, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6,
        0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, 0x0390, 0x0391,
        0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C,
        0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0x00D2, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,
        0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03B0, 0x03B1, 0x03B2,
        0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD,
        0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8,
        0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x00FF}},
      {858, {0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
             0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
             0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1,
             0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD,
             0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2,
             0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534,
             0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
             0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE,
             0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4,
             0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD,
             0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0,
             0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0}},

  };
  for (const auto& page : pages) {
    std::string bytes, expected;
    // Builds all 128 bytes from 0x80 to 0xFF in order, and the expected UTF-8 from the table entry
    // at b - 0x80, so each table needs exactly 128 entries.
    for (int b = 0x80; b <= 0xFF; ++b) {
      bytes += static_cast<char>(b);
      AppendUtf8(expected, page.characters[static_cast<std::size_t>(b - 0x80)]);
    }
    EXPECT_EQ(DecodeFromCodePage(bytes, page.page), expected) << page.page;
    // Encoding must invert decoding for every byte, the undefined ones included.
    EXPECT_EQ(EncodeToCodePage(expected, page.page), bytes) << page.page;
  }
}

TEST(CodePage, CharactersOutsideThePageBecomeQuestionMarks) {
  // A two-byte character the page lacks becomes a single '?', and the characters around it are
  // kept.
  EXPECT_EQ(EncodeToCodePage("a\xCE\xB1z", 1252), "a?z");
  // An unknown page number throws instead of falling back to another page.
  EXPECT_THROW(EncodeToCodePage("a", 99999), Exception);
}

// Runs of ASCII of every length around characters of two to four bytes, malformed bytes and
// NUL characters.
TEST(CodePage, Utf8ToUtf16AroundAsciiRuns) {
  for (std::size_t run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const std::string ascii(run, 'a');
    const std::u16string wide(run, u'a');
    EXPECT_EQ(Utf8ToUtf16(ascii), wide);
    EXPECT_EQ(Utf8ToUtf16(ascii + "\xC3\xA8" + ascii + "\xE2\x82\xAC" + ascii),
              wide + u"\u00E8" + wide + u"\u20AC" + wide);
    // A four-byte character becomes a surrogate pair, and a byte that cannot start a UTF-8
    // sequence becomes one U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80" + ascii + "\xFF" + ascii),
              u"\U0001F600" + wide + u"\uFFFD" + wide);
    // The string is built with an explicit length of 3 so the NUL is kept. NUL and 0x7F pass
    // through like other ASCII.
    EXPECT_EQ(Utf8ToUtf16(ascii + std::string("\0z\x7F", 3) + ascii),
              wide + std::u16string(u"\0z\u007F", 3) + wide);
  }
}

// Runs of ASCII of every length (and longer than the conversion's buffer) around characters of
// two to four bytes and unpaired surrogates.
TEST(CodePage, Utf16ToUtf8AroundAsciiRuns) {
  // Lengths on each side of 8 and 256, and one of 600.
  for (const std::size_t run : {0, 1, 2, 7, 8, 9, 255, 256, 257, 600}) {
    SCOPED_TRACE(run);
    const std::string ascii(run, 'a');
    const std::u16string wide(run, u'a');
    // The output starts non-empty to show it is replaced, not appended to.
    std::string utf8 = "old";
    // bad starts at 99 to show that a successful conversion leaves it untouched.
    std::size_t bad = 99;
    EXPECT_TRUE(Utf16ToUtf8(wide + u"\u00E8" + wide + u"\U0001F600" + wide, utf8, &bad));
    EXPECT_EQ(utf8, ascii + "\xC3\xA8" + ascii + "\xF0\x9F\x98\x80" + ascii);
    EXPECT_EQ(bad, 99u);
    const char16_t lone[] = {0xDC00, 0};
    // A lone low surrogate makes the result false, but conversion goes on: it becomes U+FFFD and
    // the rest, NUL included, is still written.
    EXPECT_FALSE(Utf16ToUtf8(wide + lone + wide + std::u16string(u"\0z", 2), utf8, &bad));
    EXPECT_EQ(utf8, ascii + "\xEF\xBF\xBD" + ascii + std::string("\0z", 2));
    // bad is the index of the unpaired unit, just after the first run.
    EXPECT_EQ(bad, run);
  }
}

TEST(CodePage, Utf16) {
  std::string utf8;
  EXPECT_TRUE(Utf16ToUtf8(u"A\u00E8\u20AC\U0001F600", utf8));
  EXPECT_EQ(utf8, "A\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(utf8), u"A\u00E8\u20AC\U0001F600");
  std::size_t bad = 99;
  // A high surrogate followed by 'b' is unpaired. bad is its index, 1, and 'b' is kept after the
  // replacement.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_FALSE(Utf16ToUtf8(lone, utf8, &bad));
  EXPECT_EQ(bad, 1u);
  EXPECT_EQ(utf8,
            "a\xEF\xBF\xBD"
            "b");
  // A low surrogate with no high one before it is also reported at its own index.
  const char16_t trailing[] = {u'a', 0xDC00, 0};
  EXPECT_FALSE(Utf16ToUtf8(trailing, utf8, &bad));
  EXPECT_EQ(bad, 1u);
}

TEST(CodePage, MalformedUtf8BecomesReplacementCharacters) {
  // A byte that cannot start a sequence, and a lead byte with no continuation at the end, each
  // become one replacement character.
  EXPECT_EQ(DecodeFromCodePage("a\xFF"
                               "b\xC3",
                               kCodePageUtf8),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  // An overlong form of "/" is not accepted as "/".
  EXPECT_EQ(DecodeFromCodePage("\xC0\xAF", kCodePageUtf8), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zqrp::platform
