/*
 * Tests reading a kReceipt from request XML through test::ReadReceipt, plus the model's text and
 * lookup rules. Reading tests cover where the Receipt element may sit, defaults, header fields,
 * every line type in order, taxes, payments and messages. They also check exact error texts,
 * repeated elements, and large or deeply nested input. Amounts, quantities and rates read from
 * text are held scaled by 10000, so 16.33 becomes 163300. The last test covers when descriptions
 * and message values are normalised, exact tax code lookup and case-insensitive custom attributes.
 */
#include "receipt/Receipt.h"

#include <gtest/gtest.h>

#include "ReceiptTestSupport.h"
#include "receipt/NFReceipt.h"

namespace zqrp {
namespace {

using test::ReadError;
using test::ReadReceipt;
using test::ReceiptXml;

// The Receipt element may be the document root or a child of it, but its name must match exactly:
// a lower-case receipt child gives the not-found error.
TEST(kReceiptRead, LocatesTheReceiptElement) {
  const std::string inner = "<Type>Refund</Type><Number>42</Number><Lines/><Taxes/><Payments/>";
  const auto asRoot = ReadReceipt("<Receipt>" + inner + "</Receipt>");
  const auto asChild = ReadReceipt("<Any><Driver>x</Driver><Receipt>" + inner + "</Receipt></Any>");
  EXPECT_EQ(asRoot->ReceiptType, rt_Refund);
  EXPECT_EQ(asChild->ReceiptType, rt_Refund);
  EXPECT_EQ(asRoot->ReceiptNumber, "42");
  EXPECT_EQ(asChild->ReceiptNumber, "42");
  EXPECT_EQ(ReadError("<Any><receipt/></Any>"), "Receipt node not found");
}

// With no BusinessDate the business date takes the DateTime value. With no Layout the layout is
// DocumentLayout with DefaultLayout set. PrintReceipt defaults to true, the other flags to false,
// and the reference type to rrt_OriginalReceipt.
TEST(kReceiptRead, Defaults) {
  const auto r = ReadReceipt(ReceiptXml("<DateTime>2025-03-07T10:15:00</DateTime>"));
  EXPECT_EQ(r->Layout, "DocumentLayout");
  EXPECT_TRUE(r->DefaultLayout);
  EXPECT_EQ(r->BusinessDate, DateTime::FromParts({2025, 3, 7, 10, 15, 0, 0}));
  EXPECT_TRUE(r->PrintReceipt);
  EXPECT_FALSE(r->ToBeInvoiced);
  EXPECT_FALSE(r->SendByEmail);
  EXPECT_FALSE(r->IsReprint);
  EXPECT_EQ(r->CustomerIdType, cid_NA);
  EXPECT_EQ(r->TotalAmount, 0);
  EXPECT_TRUE(r->Lines.empty());
  EXPECT_EQ(r->OriginalReceipt.ReferenceType, rrt_OriginalReceipt);
  EXPECT_TRUE(r->OriginalReceipt.ReceiptDateTime.IsZero());

  // Naming a layout clears DefaultLayout, and an explicit BusinessDate overrides the one taken
  // from DateTime.
  const auto named = ReadReceipt(
      ReceiptXml("<Layout>Mine</Layout><BusinessDate>2025-03-06T00:00:00</BusinessDate>"
                 "<DateTime>2025-03-07T10:15:00</DateTime><PrintReceipt>false</PrintReceipt>"));
  EXPECT_EQ(named->Layout, "Mine");
  EXPECT_FALSE(named->DefaultLayout);
  EXPECT_EQ(named->BusinessDate, DateTime::FromDate(2025, 3, 6));
  EXPECT_FALSE(named->PrintReceipt);
}

// TotalAmount 16.33 reads as 163300 and TipAmount 1 as 10000. The empty CustomerZIPCode is passed
// over in favour of CustomerZipCode, and CustomerIdEmail fills CustomerEmail. Every child of
// Headers becomes a header whatever its name, so Other gives the second header.
TEST(kReceiptRead, HeaderFields) {
  const auto r = ReadReceipt(ReceiptXml(
      "<SubType>S</SubType><StoreCode>0042</StoreCode><TillCode>T1</TillCode>"
      "<TotalAmount>16.33</TotalAmount><TipAmount>1</TipAmount><CustomerZIPCode/>"
      "<CustomerZipCode>20100</CustomerZipCode><CustomerIdType>Passport</CustomerIdType>"
      "<CustomerIdEmail>a@b.it</CustomerIdEmail><CustomerDateOfBirth>1980-05-01</"
      "CustomerDateOfBirth>"
      "<LotteryIdCode>ABCD1234</LotteryIdCode><SendByEmail>1</SendByEmail>"
      "<References><OriginalReceipt><ReceiptNumber>0007</ReceiptNumber><ReferenceType>EFTReceipt"
      "</ReferenceType><ExcludeFPCheck>true</ExcludeFPCheck><InvoiceDateTime>2025-01-02T03:04:05"
      "</InvoiceDateTime></OriginalReceipt></References>"
      "<Headers><HeaderLine>Shop</HeaderLine><Other>Via Roma 1</Other></Headers>"));
  EXPECT_EQ(r->ReceiptSubtype, "S");
  EXPECT_EQ(r->StoreCode, "0042");
  EXPECT_EQ(r->TotalAmount, 163300);
  EXPECT_EQ(r->TipAmount, 10000);
  EXPECT_EQ(r->CustomerZipCode, "20100");
  EXPECT_EQ(r->CustomerIdType, cid_Passport);
  EXPECT_EQ(r->CustomerEmail, "a@b.it");
  EXPECT_EQ(r->CustomerDateOfBirth, DateTime::FromDate(1980, 5, 1));
  EXPECT_EQ(r->LotteryIdCode, "ABCD1234");
  EXPECT_TRUE(r->SendByEmail);
  EXPECT_EQ(r->OriginalReceipt.ReceiptNumber, "0007");
  EXPECT_EQ(r->OriginalReceipt.ReferenceType, rrt_EFTReceipt);
  EXPECT_TRUE(r->OriginalReceipt.ExcludeFPCheck);
  EXPECT_EQ(r->OriginalReceipt.InvoiceDateTime, DateTime::FromParts({2025, 1, 2, 3, 4, 5, 0}));
  ASSERT_EQ(r->Headers.size(), 2u);
  EXPECT_EQ(r->Headers[1], "Via Roma 1");
  // CustomerZIPCode wins when it has text.
  EXPECT_EQ(ReadReceipt(ReceiptXml("<CustomerZIPCode>1</CustomerZIPCode><CustomerZipCode>2"
                                   "</CustomerZipCode>"))
                ->CustomerZipCode,
            "1");
}

// Lines are read in document order, and element names match line types without regard to case
// (PRODUCTRETURN, weightedproductsale). The 18 elements here map to line types 0 to 17 in turn.
TEST(kReceiptRead, LinesOfEveryKind) {
  const auto r = ReadReceipt(ReceiptXml(
      "",
      "<ProductSale><Code>P1</Code><Description>Caff\xC3\xA8</Description><Quantity>2</Quantity>"
      "<UOM>pz</UOM><Department>1</Department><TaxCode>2200</TaxCode><Price>1.2</Price>"
      "<Amount>2.4</Amount><Attribute>Product</Attribute><CustomAttributes><Color>red</Color>"
      "<SIZE>L</SIZE><Color>blue</Color></CustomAttributes></ProductSale>"
      "<PRODUCTRETURN><Amount>1</Amount><FreeOfCharge>true</FreeOfCharge></PRODUCTRETURN>"
      "<weightedproductsale><Quantity>0.355</Quantity><Tare>0.01</Tare><Amount>3.55</Amount>"
      "</weightedproductsale>"
      "<VoucherSale><Price>10</Price><FreeOfCharge>1</FreeOfCharge></VoucherSale>"
      "<VoucherRedeem><Price>5</Price><FreeOfCharge>true</FreeOfCharge></VoucherRedeem>"
      "<GiftCardSale><Price>20</Price></GiftCardSale>"
      "<GiftCardRedeem><Price>7</Price><FreeOfCharge>true</FreeOfCharge></GiftCardRedeem>"
      "<SubTotal><Amount>99</Amount></SubTotal><Text><Description>Note</Description></Text>"
      "<DiscountAmount><Amount>1</Amount><Description>D</Description></DiscountAmount>"
      "<DiscountPercentage><Percentage>10</Percentage><Amount>1.5</Amount></DiscountPercentage>"
      "<DiscountAmountOnSubtotal><Amount>2</Amount></DiscountAmountOnSubtotal>"
      "<DiscountPercentageOnSubtotal><Amount>3</Amount></DiscountPercentageOnSubtotal>"
      "<MarkupAmount><Amount>4</Amount></MarkupAmount>"
      "<MarkupPercentage><Amount>5</Amount></MarkupPercentage>"
      "<MarkupAmountOnSubtotal><Amount>6</Amount></MarkupAmountOnSubtotal>"
      "<MarkupPercentageOnSubtotal><Amount>7</Amount></MarkupPercentageOnSubtotal>"
      "<CollectAmount><Amount>-8</Amount><TaxCode>N2</TaxCode></CollectAmount>"));
  ASSERT_EQ(r->Lines.size(), 18u);
  for (std::size_t i = 0; i < r->Lines.size(); ++i) {
    EXPECT_EQ(r->Lines[i]->LineType, static_cast<zqReceiptLineType>(i)) << i;
  }
  // Quantity 2 reads as 20000. The description comes back normalised because SupportSpecialChars
  // is off by default. Attribute names are looked up without regard to case and stored
  // lower-cased, as SIZE becomes size, and the repeated Color still counts as its own entry.
  const auto& sale = static_cast<const kReceiptLineProductSale&>(*r->Lines[0]);
  EXPECT_EQ(sale.Quantity, 20000);
  EXPECT_EQ(sale.Attribute, rla_Product);
  EXPECT_EQ(sale.GetAmount(), 24000);
  EXPECT_EQ(sale.GetDescription(), "Caff ");
  EXPECT_EQ(sale.CustomAttributes.Entries().size(), 3u);
  EXPECT_EQ(sale.GetCustomAttribute("COLOR"), "red");
  EXPECT_EQ(sale.CustomAttributes.Entries()[1].first, "size");
  EXPECT_EQ(sale.CustomAttributes.Entries()[2].second, "red");  // same name: the first one's text
  // The weighted sale has no Attribute element and gets rla_Service; Tare 0.01 reads as 100.
  EXPECT_EQ(static_cast<const kReceiptLineProductSale&>(*r->Lines[2]).Attribute, rla_Service);
  EXPECT_EQ(static_cast<const kReceiptLineWeightedProductSale&>(*r->Lines[2]).Tare, 100);

  // GetAmount per line from the XML: sale 2.4 gives 24000, weighted sale 3.55 gives 35500, gift
  // card sale 20 gives 200000. The redeem prices 5 and 7 come out negative, as do discounts;
  // markups are positive, and CollectAmount -8 gives -80000. The lines with FreeOfCharge set, the
  // subtotal and the text line give 0.
  const Currency expected[18] = {24000,  0,     35500, 0,      -50000, 200000,
                                 -70000, 0,     0,     -10000, -15000, -20000,
                                 -30000, 40000, 50000, 60000,  70000,  -80000};
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(r->Lines[i]->GetAmount(), expected[i]) << i;
  // Redeemed vouchers and gift cards never read FreeOfCharge.
  EXPECT_FALSE(static_cast<const kReceiptLinePricedItem&>(*r->Lines[4]).FreeOfCharge);
  EXPECT_FALSE(static_cast<const kReceiptLinePricedItem&>(*r->Lines[6]).FreeOfCharge);
  // Percentage 10 reads as 100000, on the same scale as amounts.
  EXPECT_EQ(static_cast<const kReceiptLineDiscountPercentage&>(*r->Lines[10]).Percentage, 100000);
}

// Children of Taxes that are not Tax, and unknown payment or message elements, are skipped, and
// type names match without regard to case. Messages set an owner and default Effects, and a read
// text line is in section rs_lead.
TEST(kReceiptRead, TaxesPaymentsAndMessages) {
  const auto r = ReadReceipt(
      "<Receipt><Type>sale</Type><Lines/><Taxes><Comment>x</Comment><Tax><Type>VAT</Type>"
      "<Code>2200</Code><Rate>22</Rate><TaxableAmount>10</TaxableAmount><TaxAmount>2.2</TaxAmount>"
      "<TotalAmount>12.2</TotalAmount><CustomAttributes><K>v</K></CustomAttributes></Tax></Taxes>"
      "<Payments><Payment><Type>Cash</Type><Amount>20</Amount><Description>Contanti\xE2\x82\xAC"
      "</Description></Payment><Other/><Payment><Type>change</Type><Amount>7.8</Amount></Payment>"
      "</Payments><TrailerMessages><Text><Value>Grazie</Value><Size>2</Size><Alignment>Center"
      "</Alignment></Text><Barcode><Value>123</Value><Type>QRCode</Type></Barcode>"
      "<Image><Alignment>left</Alignment><Value>logo.bmp</Value></Image><Unknown/></"
      "TrailerMessages>"
      "<LeaderLines><Barcode><Value>9</Value><Type>ean8</Type><HRI>false</HRI>"
      "<QRCodeMinVersion>7</QRCodeMinVersion></Barcode></LeaderLines></Receipt>");
  ASSERT_EQ(r->Taxes.size(), 1u);
  EXPECT_EQ(r->Taxes[0]->TaxRate, 220000);
  EXPECT_EQ(r->Taxes[0]->GetCustomAttribute("k"), "v");
  ASSERT_EQ(r->PaymentLines.size(), 2u);
  // PaymentLines.TotalAmount comes to 200000 here, the Cash amount of 20, not the 278000 that
  // adding the change 7.8 would give.
  EXPECT_EQ(r->PaymentLines.TotalAmount(), 200000);
  EXPECT_EQ(r->PaymentLines[0]->Description, "Contanti\xE2\x82\xAC");  // never normalised
  ASSERT_EQ(r->TrailerMessages.size(), 3u);
  const auto& text = static_cast<const kReceiptMessageTextLine&>(*r->TrailerMessages[0]);
  EXPECT_EQ(text.Value(), "Grazie");
  EXPECT_EQ(text.Size, 2);
  EXPECT_EQ(text.Alignment, la_center);
  EXPECT_EQ(text.Section, rs_lead);
  EXPECT_TRUE(text.Effects.Empty());
  EXPECT_EQ(text.Owner, r.get());
  // A barcode read without HRI or QRCodeMinVersion gets true and 1, and its alignment stays
  // la_none.
  const auto& qr = static_cast<const kReceiptMessageBarcodeLine&>(*r->TrailerMessages[1]);
  EXPECT_EQ(qr.BarcodeType, bt_QRCODE);
  EXPECT_TRUE(qr.HRI);
  EXPECT_EQ(qr.QRCodeMinVersion, 1);
  EXPECT_EQ(qr.Alignment, la_none);
  const auto& image = static_cast<const kReceiptMessageImageLine&>(*r->TrailerMessages[2]);
  EXPECT_EQ(image.Alignment, la_left);
  EXPECT_EQ(image.RawValue(), "");  // images keep only their alignment
  const auto& leader = static_cast<const kReceiptMessageBarcodeLine&>(*r->LeaderLines[0]);
  EXPECT_FALSE(leader.HRI);
  EXPECT_EQ(leader.QRCodeMinVersion, 7);
}

// Each case pairs bad input with the exact exception text ReadError returns. Invalid enum values
// are echoed lower-cased, as Gift becomes gift, and a missing one leaves two spaces. Value-parsing
// errors name the node and type, then CRLF, then the cause, such as a comma decimal, a value too
// large or February 30.
TEST(kReceiptRead, Failures) {
  struct Case {
    std::string xml;
    std::string message;
  };
  // Taxes and Payments are present here, so only the missing Lines node is reported.
  const std::string noLines = "<Receipt><Type>Sale</Type><Taxes/><Payments/></Receipt>";
  const Case cases[] = {
      {"<Receipt><Lines/><Taxes/><Payments/></Receipt>", "ReceiptType  is invalid"},
      {"<Receipt><Type>Gift</Type><Lines/><Taxes/><Payments/></Receipt>",
       "ReceiptType gift is invalid"},
      {noLines, "Unable to find Lines node "},
      {"<Receipt><Type>Sale</Type><Lines/><Payments/></Receipt>", "Unable to find Taxes node "},
      {"<Receipt><Type>Sale</Type><Lines/><Taxes/></Receipt>", "Unable to find Payments node "},
      {ReceiptXml("", "<Product/>"), "LineType product is invalid"},
      {ReceiptXml("", "<ProductSale><Amount>12,50</Amount></ProductSale>"),
       "Error in processing node Amount as currency.\r\n'12,50' is not a valid currency value"},
      {ReceiptXml("", "<ProductSale><Amount>99999999999999999</Amount></ProductSale>"),
       "Error in processing node Amount as currency.\r\n'99999999999999999' is not a valid "
       "currency value"},
      {ReceiptXml("<DateTime>2024-02-30T10:00:00</DateTime>"),
       "Error in processing node DateTime as datetime.\r\nDateTime Format invalid: "
       "[2024-02-30T10:00:00]"},
      {ReceiptXml("<CustomerDateOfBirth>2024-02-30</CustomerDateOfBirth>"),
       "Error in processing node CustomerDateOfBirth as date.\r\nDate Format invalid: "
       "[2024-02-30]"},
      {ReceiptXml("<ToBeInvoiced/>"),
       "Error in processing node ToBeInvoiced as boolean.\r\n'' is not a valid boolean value"},
      {ReceiptXml("<CustomerIdType>card</CustomerIdType>"), "CustomerIdType card is invalid"},
      {ReceiptXml("<Number><b>1</b></Number>"),
       "Error in processing node Number as string.\r\nThe element holds child elements instead of "
       "text"},
      {ReceiptXml("", "", "<Tax><Type>GST</Type></Tax>"), "TaxType gst is invalid"},
      {ReceiptXml("", "", "", "<Payment><Type>Bitcoin</Type></Payment>"),
       "PaymentType bitcoin is invalid"},
      {ReceiptXml("<TrailerMessages><Text><Value>x</Value></Text></TrailerMessages>"),
       "Alignment  is invalid"},
      {ReceiptXml("<LeaderLines><Barcode><Value>x</Value></Barcode></LeaderLines>"),
       "BarcodeType  is invalid"},
  };
  // ReadError gives "(no error)" when reading succeeds, so a case that stops throwing fails with
  // that text.
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.xml), c.message) << c.xml;
}

