/*
 * Checks the krptUtil helpers by their visible results: codecs between receipt enumerations and
 * text, readers that take a typed value from a named child element of a pugixml node, and text
 * helpers for normalizing, re-encoding and integer parsing. Decoders lower-case their input before
 * matching. Strict decoders throw an Exception whose message holds the type label and the
 * lower-cased text, while lenient ones return a default. The reader suite is parameterized on a
 * bool, so each case runs against documents from both ParseXmlDocument and ParseRequestDocument.
 * Failures are compared as whole message strings obtained through test::ErrorOf.
 */
#include "receipt/krptUtil.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "base/Exception.h"
#include "base/Xml.h"

namespace zqrp {
namespace {

using test::ErrorOf;

// Matching ignores case but does not trim: the input is only lower-cased, and the messages show
// exactly that lower-cased text, so an empty input leaves two blanks between the label and "is
// invalid".
TEST(krptUtilCodecs, DecodersLowerCaseTheirInputAndNameItInErrors) {
  EXPECT_EQ(krptUtil::DecodeReceiptType("Refund"), rt_Refund);
  EXPECT_EQ(krptUtil::DecodeReceiptType("REFUND"), rt_Refund);
  EXPECT_EQ(krptUtil::DecodeReceiptType("invoicesalefromreceipt"), rt_InvoiceSaleFromReceipt);
  // The leading blank survives lower-casing, which is why this message has two blanks after the
  // label.
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeReceiptType(" Refund"); }),
            "ReceiptType  refund is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeLineType("ProductSales"); }),
            "LineType productsales is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodePaymentType("BitCoin"); }),
            "PaymentType bitcoin is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeTaxType(""); }), "TaxType  is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeCustomerIdType("Card"); }),
            "CustomerIdType card is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeAlignment(""); }), "Alignment  is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeAlignment("none"); }), "Alignment none is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeBarcodeType("PDF417"); }),
            "BarcodeType pdf417 is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeEffect("Blink"); }), "Effect blink is invalid");
  // Unknown text is rejected here, although an empty image source falls back to is_FileSystem, as
  // the lenient test below shows.
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeImageSource("URL"); }), "Image Source url is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeEJReportType("x"); }), "ReportType x is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeEJReportDestination("Disk"); }),
            "ReportDestination disk is invalid");
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeEJRequestType("json"); }),
            "ReferenceType json is invalid");
}

// Each loop walks an enumeration from its first to its last enumerator as plain ints, so it relies
// on the values between those bounds being contiguous. Encoding and then decoding must give the
// same value back, and the streamed index names the one that fails.
TEST(krptUtilCodecs, EveryLineAndPaymentTypeRoundTrips) {
  for (int i = rlt_ProductSale; i <= rlt_CollectAmount; ++i) {
    const auto type = static_cast<zqReceiptLineType>(i);
    EXPECT_EQ(krptUtil::DecodeLineType(krptUtil::EncodeLineType(type)), type) << i;
  }
  for (int i = rpt_Cash; i <= Rpt_Change; ++i) {
    const auto type = static_cast<zqReceiptPaymentType>(i);
    EXPECT_EQ(krptUtil::DecodePaymentType(krptUtil::EncodePaymentType(type)), type) << i;
  }
  for (int i = bt_EAN13; i <= bt_Interleaved2Of5; ++i) {
    const auto type = static_cast<zqReceiptMessageBarcodeType>(i);
    EXPECT_EQ(krptUtil::DecodeBarcodeType(krptUtil::EncodeBarcodeType(type)), type) << i;
  }
  // Line and payment types encode to all lower-case text, e.g. rlt_DiscountPercentageOnSubTotal
  // becomes "discountpercentageonsubtotal".
  EXPECT_EQ(krptUtil::EncodeLineType(rlt_DiscountPercentageOnSubTotal),
            "discountpercentageonsubtotal");
  EXPECT_EQ(krptUtil::EncodePaymentType(Rpt_NHSCard), "nhscard");
}

