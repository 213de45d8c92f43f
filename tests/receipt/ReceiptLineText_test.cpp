#include <gtest/gtest.h>

#include <string>

#include "receipt/Receipt.h"
#include "receipt/ReceiptLines.h"
#include "receipt/krptUtil.h"

namespace zqrp {
namespace {

// The description of a line of a receipt without special characters, in both forms.
std::string Described(const std::string& aText) {
  kReceipt receipt;
  receipt.SupportSpecialChars = false;
  kReceiptLineProductSale line(&receipt);
  line.Description = aText;
  std::string storage;
  const std::string viewed(line.DescriptionView(storage));
  EXPECT_EQ(line.GetDescription(), viewed) << aText;
  return viewed;
}

TEST(ReceiptLineText, NormalizedWithoutSpecialCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"PANE 1KG ~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./",
       "PANE 1KG ~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./"},
      {"", ""},
      {"TOTALE EURO", "TOT. EURO"},
      {"SUBTOTALE", "SUBTOT."},
      {"TOTAL E", "TOTAL E"},
      {"totale", "totale"},
      {"a\tb\nc\x1F"
       "d\x7F",
       "a b c d\x7F"},
      {std::string("a\0b", 3), "a b"},
      {"\xE2\x82\xAC 5", "E 5"},
      {"PI\xC3\x99 caff\xC3\xA8", "PIU caff "},
  };
  for (const Case& c : cases) EXPECT_EQ(Described(c.in), c.out) << c.in;
}

// Every byte between "TOT" and "LE": printable ASCII kept ("TOTALE" shortened), anything else
// (controls, and a byte from 0x80 alone, which is no UTF-8 character) a blank; the line's text
// and the text rule itself give the same.
TEST(ReceiptLineText, EveryByteAsNormalizeText) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = "TOT" + std::string(1, static_cast<char>(byte)) + "LE";
    const std::string expected = byte == 'A'                   ? "TOT."
                                 : byte >= 0x20 && byte < 0x80 ? text
                                                               : "TOT LE";
    EXPECT_EQ(Described(text), expected) << byte;
    EXPECT_EQ(krptUtil::NormalizeText(text), expected) << byte;
    EXPECT_EQ(krptUtil::IsNormalized(text), expected == text) << byte;
  }
}

TEST(ReceiptLineText, KeptWithSpecialCharacters) {
  kReceipt receipt;
  receipt.SupportSpecialChars = true;
  kReceiptLineProductSale line(&receipt);
  line.Description = "TOTALE\t\xE2\x82\xAC";
  std::string storage;
  EXPECT_EQ(line.DescriptionView(storage), "TOTALE\t\xE2\x82\xAC");
  EXPECT_EQ(line.GetDescription(), "TOTALE\t\xE2\x82\xAC");
}

}  // namespace
}  // namespace zqrp
