/*
 * Checks that CheckReceipt and CheckReceiptWithParser give the same answer for each document. An
 * answer is either the element names of the receipt, each followed by a comma, or a short label
 * such as "no begin", "no end", "wrong root", "not well-formed" or "no operator first".
 * Hand-written cases fix the expected answer for both functions. A fixed pseudo-random run of one-
 * to three-character edits compares the two functions only with each other.
 * detail::CommandsOfPlainDocument is tested on its own: it returns the names for a document in its
 * plainest form and std::nullopt otherwise.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/StandInReceiptCheck.h"

namespace standin {
namespace {

const std::string kBegin = "<beginFiscalReceipt operator=\"01\" docType=\"0\"/>";
// The description holds entity and character references, both quote characters and a bare ">", so
// a check that scans the text must step over escaped and unusual attribute content without losing
// its place.
const std::string kItem =
    "<printRecItem operator=\"01\" description=\"A&amp;B &quot;C&quot; 'D' > &#09;\" "
    "quantity=\"1.000\" unitPrice=\"2.000\" vatID=\"1\" type=\"B\" justification=\"1\"/>";
const std::string kEnd = "<endFiscalReceipt operator=\"01\"/>";

// Every case except the "wrong root" one uses this root, and the case with an <other> root shows
// that the root's name is checked.
std::string Document(const std::string& aBody) {
  return "<printerFiscalReceipt>" + aBody + "</printerFiscalReceipt>";
}

struct Case {
  std::string xml, expected;
};

TEST(StandInReceiptCheck, SameAnswersAsTheParser) {
  // These answers all come out as "no operator first": text, a CDATA section, an element without
  // operator, operator not first and another operator value. White space, a comment, an XML
  // declaration, a trailing space and single quotes are accepted, and an operator value written
  // with a character reference counts like the plain one.
  const Case cases[] = {
      {Document(kBegin + kItem + kItem + kEnd),
       "beginFiscalReceipt,printRecItem,printRecItem,endFiscalReceipt,"},
      {Document(kBegin + kEnd), "beginFiscalReceipt,endFiscalReceipt,"},
      {Document(""), "no begin"},
      {Document(kItem + kEnd), "no begin"},
      {Document(kBegin + kItem), "no end"},
      {Document(kBegin), "no end"},
      {"<other>" + kBegin + kEnd + "</other>", "wrong root"},
      {Document(kBegin + kEnd).substr(1), "not well-formed"},
      {Document(kBegin + kEnd) + " ", "beginFiscalReceipt,endFiscalReceipt,"},
      {"<?xml version=\"1.0\"?>" + Document(kBegin + kEnd), "beginFiscalReceipt,endFiscalReceipt,"},
      {Document(kBegin + "\n" + kEnd), "beginFiscalReceipt,endFiscalReceipt,"},
      {Document(kBegin + "text" + kEnd), "no operator first"},
      {Document(kBegin + "<!-- note -->" + kEnd), "beginFiscalReceipt,endFiscalReceipt,"},
      {Document(kBegin + "<![CDATA[x]]>" + kEnd), "no operator first"},
      {Document(kBegin + "<printRecSubtotal/>" + kEnd), "no operator first"},
      {Document(kBegin + "<printRecSubtotal docType=\"0\" operator=\"01\"/>" + kEnd),
       "no operator first"},
      {Document(kBegin + "<printRecSubtotal operator=\"02\"/>" + kEnd), "no operator first"},
      {Document(kBegin + "<printRecSubtotal operator=\"0&#49;\"/>" + kEnd),
       "beginFiscalReceipt,printRecSubtotal,endFiscalReceipt,"},
      {Document(kBegin + "<printRecSubtotal operator='01'/>" + kEnd),
       "beginFiscalReceipt,printRecSubtotal,endFiscalReceipt,"},
      {Document(kBegin + "<printRecSubtotal  operator=\"01\" />" + kEnd),
       "beginFiscalReceipt,printRecSubtotal,endFiscalReceipt,"},
      {Document(kBegin + "<printRecSubtotal operator=\"01\"></printRecSubtotal>" + kEnd),
       "beginFiscalReceipt,printRecSubtotal,endFiscalReceipt,"},
      {Document(kBegin + "<printRecSubtotal operator=\"01\">" + kEnd), "not well-formed"},
      {Document(kBegin + "<printRecSubtotal operator=\"01\"a=\"1\"/>" + kEnd), "not well-formed"},
      // A "<" in a value (which the library escapes) is left to the parser, which takes it.
      {Document(kBegin + "<printRecSubtotal operator=\"01\" a=\"<\"/>" + kEnd),
       "beginFiscalReceipt,printRecSubtotal,endFiscalReceipt,"},
      {Document(kBegin + "<print-rec_x operator=\"01\"/>" + kEnd),
       "beginFiscalReceipt,print-rec_x,endFiscalReceipt,"},
      {Document(kBegin + "<printRecSubtotal operator=\"01\" a=\"1/>" + kEnd), "not well-formed"},
      {Document(kBegin + "<printRecSubtotal operator=\"01\" a=\"\xC3\xA8\x01\"/>" + kEnd),
       "beginFiscalReceipt,printRecSubtotal,endFiscalReceipt,"},
      // The text ends at a NUL, as the parser reads it.
      {Document(kBegin + kEnd).insert(40, 1, '\0'), "not well-formed"},
      {Document(kBegin + "<printRecSubtotal operator=\"01\" a=\"x" + std::string(1, '\0') + "\"/>" +
                kEnd),
       "not well-formed"},
  };
  // SCOPED_TRACE prints the document with any failure below it, and both functions are held to the
  // same expected string.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(CheckReceipt(c.xml), c.expected);
    EXPECT_EQ(CheckReceiptWithParser(c.xml), c.expected);
  }
}

// Documents changed one character at a time, from a fixed sequence: every one is answered as
// the parser answers it.
TEST(StandInReceiptCheck, ChangedDocumentsAnsweredAsByTheParser) {
  const std::string document =
      Document(kBegin + kItem + "<printRecSubtotal operator=\"01\"/>" + kItem + kEnd);
  // The length 27 is passed so that the embedded NUL and the two bytes after it belong to the
  // pool; built from the literal alone, the string would stop at the NUL.
  const std::string characters("<>/=\"' \t\n&;#01aZ-_:.!?[]\0\x80\xC3", 27);
  // A fixed seed makes the 5000 documents the same on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t aBound) {
    // A 32-bit linear congruential step that wraps on overflow; the low 8 bits, which cycle
    // fastest, are dropped before the modulus, and aBound must not be zero.
    state = state * 1103515245u + 12345u;
    return (state >> 8) % aBound;
  };
  for (int i = 0; i < 5000; ++i) {
    std::string changed = document;
    for (std::uint32_t changes = 1 + next(3); changes > 0; --changes) {
      // at is always below the current size, so a replace or erase hits an existing character and
      // an insert never lands after the last one.
      const std::size_t at = next(static_cast<std::uint32_t>(changed.size()));
      const char character = characters[next(static_cast<std::uint32_t>(characters.size()))];
      switch (next(3)) {
        case 0:
          changed[at] = character;
          break;
        case 1:
          changed.insert(at, 1, character);
          break;
        default:
          changed.erase(at, 1);
          break;
      }
    }
    SCOPED_TRACE(changed);
    // Only agreement is checked here, since most edits break the document in ways no hand-written
    // case names.
    EXPECT_EQ(CheckReceipt(changed), CheckReceiptWithParser(changed));
  }
}

TEST(StandInReceiptCheck, PlainDocumentsReadWithoutTheParser) {
  EXPECT_EQ(detail::CommandsOfPlainDocument(Document(kBegin + kItem + kEnd)),
            "beginFiscalReceipt,printRecItem,endFiscalReceipt,");
  // An empty root gives an empty list rather than "no begin", so this function lists names without
  // applying the begin and end rules.
  EXPECT_EQ(detail::CommandsOfPlainDocument(Document("")), "");
  // One space between elements is enough for std::nullopt, although the full check accepts white
  // space there.
  EXPECT_EQ(detail::CommandsOfPlainDocument(Document(kBegin + " " + kEnd)), std::nullopt);
  // A character reference in an attribute value also gives std::nullopt.
  EXPECT_EQ(detail::CommandsOfPlainDocument(Document(kBegin + "<a operator=\"0&#49;\"/>")),
            std::nullopt);
}

}  // namespace
}  // namespace standin