// Some encoders write mixed case (InvoiceSale, SalesTax, OriginalReceipt). These forms still
// decode back because the decoders lower-case, and "VAT" decodes to tt_VAT for the same reason.
TEST(krptUtilCodecs, WrittenFormsDifferFromReadFormsWhereDocumented) {
  EXPECT_EQ(krptUtil::EncodeReceiptType(rt_InvoiceSale), "InvoiceSale");
  EXPECT_EQ(krptUtil::EncodeTaxType(tt_SalesTax), "SalesTax");
  EXPECT_EQ(krptUtil::DecodeTaxType("VAT"), tt_VAT);
  EXPECT_EQ(krptUtil::EncodeReferenceType(rrt_OriginalReceipt), "OriginalReceipt");
  EXPECT_EQ(krptUtil::EncodeReferenceType(rrt_EFTReceipt), "EFTReceipt");
  // cid_NA encodes to the empty string, which DecodeCustomerIdType in turn reads as cid_NA.
  EXPECT_EQ(krptUtil::EncodeCustomerIdType(cid_NA), "");
  EXPECT_EQ(krptUtil::EncodeCustomerIdType(cid_NationalId), "nationalid");
  EXPECT_EQ(krptUtil::EncodeImageSource(is_FileSystem), "filesystem");
  EXPECT_EQ(krptUtil::EncodeAlignment(la_center), "center");
  // The two-argument EncodeAlignment writes into the string it is given, and for la_none it writes
  // nothing, so whatever the caller put there first stands.
  std::string kept = "unchanged";
  krptUtil::EncodeAlignment(la_none, kept);
  EXPECT_EQ(kept, "unchanged");
}

// DecodeReferenceType falls back to rrt_OriginalReceipt and DecodeLineAttribute to rla_Service for
// empty or unknown text. Each case feeds one text to both, so "Product" counts as unknown for the
// reference type and "EFTReceipt" as unknown for the attribute.
TEST(krptUtilCodecs, LenientDecodersFallBackToTheirDefault) {
  struct Case {
    const char* text;
    zqReceiptReferenceType reference;
    zqReceiptLineAttribute attribute;
  };
  const Case cases[] = {
      {"EFTReceipt", rrt_EFTReceipt, rla_Service},
      {"notavailable", rrt_NotAvailable, rla_Service},
      {"EMPTIES", rrt_Empties, rla_Service},
      {"", rrt_OriginalReceipt, rla_Service},
      {"Product", rrt_OriginalReceipt, rla_Product},
      {"whatever", rrt_OriginalReceipt, rla_Service},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(krptUtil::DecodeReferenceType(c.text), c.reference) << c.text;
    EXPECT_EQ(krptUtil::DecodeLineAttribute(c.text), c.attribute) << c.text;
  }
  // Both the empty text and "NA" read as cid_NA, whereas unknown text such as "Card" still throws
  // in the strict test above.
  EXPECT_EQ(krptUtil::DecodeCustomerIdType(""), cid_NA);
  EXPECT_EQ(krptUtil::DecodeCustomerIdType("NA"), cid_NA);
  EXPECT_EQ(krptUtil::DecodeCustomerIdType("Passport"), cid_Passport);
  EXPECT_EQ(krptUtil::DecodeImageSource(""), is_FileSystem);
  EXPECT_EQ(krptUtil::DecodeImageSource("Resource"), is_Resource);
}

// EncodeEffects writes the effects comma-separated in a fixed order, not in the order given:
// {le_condensed, le_bold} still yields "bold,condensed". An empty set gives the empty string.
TEST(krptUtilCodecs, EffectSets) {
  EXPECT_EQ(krptUtil::EncodeEffects({le_bold, le_invertcolors}), "bold,invertcolors");
  EXPECT_EQ(krptUtil::EncodeEffects({le_condensed, le_bold}), "bold,condensed");
  EXPECT_EQ(krptUtil::EncodeEffects({}), "");
  EXPECT_EQ(krptUtil::DecodeEffects(""), zqReceiptMessageLineEffectSet());
  // An empty item between two commas adds nothing to the set, and here the result holds le_bold
  // alone.
  EXPECT_EQ(krptUtil::DecodeEffects("bold,,italic"), zqReceiptMessageLineEffectSet({le_bold}));
  EXPECT_EQ(krptUtil::DecodeEffects("Underline,DoubleSize"),
            zqReceiptMessageLineEffectSet({le_underline, le_doublesize}));
  // Items are not trimmed, so " italic" with its leading blank is rejected and shows in the
  // message as it stands.
  EXPECT_EQ(ErrorOf([] { krptUtil::DecodeEffects("bold, italic"); }), "Effect  italic is invalid");
}

