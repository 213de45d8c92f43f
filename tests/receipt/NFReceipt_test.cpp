/*
 * Checks how a non-fiscal receipt reads itself from the NFReceipt child of a request: scalar
 * fields, a layout name that falls back to DocumentLayout, and three line lists taken from
 * Header/Lines, Lines and Footer/Lines. Each Text, Barcode or Image child becomes a typed line
 * tagged with its section and owned by the receipt, and other children are skipped. Bad values
 * raise exceptions whose messages are compared through ErrorOf. Read takes the caller's receipt,
 * so a test can read into the same object twice.
 */
#include "receipt/NFReceipt.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "base/Exception.h"
#include "base/Xml.h"

namespace zqrp {
namespace {

using test::ErrorOf;

void Read(kNFReceipt& aReceipt, const std::string& aXml) {
  aReceipt.Deserialize(*ParseXmlDocument(aXml));
}

std::string ErrorOfLines(const std::string& aLines) {
  kNFReceipt receipt;
  return ErrorOf([&] {
    // The receipt is created outside the lambda and the given lines are wrapped in the body Lines
    // list, so only the line reading is under test.
    Read(receipt, "<Request><NFReceipt><Lines>" + aLines + "</Lines></NFReceipt></Request>");
  });
}

template <typename Line>
const Line& As(const kReceiptMessageLines& aLines, std::size_t aIndex) {
  // at() throws on a bad index and a failed cast throws below, so a wrong line kind fails the test
  // as an exception instead of a null dereference.
  const auto* line = dynamic_cast<const Line*>(aLines.at(aIndex).get());
  if (line == nullptr) throw std::runtime_error("unexpected line kind");
  return *line;
}

TEST(kNFReceipt, ReadsTheFieldsAndTheDefaultLayout) {
  kNFReceipt receipt;
  Read(receipt,
       "<Request><NFReceipt><Number>0042</Number><DateTime>2024-03-15T10:20:30</DateTime>"
       "<CountryCode>IT</CountryCode><CompanyCode>C1</CompanyCode>"
       "<CompanyTaxCode>01234567890</CompanyTaxCode><StoreCode>S1</StoreCode>"
       "<TillCode>T1</TillCode><OperatorCode>OP</OperatorCode></NFReceipt></Request>");
  // With no Layout element the name is DocumentLayout and DefaultLayout is true.
  EXPECT_EQ(receipt.Layout, "DocumentLayout");
  EXPECT_TRUE(receipt.DefaultLayout);
  EXPECT_EQ(receipt.ReceiptNumber, "0042");
  EXPECT_EQ(receipt.ReceiptDateTime, DateTime::FromParts({2024, 3, 15, 10, 20, 30, 0}));
  EXPECT_EQ(receipt.CountryCode, "IT");
  EXPECT_EQ(receipt.CompanyCode, "C1");
  EXPECT_EQ(receipt.CompanyTaxCode, "01234567890");
  EXPECT_EQ(receipt.StoreCode, "S1");
  EXPECT_EQ(receipt.TillCode, "T1");
  EXPECT_EQ(receipt.OperatorCode, "OP");
  EXPECT_TRUE(receipt.HeaderLines.empty());
  EXPECT_TRUE(receipt.Lines.empty());
  EXPECT_TRUE(receipt.FooterLines.empty());

  // A named layout clears DefaultLayout, and an empty Layout element read into the same object
  // restores the default.
  Read(receipt, "<Request><NFReceipt><Layout>Coupon</Layout></NFReceipt></Request>");
  EXPECT_EQ(receipt.Layout, "Coupon");
  EXPECT_FALSE(receipt.DefaultLayout);
  Read(receipt, "<Request><NFReceipt><Layout/></NFReceipt></Request>");
  EXPECT_EQ(receipt.Layout, "DocumentLayout");
  EXPECT_TRUE(receipt.DefaultLayout);
}

TEST(kNFReceipt, RequiresItsElement) {
  kNFReceipt receipt;
  // The element name must match in case and be a direct child of the document element.
  EXPECT_EQ(ErrorOf([&] { Read(receipt, "<Request><nfreceipt/></Request>"); }),
            "NFReceipt node not found");
  EXPECT_EQ(ErrorOf([&] { Read(receipt, "<Request><Other><NFReceipt/></Other></Request>"); }),
            "NFReceipt node not found");
}

TEST(kNFReceipt, PutsEachListInItsSectionInDocumentOrder) {
  kNFReceipt receipt;
  // The sections appear in the XML as Footer, Lines, Header, yet each list gets its own lines. The
  // Note child is not a line kind and is skipped, leaving three body lines from four children.
  Read(receipt,
       "<Request><NFReceipt>"
       "<Footer><Lines><Image><Alignment>Center</Alignment><Value>logo.bmp</Value></Image>"
       "</Lines></Footer>"
       "<Lines><Text><Value>one</Value><Alignment>left</Alignment></Text><Note/>"
       "<Barcode><Value>123</Value><Type>EAN8</Type></Barcode>"
       "<Text><Value>two</Value><Alignment>right</Alignment></Text></Lines>"
       "<Header><Lines><Text><Value>head</Value><Alignment>center</Alignment></Text></Lines>"
       "</Header></NFReceipt></Request>");

  ASSERT_EQ(receipt.HeaderLines.size(), 1u);
  EXPECT_EQ(As<kReceiptMessageTextLine>(receipt.HeaderLines, 0).Section, rs_lead);
  EXPECT_EQ(receipt.HeaderLines[0]->RawValue(), "head");

  ASSERT_EQ(receipt.Lines.size(), 3u);
  EXPECT_EQ(As<kReceiptMessageTextLine>(receipt.Lines, 0).RawValue(), "one");
  EXPECT_EQ(As<kReceiptMessageTextLine>(receipt.Lines, 0).Section, rs_body);
  EXPECT_EQ(As<kReceiptMessageBarcodeLine>(receipt.Lines, 1).Section, rs_body);
  EXPECT_EQ(As<kReceiptMessageTextLine>(receipt.Lines, 2).RawValue(), "two");

  ASSERT_EQ(receipt.FooterLines.size(), 1u);
  const auto& image = As<kReceiptMessageImageLine>(receipt.FooterLines, 0);
  EXPECT_EQ(image.Section, rs_trail);
  EXPECT_EQ(image.Source, is_FileSystem);
  // Alignment matches without regard to case: Center here, center in the header.
  EXPECT_EQ(image.Alignment, la_center);
  EXPECT_EQ(image.RawValue(), "logo.bmp");

  for (const auto* list : {&receipt.HeaderLines, &receipt.Lines, &receipt.FooterLines}) {
    for (const auto& line : *list) {
      // Every line points back to the receipt through NFOwner while Owner stays null; display
      // lines leave both null.
      EXPECT_EQ(line->NFOwner, &receipt);
      EXPECT_EQ(line->Owner, nullptr);
    }
  }
}

TEST(kNFReceipt, ReadingAgainReplacesTheLines) {
  kNFReceipt receipt;
  const std::string xml =
      "<Request><NFReceipt><Lines><Text><Value>x</Value><Alignment>left</Alignment></Text>"
      "</Lines></NFReceipt></Request>";
  Read(receipt, xml);
  Read(receipt, xml);
  // The second read replaces the list instead of appending to it.
  EXPECT_EQ(receipt.Lines.size(), 1u);
}

TEST(kNFReceipt, ReadsTextLines) {
  kNFReceipt receipt;
  Read(receipt,
       "<Request><NFReceipt><Lines><Text><Value>Hello</Value><Size>2</Size>"
       "<Alignment>Right</Alignment><Effects>bold,Underline</Effects></Text>"
       "<Text><Alignment>left</Alignment></Text></Lines></NFReceipt></Request>");
  ASSERT_EQ(receipt.Lines.size(), 2u);
  const auto& text = As<kReceiptMessageTextLine>(receipt.Lines, 0);
  EXPECT_EQ(text.RawValue(), "Hello");
  EXPECT_EQ(text.Size, 2);
  EXPECT_EQ(text.Alignment, la_right);
  // Effects is a comma-separated list matched without regard to case. Size keeps 2 here, while the
  // customer display returns 0.
  EXPECT_EQ(text.Effects, (zqReceiptMessageLineEffectSet{le_bold, le_underline}));
  const auto& bare = As<kReceiptMessageTextLine>(receipt.Lines, 1);
  // A Text line with only Alignment is valid and reads as an empty value, size 0 and no effects.
  EXPECT_EQ(bare.RawValue(), "");
  EXPECT_EQ(bare.Size, 0);
  EXPECT_TRUE(bare.Effects.Empty());
}

TEST(kNFReceipt, ReadsBarcodeLines) {
  struct Case {
    const char* fields;
    bool hri;
    int minVersion;
  };
  // HRI defaults to true and reads 1 as true. A QRCodeMinVersion of 0 or below becomes 1, while 7
  // is kept.
  const Case cases[] = {
      {"", true, 1},
      {"<HRI>false</HRI><QRCodeMinVersion>0</QRCodeMinVersion>", false, 1},
      {"<HRI>1</HRI><QRCodeMinVersion>-4</QRCodeMinVersion>", true, 1},
      {"<QRCodeMinVersion>7</QRCodeMinVersion>", true, 7},
  };
  for (const Case& c : cases) {
    kNFReceipt receipt;
    Read(receipt, std::string("<Request><NFReceipt><Lines><Barcode><Value>ABC</Value>"
                              "<Type>QRCode</Type>") +
                      c.fields + "</Barcode></Lines></NFReceipt></Request>");
    ASSERT_EQ(receipt.Lines.size(), 1u) << c.fields;
    const auto& barcode = As<kReceiptMessageBarcodeLine>(receipt.Lines, 0);
    EXPECT_EQ(barcode.RawValue(), "ABC") << c.fields;
    EXPECT_EQ(barcode.BarcodeType, bt_QRCODE) << c.fields;
    EXPECT_EQ(barcode.HRI, c.hri) << c.fields;
    EXPECT_EQ(barcode.QRCodeMinVersion, c.minVersion) << c.fields;
  }
}

TEST(kNFReceipt, ReadsImageSources) {
  struct Case {
    const char* source;
    zqReceiptMessageImageSource expected;
  };
  // A missing or empty Source means the file system, and names match without regard to case.
  const Case cases[] = {
      {"", is_FileSystem},
      {"<Source/>", is_FileSystem},
      {"<Source>Resource</Source>", is_Resource},
      {"<Source>filesystem</Source>", is_FileSystem},
  };
  for (const Case& c : cases) {
    kNFReceipt receipt;
    Read(receipt, std::string("<Request><NFReceipt><Lines><Image><Alignment>left</Alignment>") +
                      c.source + "</Image></Lines></NFReceipt></Request>");
    EXPECT_EQ(As<kReceiptMessageImageLine>(receipt.Lines, 0).Source, c.expected) << c.source;
  }
}

TEST(kNFReceipt, RejectsInvalidLines) {
  struct Case {
    const char* lines;
    const char* message;
  };
  // Error messages print the offending value lower-cased, so Blink, PDF417 and URL appear as
  // blink, pdf417 and url, and an empty value leaves two spaces. Image lines need Alignment just
  // as Text lines do.
  const Case cases[] = {
      {"<Text><Value>x</Value></Text>", "Alignment  is invalid"},
      {"<Text><Alignment>middle</Alignment></Text>", "Alignment middle is invalid"},
      {"<Text><Alignment>left</Alignment><Effects>Blink</Effects></Text>",
       "Effect blink is invalid"},
      {"<Barcode><Value>1</Value></Barcode>", "BarcodeType  is invalid"},
      {"<Barcode><Type>PDF417</Type></Barcode>", "BarcodeType pdf417 is invalid"},
      {"<Image><Value>a.bmp</Value></Image>", "Alignment  is invalid"},
      {"<Image><Alignment>left</Alignment><Source>URL</Source></Image>",
       "Image Source url is invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOfLines(c.lines), c.message) << c.lines;
}

}  // namespace
}  // namespace zqrp
