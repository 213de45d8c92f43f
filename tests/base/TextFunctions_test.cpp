/*
 * Checks the text, date and XML helpers by comparing their results with expected strings, mostly
 * table by table. Date formatting is given explicit regional settings, so each case fixes the
 * separators and names it expects. Exhaustive loops cover byte-level case folding and every
 * placement of a searched part. The XML cases cover escaping, which documents are accepted,
 * refusal through Exception with its message, and CR LF output.
 */
#include "base/TextFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/Xml.h"
#include "platform/Regional.h"

namespace zqrp {
namespace {

TEST(GetTokenTest, SplitsAtTheDelimiter) {
  struct Case {
    const char* text;
    int index;
    char delimiter;
    bool rest;
    const char* token;
  };
  // The index starts at 1. With rest set, the token and everything after it are returned, for
  // example ("name=x=y", 2, '=', true) gives "x=y". An index of 0, a negative one or one past the
  // last token gives "", and so does a token between two adjacent delimiters.
  const std::vector<Case> cases = {
      {"a:b:c", 1, ':', false, "a"},
      {"a:b:c", 2, ':', false, "b"},
      {"a:b:c", 3, ':', false, "c"},
      {"a:b:c", 4, ':', false, ""},
      {"a:b:c", 1, ':', true, "a:b:c"},
      {"a:b:c", 2, ':', true, "b:c"},
      {"a:b:c", 3, ':', true, "c"},
      {"a:b:c", 4, ':', true, ""},
      {"a:b", 3, ':', false, ""},
      {"a:b", 0, ':', false, ""},
      {"a:b", 0, ':', true, ""},
      {"a:b", -1, ':', false, ""},
      {"name=x=y", 1, '=', false, "name"},
      {"name=x=y", 2, '=', true, "x=y"},
      {"name=x=y", 2, '=', false, "x"},
      {"a::c", 2, ':', false, ""},
      {"a::c", 3, ':', false, "c"},
      {"a:", 2, ':', false, ""},
      {"a:", 2, ':', true, ""},
      {"abc", 1, ':', false, "abc"},
      {"", 1, ':', false, ""},
      {"a;b", 2, ':', false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetToken(c.text, c.index, c.delimiter, c.rest), c.token)
        << "GetToken(\"" << c.text << "\", " << c.index << ", '" << c.delimiter << "', " << c.rest
        << ")";
  }
  EXPECT_EQ(GetToken("a:b:c", 2, ':'), "b");  // without rest by default
}

TEST(TextFunctionsTest, BooleanAndCurrencyTexts) {
  EXPECT_EQ(BooleanToText(true), "True");
  EXPECT_EQ(BooleanToText(false), "False");
  // The integer is in ten-thousandths: 125000 / 10000 = 12.5, written with a point and without
  // trailing zeros, and -2500 gives -0.25.
  EXPECT_EQ(CurrencyToPointText(125000), "12.5");
  EXPECT_EQ(CurrencyToPointText(-2500), "-0.25");
}

TEST(FormatDateTest, ShortDateFollowsTheRegionalSettings) {
  const DateTime date = DateTime::FromDate(2025, 2, 5);
  const auto italian = platform::RegionalSettings::Italian();
  const auto classic = platform::RegionalSettings::Classic();
  EXPECT_EQ(FormatShortDate(date, italian), "05/02/2025");
  // Italian puts the day first with a four-digit year, while Classic puts the month first with a
  // two-digit year.
  EXPECT_EQ(FormatShortDate(date, classic), "02/05/25");

  auto dotted = italian;
  dotted.dateSeparator = ".";
  // The "/" in the short format stands for the date separator, so changing only the separator
  // gives dots.
  EXPECT_EQ(FormatShortDate(date, dotted), "05.02.2025");
  dotted.shortDateFormat = "yyyy/mm/dd";
  dotted.dateSeparator = "-";
  EXPECT_EQ(FormatShortDate(date, dotted), "2025-02-05");
}

TEST(FormatDateTest, Pictures) {
  // 2025-02-05 is a Wednesday, 2024-12-29 a Sunday, 1899-12-30 a Saturday and 1899-12-24 a
  // Sunday before the zero date.
  const DateTime wednesday = DateTime::FromParts({2025, 2, 5, 18, 30, 0, 0});
  // Classic and Italian supply English and Italian day and month names; in times, n is the
  // minutes, because m is the month, and z is the milliseconds.
  const auto classic = platform::RegionalSettings::Classic();
  const auto italian = platform::RegionalSettings::Italian();
  struct Case {
    DateTime date;
    const char* picture;
    const platform::RegionalSettings* regional;
    const char* text;
  };
  // Letters match in either case. One d or m gives no padding and two pad to two digits; three
  // give the short name and four or more the full name. One or two y give two digits, while three
  // or four give the full year. Text in double or single quotes is copied without its quotes, and
  // an unclosed quote copies the rest. The zero DateTime is 1899-12-30, and days before it and
  // year 1 still get their weekday.
  const std::vector<Case> cases = {
      {wednesday, "d/m/yy", &classic, "5/2/25"},
      {wednesday, "dd/mm/yyyy", &classic, "05/02/2025"},
      {wednesday, "DD/MM/YYYY", &classic, "05/02/2025"},
      {wednesday, "yyy", &classic, "2025"},
      {wednesday, "y", &classic, "25"},
      {wednesday, "ddd d mmm", &classic, "Wed 5 Feb"},
      {wednesday, "dddd, mmmm d, yyyy", &classic, "Wednesday, February 5, 2025"},
      {wednesday, "dddd d mmmm yyyy", &italian, "mercoledì 5 febbraio 2025"},
      {wednesday, "ddd dd mmm", &italian, "mer 05 feb"},
      {wednesday, "ddddd", &classic, "Wednesday"},
      {wednesday, "mmmmm", &classic, "February"},
      {wednesday, "dd-mm-yyyy", &classic, "05-02-2025"},
      {wednesday, "yyyymmdd", &classic, "20250205"},
      {wednesday, "//", &italian, "//"},
      {wednesday, "\"day\" d", &classic, "day 5"},
      {wednesday, "'dd mm' dd", &classic, "dd mm 05"},
      {wednesday, "\"\"dd", &classic, "05"},
      {wednesday, "dd 'open", &classic, "05 open"},
      {wednesday, "", &classic, ""},
      {DateTime::FromDate(2024, 12, 29), "dddd", &classic, "Sunday"},
      {DateTime::FromDate(2024, 12, 29), "dddd", &italian, "domenica"},
      {DateTime(), "ddd mm/dd/yyyy", &classic, "Sat 12/30/1899"},
      {DateTime::FromParts({1899, 12, 24, 12, 0, 0, 0}), "dddd", &classic, "Sunday"},
      {DateTime::FromDate(1899, 12, 29), "ddd", &classic, "Fri"},
      {DateTime::FromDate(1, 1, 1), "ddd yyyy", &classic, "Mon 0001"},
      {DateTime::FromDate(2025, 12, 1), "mmm mmmm", &italian, "dic dicembre"},
      // Times: one letter without padding, two (or three for milliseconds) with it.
      {DateTime::FromParts({2025, 2, 5, 9, 7, 3, 45}), "h:n:s z", &classic, "9:7:3 45"},
      {DateTime::FromParts({2025, 2, 5, 9, 7, 3, 45}), "hh:nn:ss.zzz", &classic, "09:07:03.045"},
      {DateTime::FromParts({2025, 2, 5, 23, 59, 58, 999}), "dd-mm-yyyy hh:nn", &classic,
       "05-02-2025 23:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDatePicture(c.date, c.picture, *c.regional), c.text)
        << FormatIsoDateTime(c.date) << " '" << c.picture << "'";
  }
}

TEST(CaseTest, ChangesAndComparesAsciiLetters) {
  // Only A-Z and a-z change; accented letters, digits and the bytes next to the letter ranges stay
  // as they are.
  EXPECT_EQ(LowerCase("AbC-123 ÀÉ z"), "abc-123 ÀÉ z");
  EXPECT_EQ(UpperCase("AbC-123 àé z"), "ABC-123 àé Z");
  EXPECT_EQ(LowerCase(""), "");
  EXPECT_EQ(UpperCase("@[`{"), "@[`{");  // the neighbours of the letters stay
  EXPECT_EQ(LowerCase("@[`{"), "@[`{");

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // ASCII letters compare equal in either case, and anything else must be identical. So "à" and
  // "À" differ, and so do "@" and "`", "[" and "{", and the two non-ASCII byte runs, even though
  // each pair differs the way the two cases of a letter do. A difference in length fails either
  // way round.
  const std::vector<Case> cases = {
      {"Version", "VERSION", true},
      {"abc", "abc", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"@", "`", false},
      {"[", "{", false},
      {"à", "À", false},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", true},
      {"DiscountAmountOnSubtotal", "discountamountonsubtotal", true},
      {"productsale1", "PRODUCTSALE2", false},
      {"@@@@[[[[@@@@", "````{{{{````", false},
      {"\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1", "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << "'" << c.a << "' '" << c.b << "'";
    // Both orders are checked, so the result cannot depend on which text comes first.
    EXPECT_EQ(SameText(c.b, c.a), c.same) << "'" << c.b << "' '" << c.a << "'";
  }
  // Every pair of bytes, in a text long enough to be compared eight bytes at a time and in its
  // last byte, against the rule: equal, or both the same ASCII letter in either case.
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      // fold lowers only A-Z, which gives the expected answer for each pair of bytes.
      const auto fold = [](int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
      const bool same = fold(x) == fold(y);
      std::string a(9, static_cast<char>(x));
      std::string b(9, static_cast<char>(y));
      ASSERT_EQ(SameText(a, b), same) << x << " " << y;
      // Here eight letters that match only by case come before the byte under test, so the last
      // byte is compared after a block that needs folding.
      a = "abcdefgh" + std::string(1, static_cast<char>(x));
      b = "ABCDEFGH" + std::string(1, static_cast<char>(y));
      ASSERT_EQ(SameText(a, b), same) << x << " " << y;
    }
  }
}

TEST(Utf8Test, CountsAndCutsCharacters) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  // Counts are of code points: "€" is three bytes but one character, and "😀" is four bytes but
  // one.
  const std::vector<Case> counts = {
      {"", 0},
      {"abc", 3},
      {"caffè", 5},
      {"perché più", 10},
      {"€", 1},
      {"a€b", 3},
      {"😀x", 2},
      // Longer texts, counted eight bytes at a time, with characters across the eight.
      {"abcdefghijklmnopqrstuvwxyz", 26},
      {"perché più caffè con l'€ è già così", 35},
      {"😀😀😀😀😀😀😀😀😀", 9},
      {"1234567€", 8},
      {"1234567è12345678", 16},
  };
  for (const Case& c : counts) {
    EXPECT_EQ(CharacterCount(c.text), c.count) << c.text;
  }

  struct CutCase {
    const char* text;
    std::size_t count;
    const char* left;
  };
  // Cuts keep whole characters, so ("a€b", 2) gives "a€", and a count beyond the length returns
  // the whole text.
  const std::vector<CutCase> cuts = {
      {"caffè", 5, "caffè"}, {"caffè", 4, "caff"},
      {"caffè", 9, "caffè"}, {"èèè", 2, "èè"},
      {"èèè", 0, ""},        {"a€b", 2, "a€"},
      {"a€b", 1, "a"},       {"😀x", 1, "😀"},
      {"", 3, ""},           {"perché più", 8, "perché p"},
  };
  for (const CutCase& c : cuts) {
    EXPECT_EQ(LeftCharacters(c.text, c.count), c.left) << c.text << " " << c.count;
  }
}

// Every place of the part, at every offset from a sixteen- and a thirty-two-byte step, near the
// end, and parts whose first bytes match without the rest.
TEST(ContainsTextTest, FindsThePartAnywhere) {
  const std::string filler(100, '<');
  for (std::size_t at = 0; at <= filler.size(); ++at) {
    std::string text = filler;
    text.insert(at, "<CP>");
    EXPECT_TRUE(ContainsText(text, "<CP>")) << at;
    EXPECT_TRUE(ContainsText(text, "<CP")) << at;
    // Turns the '>' into 'x'; the '<' filler then offers near matches that must not be taken for
    // the part.
    text[at + 3] = 'x';
    EXPECT_FALSE(ContainsText(text, "<CP>")) << at;
    // Cuts the text right after "<C", so the part would have to run past the end.
    EXPECT_EQ(ContainsText(text.substr(0, at + 2), "<CP"), false) << at;
  }
  EXPECT_TRUE(ContainsText("ab", "b"));
  // An empty part is found in any text, but no non-empty part is found in an empty text.
  EXPECT_TRUE(ContainsText("ab", ""));
  EXPECT_FALSE(ContainsText("", "<CP"));
  EXPECT_FALSE(ContainsText("<C", "<CP"));
  EXPECT_TRUE(ContainsText("<CP", "<CP"));
}

TEST(ReplaceAllTest, ReplacesEveryOccurrence) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* result;
  };
  // Occurrences are replaced left to right without overlapping, so "aaaa" with "aa" gives "bb". An
  // empty search text leaves the text unchanged, and an empty replacement deletes each occurrence.
  const std::vector<Case> cases = {
      {"a.b.c", ".", ",", "a,b,c"},
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
      {"aaaa", "aa", "b", "bb"},
      {"abc", "x", "y", "abc"},
      {"abc", "", "y", "abc"},
      {"abcabc", "abc", "", ""},
      {"", "a", "b", ""},
      {"x<br>y<br>", "<br>", "\r\n", "x\r\ny\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result)
        << "'" << c.text << "' '" << c.from << "' -> '" << c.to << "'";
  }
}

// The escaped form of a text alone.
std::string EscapeXmlText(std::string_view aText) {
  std::string out;
  AppendEscapedXml(out, aText);
  return out;
}

TEST(XmlTest, EscapesText) {
  // All five of < > & ' " become entities; an existing entity has its & escaped again, and
  // non-ASCII bytes pass through unchanged.
  EXPECT_EQ(EscapeXmlText("a<b & 'c'"), "a&lt;b &amp; &apos;c&apos;");
  EXPECT_EQ(EscapeXmlText("\"x\" > y"), "&quot;x&quot; &gt; y");
  EXPECT_EQ(EscapeXmlText("&amp;"), "&amp;amp;");
  EXPECT_EQ(EscapeXmlText("<>"), "&lt;&gt;");
  EXPECT_EQ(EscapeXmlText(""), "");
  std::string out = "<r>";
  AppendEscapedXml(out, "1 < 2");
  AppendEscapedXml(out, "");
  // AppendEscapedXml adds to what out already holds, and an empty text adds nothing.
  EXPECT_EQ(out, "<r>1 &lt; 2");
  EXPECT_EQ(EscapeXmlText("caffè"), "caffè");
  EXPECT_EQ(EscapeXmlText(""), "");
}

TEST(XmlTest, ParsesWellFormedDocuments) {
  // The declaration, the newline after it and the entity in the attribute are accepted, and the
  // attribute value comes back unescaped.
  const auto document = ParseXmlDocument(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Request><Line text=\"caffè &amp; "
      "latte\"/></Request>");
  ASSERT_NE(document, nullptr);
  EXPECT_STREQ(document->document_element().name(), "Request");
  EXPECT_STREQ(document->document_element().child("Line").attribute("text").value(),
               "caffè & latte");

  for (const char* text :
       {"<a/>", "  <a/>\r\n", "<a/><!-- end -->", "<?xml version=\"1.0\"?>\n<a>\n</a>\n"}) {
    // Each form has the single root "a", with whitespace, a trailing comment or a declaration
    // around it; the result is dereferenced directly because it must parse.
    EXPECT_STREQ(ParseXmlDocument(text)->document_element().name(), "a") << text;
  }
}

TEST(XmlTest, RefusesDocumentsThatAreNotWellFormed) {
  // Refused are empty or blank text, unclosed or mismatched tags, an unquoted attribute, plain
  // text, a declaration without a root, a second declaration or one inside or after the root, and
  // two roots even with a comment between them.
  const std::vector<std::string> cases = {
      "",
      "   ",
      "<a>",
      "<a></b>",
      "<a x=1/>",
      "not xml",
      "<?xml version=\"1.0\"?>",
      "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\"?><a><?xml version=\"1.0\"?></a>",
      "<a/><b/>",
      "<a/><!-- between --><b/>",
      "<a/><?xml version=\"1.0\"?>",
  };
  for (const std::string& text : cases) {
    try {
      ParseXmlDocument(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const Exception& e) {
      // rfind at position 0 checks that the message starts with "XML parse error".
      EXPECT_EQ(std::string(e.what()).rfind("XML parse error", 0), 0u)
          << "'" << text << "': " << e.what();
    }
  }
}

TEST(XmlTest, ParseErrorTellsTheLine) {
  try {
    ParseXmlDocument("<a>\n<b>\n</a>");
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    // The mismatch is met at "</a>" on the third line, while "<b>" is still open.
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
}

TEST(XmlTest, SerializesWithCrLf) {
  const auto document = ParseXmlDocument("<a><b x=\"1\"/></a>");
  const std::string text = SerializeXmlDocument(*document);
  // Children are indented by two spaces, empty elements end in " />", and every line ends in CR
  // LF.
  EXPECT_NE(text.find("<a>\r\n  <b x=\"1\" />\r\n</a>\r\n"), std::string::npos) << text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
  }
}

TEST(TextFunctions, SplitLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // CR LF, a lone LF and a lone CR each end a line. A final terminator adds no empty line, but a
  // terminator right after another gives one, so "\n" alone is one empty line and "a\n\n" is "a"
  // and "".
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"\n", {""}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\rb\r\n", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace zqrp