// Reads the readers' child "v" of a small document, parsed with texts as child nodes and as
// requests are parsed (the first text kept in its element).
class krptUtilReaders : public ::testing::TestWithParam<bool> {
 protected:
  // The returned node points into fDocument, so the document is held as a member. Each call
  // replaces it, which leaves nodes from an earlier call dangling, so the tests use each node only
  // until the next call.
  pugi::xml_node Parent(const char* aXml) {
    fDocument = GetParam() ? ParseRequestDocument(aXml) : ParseXmlDocument(aXml);
    return fDocument->document_element();
  }
  std::unique_ptr<pugi::xml_document> fDocument;
};
// Bool() yields false and then true: false parses with ParseXmlDocument, true with
// ParseRequestDocument.
INSTANTIATE_TEST_SUITE_P(TextForms, krptUtilReaders, ::testing::Bool());

// Texts in several parts are joined in document order, whatever the parser kept where.
TEST_P(krptUtilReaders, TextsInParts) {
  struct Case {
    const char* xml;
    const char* text;
  };
  // CDATA sections and plain text are joined in order, and entities are decoded. A text of one
  // blank is kept as it is, not trimmed away.
  const Case cases[] = {{"<r><v>a<![CDATA[<b>]]>c</v></r>", "a<b>c"},
                        {"<r><v><![CDATA[x]]>y</v></r>", "xy"},
                        {"<r><v> </v></r>", " "},
                        {"<r><v>a&amp;b</v></r>", "a&b"}};
  for (const Case& c : cases) {
    EXPECT_EQ(krptUtil::GetNodeValueAsString(Parent(c.xml), "v"), c.text) << c.xml;
  }
  // A child element makes the read fail even beside text. The message is the prefix naming the
  // node and the requested type, then a CR LF, then the cause.
  EXPECT_EQ(ErrorOf([&] { krptUtil::GetNodeValueAsString(Parent("<r><v>1<w/>2</v></r>"), "v"); }),
            "Error in processing node v as string.\r\nThe element holds child elements instead of "
            "text");
}

// An absent element gives each type's empty value, and for booleans the default passed in, true
// here.
TEST_P(krptUtilReaders, AbsentEmptyAndPresentValues) {
  const pugi::xml_node absent = Parent("<r/>");
  EXPECT_EQ(krptUtil::GetNodeValueAsString(absent, "v"), "");
  EXPECT_TRUE(krptUtil::GetNodeValueAsBoolean(absent, "v", true));
  EXPECT_EQ(krptUtil::GetNodeValueAsInteger(absent, "v"), 0);
  EXPECT_EQ(krptUtil::GetNodeValueAsCurrency(absent, "v"), 0);
  // An absent date or datetime reads as the zero DateTime rather than throwing.
  EXPECT_TRUE(krptUtil::GetNodeValueAsDate(absent, "v").IsZero());
  EXPECT_TRUE(krptUtil::GetNodeValueAsDateTime(absent, "v").IsZero());

  // An empty element still reads as "" or 0 for strings, integers and currencies, but the boolean,
  // date and datetime readers reject the empty text.
  const pugi::xml_node empty = Parent("<r><v/></r>");
  EXPECT_EQ(krptUtil::GetNodeValueAsString(empty, "v"), "");
  EXPECT_EQ(krptUtil::GetNodeValueAsInteger(empty, "v"), 0);
  EXPECT_EQ(krptUtil::GetNodeValueAsCurrency(empty, "v"), 0);
  EXPECT_THROW(krptUtil::GetNodeValueAsBoolean(empty, "v", true), Exception);
  EXPECT_THROW(krptUtil::GetNodeValueAsDate(empty, "v"), Exception);
  EXPECT_THROW(krptUtil::GetNodeValueAsDateTime(empty, "v"), Exception);

  const pugi::xml_node values = Parent(
      "<r><v>12.50</v><i>-42</i><b>TRUE</b><d>2021-04-30</d>"
      "<t>2021-04-30 10:15:00</t><s> a &amp; b </s></r>");
  // Currency values are fixed point with four decimals: 12.50 becomes 12.50 × 10000 = 125000.
  EXPECT_EQ(krptUtil::GetNodeValueAsCurrency(values, "v"), 125000);
  EXPECT_EQ(krptUtil::GetNodeValueAsInteger(values, "i"), -42);
  EXPECT_TRUE(krptUtil::GetNodeValueAsBoolean(values, "b", false));
  // The datetime reader accepts a blank between date and time here; the RT answer tests also feed
  // it a T separator.
  EXPECT_EQ(krptUtil::GetNodeValueAsDate(values, "d"), DateTime::FromDate(2021, 4, 30));
  EXPECT_EQ(krptUtil::GetNodeValueAsDateTime(values, "t"),
            DateTime::FromParts({2021, 4, 30, 10, 15, 0, 0}));
  // Blanks around the text are kept and &amp; is decoded to a single ampersand.
  EXPECT_EQ(krptUtil::GetNodeValueAsString(values, "s"), " a & b ");
  // Names are matched exactly: "V" is another element.
  EXPECT_EQ(krptUtil::GetNodeValueAsCurrency(values, "V"), 0);
}