// The first element of a name is the value; later ones are not read, even when malformed.
TEST(kReceiptRead, RepeatedElements) {
  // Only the first Type, Number, Amount, Attribute, Rate and PrintReceipt are used; the later
  // Bogus, <b/>, x, Other, y and maybe values would each throw if read.
  const auto r = ReadReceipt(
      "<Receipt><Type>Refund</Type><Type>Bogus</Type><Number>7</Number><Number><b/></Number>"
      "<Lines><ProductSale><Amount>1.5</Amount><Amount>x</Amount><Attribute>Product</Attribute>"
      "<Attribute>Other</Attribute></ProductSale></Lines><Taxes><Tax><Type>VAT</Type><Rate>22</"
      "Rate><Rate>y</Rate>"
      "</Tax></Taxes><Payments><Payment><Type>Cash</Type><Type>Nope</Type></Payment></Payments>"
      "<PrintReceipt>false</PrintReceipt><PrintReceipt>maybe</PrintReceipt></Receipt>");
  EXPECT_EQ(r->ReceiptType, rt_Refund);
  EXPECT_EQ(r->ReceiptNumber, "7");
  EXPECT_FALSE(r->PrintReceipt);
  const auto& sale = static_cast<const kReceiptLineProductSale&>(*r->Lines.at(0));
  EXPECT_EQ(sale.Amount, 15000);
  EXPECT_EQ(sale.Attribute, rla_Product);
  EXPECT_EQ(r->Taxes.at(0)->TaxRate, 220000);
  EXPECT_EQ(r->PaymentLines.at(0)->PaymentType, rpt_Cash);
}

// 100000 sale lines of 0.01, each held as 100, must all be kept and add up to 100000 * 100 =
// 10,000,000.
TEST(kReceiptRead, ManyLinesAndDeepNesting) {
  std::string lines;
  lines.reserve(100000 * 40);
  for (int i = 0; i < 100000; ++i) lines += "<ProductSale><Amount>0.01</Amount></ProductSale>";
  const auto r = ReadReceipt(ReceiptXml("", lines));
  EXPECT_EQ(r->Lines.size(), 100000u);
  EXPECT_EQ(r->GetCalculatedAmount(), 100000 * 100);

  // Deeply nested content inside a value is refused, not followed.
  std::string nested;
  // 5000 nested elements inside Number give the child-elements error rather than being read as
  // text.
  for (int i = 0; i < 5000; ++i) nested += "<n>";
  for (int i = 0; i < 5000; ++i) nested += "</n>";
  EXPECT_EQ(ReadError(ReceiptXml("<Number>" + nested + "</Number>")),
            "Error in processing node Number as string.\r\nThe element holds child elements "
            "instead of text");
}

// Normalisation reads the owner's SupportSpecialChars each time a value is asked for, so switching
// the flag changes later results without setting the text again; an NF receipt owner behaves the
// same for message lines.
TEST(kReceiptModel, TextRuleAndLookups) {
  kReceipt receipt;
  auto line = std::make_unique<kReceiptLineText>(&receipt);
  line->Description = "CAFF\xC3\x88 caff\xC3\xA8";
  EXPECT_EQ(line->GetDescription(), "CAFFE caff ");
  receipt.SupportSpecialChars = true;
  EXPECT_EQ(line->GetDescription(), "CAFF\xC3\x88 caff\xC3\xA8");

  kNFReceipt nf;
  kReceiptMessageTextLine nfLine(&nf);
  nfLine.SetValue("caff\xC3\xA8");
  EXPECT_EQ(nfLine.Value(), "caff ");
  nf.SupportSpecialChars = true;
  EXPECT_EQ(nfLine.Value(), "caff\xC3\xA8");
  kReceiptMessageBarcodeLine barcode(&receipt);
  barcode.SetValue("\xC3\xA8");
  receipt.SupportSpecialChars = false;
  EXPECT_EQ(barcode.Value(), "\xC3\xA8");  // barcode data is never normalised
  receipt.SupportSpecialChars = true;

  kReceiptMessageTextLine display;  // no owner: always normalised
  display.SetValue("TOTALE \xE2\x82\xAC");
  EXPECT_EQ(display.Value(), "TOT. E");

  // GetByTaxCode compares codes exactly, so "2200" misses the stored "2200 ". Lookups by rate
  // return the matching line's amount, and 0 when no line has that rate.
  auto tax = std::make_unique<kReceiptTaxLine>(&receipt);
  tax->TaxCode = "2200 ";
  tax->TaxRate = 220000;
  tax->TaxAmount = 22000;
  receipt.Taxes.push_back(std::move(tax));
  EXPECT_EQ(receipt.Taxes.GetByTaxCode("2200"), nullptr);
  EXPECT_NE(receipt.Taxes.GetByTaxCode("2200 "), nullptr);
  EXPECT_EQ(receipt.Taxes.GetTaxAmountByTaxRate(220000), 22000);
  EXPECT_EQ(receipt.Taxes.GetTaxableAmountByTaxRate(100000), 0);

  // Attribute names keep the spelling first set but are matched without regard to case when set or
  // looked up. Setting an empty value removes the attribute.
  line->SetCustomAttribute("Mixed", "1");
  EXPECT_EQ(line->CustomAttributes.Entries()[0].first, "Mixed");
  EXPECT_TRUE(line->CustomAttributeExists("MIXED"));
  line->SetCustomAttribute("mixed", "2");
  EXPECT_EQ(line->GetCustomAttribute("Mixed"), "2");
  line->SetCustomAttribute("MIXED", "");
  EXPECT_FALSE(line->CustomAttributeExists("mixed"));
}

}  // namespace
}  // namespace zqrp