TEST_P(krptUtilReaders, BooleanTexts) {
  struct Case {
    const char* xml;
    bool value;
  };
  // Any integer text is accepted, non-zero meaning true (so -3 is true), as are true and false in
  // any mix of case.
  const Case cases[] = {{"<r><v>1</v></r>", true},      {"<r><v>0</v></r>", false},
                        {"<r><v>-3</v></r>", true},     {"<r><v>false</v></r>", false},
                        {"<r><v>FaLsE</v></r>", false}, {"<r><v>True</v></r>", true}};
  for (const Case& c : cases) {
    // The default passed in is the opposite of the expected value, so a result taken from the
    // default instead of the text would fail.
    EXPECT_EQ(krptUtil::GetNodeValueAsBoolean(Parent(c.xml), "v", !c.value), c.value) << c.xml;
  }
  // Other words such as yes are rejected, and the message quotes them.
  EXPECT_EQ(
      ErrorOf([&] { krptUtil::GetNodeValueAsBoolean(Parent("<r><v>yes</v></r>"), "v", false); }),
      "Error in processing node v as boolean.\r\n'yes' is not a valid boolean value");
}

TEST_P(krptUtilReaders, ErrorsCarryThePrefixAndTheCause) {
  struct Case {
    const char* xml;
    std::function<void(const pugi::xml_node&)> read;
    const char* message;
  };
  // The currency reader does not take a decimal comma, and a 20-digit value overflows it.
  // 2147483648 is one past the largest 32-bit int. A date that does not exist fails, and a date
  // alone is not a datetime. Child elements fail both the string and the integer reader, even with
  // text beside them.
  const Case cases[] = {
      {"<r><v>12,50</v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsCurrency(p, "v"); },
       "Error in processing node v as currency.\r\n'12,50' is not a valid currency value"},
      {"<r><v>99999999999999999999</v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsCurrency(p, "v"); },
       "Error in processing node v as currency.\r\n'99999999999999999999' is not a valid currency "
       "value"},
      {"<r><v>2147483648</v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsInteger(p, "v"); },
       "Error in processing node v as integer.\r\n'2147483648' is not a valid integer value"},
      {"<r><v>1.5</v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsInteger(p, "v"); },
       "Error in processing node v as integer.\r\n'1.5' is not a valid integer value"},
      {"<r><v>2024-02-30</v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsDate(p, "v"); },
       "Error in processing node v as date.\r\nDate Format invalid: [2024-02-30]"},
      {"<r><v>2021-04-30</v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsDateTime(p, "v"); },
       "Error in processing node v as datetime.\r\nDateTime Format invalid: [2021-04-30]"},
      {"<r><v><w>1</w></v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsString(p, "v"); },
       "Error in processing node v as string.\r\nThe element holds child elements instead of text"},
      {"<r><v>1<w/></v></r>",
       [](const pugi::xml_node& p) { krptUtil::GetNodeValueAsInteger(p, "v"); },
       "Error in processing node v as integer.\r\nThe element holds child elements instead of "
       "text"},
  };
  for (const Case& c : cases) {
    // The node is fetched once per case, and the fixture keeps its document alive while the reader
    // runs.
    const pugi::xml_node parent = Parent(c.xml);
    EXPECT_EQ(ErrorOf([&] { c.read(parent); }), c.message) << c.xml;
  }
}

TEST(krptUtilText, AddNodeAppendsAnElementWithText) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("r");
  // AddNode appends the new element after any existing children and returns it.
  krptUtil::AddNode(root, "a", "1");
  const pugi::xml_node b = krptUtil::AddNode(root, "b", "x<y");
  EXPECT_EQ(root.last_child(), b);
  // The node value holds the raw text: the "<" is escaped only when the document is written out.
  EXPECT_STREQ(b.child_value(), "x<y");
  EXPECT_EQ(krptUtil::GetNodeValueAsString(root, "a"), "1");
}

TEST(krptUtilText, NormalizeText) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Tabs become blanks. The upper-case word TOTALE is shortened to TOT., while lower-case totale
  // is left alone, and the euro sign becomes E. Each upper-case accented letter in the sample maps
  // to its plain letter. A lower-case accented letter, or any other unmapped multi-byte character,
  // becomes one blank, so two such characters give two blanks.
  const Case cases[] = {
      {"a\tb", "a b"},
      {"TOTALE EURO", "TOT. EURO"},
      {"totale", "totale"},
      {"\xE2\x82\xAC 5", "E 5"},  // euro sign
      {"\xC3\x80\xC3\x99\xC3\x88\xC3\x89\xC3\x92\xC3\x96\xC3\x87\xC3\x8F\xC3\x8C", "AUEEOOCII"},
      {"caff\xC3\xA8", "caff "},  // lower-case accents are not mapped
      {"PI\xC3\x99", "PIU"},
      {"\xCE\xB1\xCE\xB2", "  "},  // one blank per character
  };
  for (const Case& c : cases) EXPECT_EQ(krptUtil::NormalizeText(c.in), c.out) << c.in;
}

TEST(krptUtilText, ChangeXmlEncodingRereadsWesternTextAsGreek) {
  pugi::xml_document document;
  // Element a holds Western text. Element b mixes text with a comment node, so the tree passed in
  // holds a node that is not text.
  document.load_string("<r><a>\xC3\x81\xC3\xA8\xC3\xA7\xC3\xAD\xC3\xA1</a><b>x<!--c--></b></r>");
  // With "GR" and code page 1252, the Western text of a comes back as the Greek text expected
  // below.
  krptUtil::ChangeXMLEncoding(document.document_element(), "GR", 1252);
  EXPECT_STREQ(document.document_element().child_value("a"),
               "\xCE\x91\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1");  // Αθηνα
  pugi::xml_document same;
  same.load_string("<r><a>\xC3\x81\xC3\xA8</a></r>");
  // For "it" nothing is rewritten: the bytes stay exactly as loaded.
  krptUtil::ChangeXMLEncoding(same.document_element(), "it", 1252);
  EXPECT_STREQ(same.document_element().child_value("a"), "\xC3\x81\xC3\xA8");
}

TEST(krptUtilText, IntegerTexts) {
  // A leading plus or minus sign is accepted. Empty text throws, and so does 99999999999, which
  // lies beyond the 32-bit range; the message quotes the text it could not read.
  EXPECT_EQ(krptUtil::TextToInteger("2500"), 2500);
  EXPECT_EQ(krptUtil::TextToInteger("-7"), -7);
  EXPECT_EQ(krptUtil::TextToInteger("+7"), 7);
  EXPECT_EQ(ErrorOf([] { krptUtil::TextToInteger("abc"); }), "'abc' is not a valid integer value");
  EXPECT_THROW(krptUtil::TextToInteger(""), Exception);
  EXPECT_THROW(krptUtil::TextToInteger("99999999999"), Exception);
}

}  // namespace
}  // namespace zqrp
