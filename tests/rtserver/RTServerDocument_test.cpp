/*
 * Checks the printerFiscalReceipt document that kRTServer_Epson::BuildXMLReceipt writes for a
 * receipt. Most tests read the output of XmlReceipt back into a flat list of Command values, each
 * an element name with its attributes in document order, and compare that list with an expected
 * one. Receipts come from receipt XML through test::ReadReceipt. Parameterized suites cover the
 * line commands, the attributes that open refunds and voids, and the payment totals. Other tests
 * cover four-digit references, VAT IDs, the lottery code, the byte-exact text with its escapes,
 * and that each build replaces the one before.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "receipt/ReceiptTestSupport.h"
#include "rtserver/RTServerEpson.h"

namespace zqrp {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One command of the document: its name and its attributes in document order.
struct Command {
  std::string name;
  Attributes attributes;
  // The defaulted comparison takes attribute order into account, so an attribute written in
  // another position fails the test.
  bool operator==(const Command&) const = default;
};

// Lets googletest print a command as a tag in failure messages instead of as raw bytes.
void PrintTo(const Command& aCommand, std::ostream* aOut) {
  *aOut << '<' << aCommand.name;
  for (const auto& [name, value] : aCommand.attributes)
    *aOut << ' ' << name << "=\"" << value << '"';
  *aOut << "/>";
}

// The commands of a document text, read back with the XML parser.
std::vector<Command> Commands(const std::string& aXml) {
  // Each command must be an empty element directly under printerFiscalReceipt, since all its data
  // sits in attributes. Names and values are copied out as strings before the parsed document is
  // freed.
  const auto document = ParseXmlDocument(aXml);
  const pugi::xml_node root = document->document_element();
  EXPECT_STREQ(root.name(), "printerFiscalReceipt");
  std::vector<Command> commands;
  for (const pugi::xml_node node : root.children()) {
    EXPECT_EQ(node.type(), pugi::node_element) << node.name();
    EXPECT_FALSE(node.first_child()) << node.name() << " has content";
    Command command{node.name(), {}};
    for (const pugi::xml_attribute attribute : node.attributes()) {
      command.attributes.emplace_back(attribute.name(), attribute.value());
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

// Builds into the given server and reads back whatever XmlReceipt then holds.
std::vector<Command> Build(kRTServer_Epson& aServer, kReceipt& aReceipt) {
  aServer.BuildXMLReceipt(aReceipt);
  return Commands(aServer.XmlReceipt());
}

// A fresh server with Italian regional settings, which give the decimal comma and thousands dot in
// weighted-sale messages such as " 1,250 kg x EUR 3,50/kg".
std::vector<Command> Build(kReceipt& aReceipt) {
  kRTServer_Epson server;
  server.fRegional = platform::RegionalSettings::Italian();
  return Build(server, aReceipt);
}

// A sale opens with docType 0 and no reference attributes; operator is 01 in every command these
// tests expect.
const Command kBeginSale{"beginFiscalReceipt", {{"operator", "01"}, {"docType", "0"}}};
const Command kEnd{"endFiscalReceipt", {{"operator", "01"}}};

// Lines: the commands between beginFiscalReceipt and endFiscalReceipt of a receipt without
// payments.
struct LineCase {
  std::string name, body, lines;
  std::vector<Command> expected;
};
// Cases show their name in test listings.
void PrintTo(const LineCase& aCase, std::ostream* aOut) {
  *aOut << aCase.name;
}

class RTServerDocumentLines : public testing::TestWithParam<LineCase> {};

TEST_P(RTServerDocumentLines, Commands) {
  const auto receipt = test::ReadReceipt(test::ReceiptXml(GetParam().body, GetParam().lines));
  // Every line case expects the docType 0 opening, so none of the case bodies turns the receipt
  // into a refund or void.
  std::vector<Command> expected{kBeginSale};
  expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
  expected.push_back(kEnd);
  EXPECT_EQ(Build(*receipt), expected);
}

// Without an Attribute element the sale prints as type S, and tax code 2200 maps to vatID 1.
const std::string kSale2200 =
    "<ProductSale><Description>COCA COLA</Description><Quantity>2</Quantity><TaxCode>2200"
    "</TaxCode><Price>1.5</Price><Amount>3</Amount></ProductSale>";
// With Attribute Product the item is type B, and tax code 1000 maps to vatID 2.
const std::string kSale1000 =
    "<ProductSale><Description>PANE</Description><Quantity>1</Quantity><TaxCode>1000</TaxCode>"
    "<Price>3</Price><Amount>3</Amount><Attribute>Product</Attribute></ProductSale>";
// Quantity and unit price are written with three decimals.
const Command kItem1000{"printRecItem",
                        {{"operator", "01"},
                         {"description", "PANE"},
                         {"quantity", "1.000"},
                         {"unitPrice", "3.000"},
                         {"vatID", "2"},
                         {"type", "B"},
                         {"justification", "1"}}};

// Item adjustments in these cases use adjustmentType 0 for discounts, 5 for markups, 11 for the
// free-of-charge part, 12 for redeems and 10 for collected amounts, with two-decimal amounts.
// Description and vatID are left out when empty, matching the commands that carry neither.
Command Adjustment(const std::string& aType, const std::string& aDescription,
                   const std::string& aAmount, const std::string& aVatId) {
  Attributes attributes{{"operator", "01"}, {"adjustmentType", aType}};
  if (!aDescription.empty()) attributes.emplace_back("description", aDescription);
  attributes.emplace_back("amount", aAmount);
  if (!aVatId.empty()) attributes.emplace_back("vatID", aVatId);
  return {"printRecItemAdjustment", attributes};
}

// Texts and weighted-sale details come out as printRecMessage with messageType 4, index 1 and font
// 1.
Command Message(const std::string& aText) {
  return {"printRecMessage",
          {{"operator", "01"},
           {"messageType", "4"},
           {"index", "1"},
           {"font", "1"},
           {"message", aText}}};
}

// Rounding and normalizing: 1.2345 rounds to 1.235 and CAFFÈ loses its accent. Discounts and
// markups take the vatID of the last priced item, or 1 before any item, and a voucher sale leaves
// it unchanged. Voucher sales carry quantity 1 and no type. A weighted sale prints a message, then
// one item of quantity 1 at the line amount, type B even when marked Service. Free-of-charge lines
// add an adjustment of their full amount. Redeems use their own tax code. Positive collected
// amounts become items; the others become adjustments of their size.
const LineCase kLineCases[] = {
    {"SaleWithoutAttributeIsService",
     "",
     kSale2200,
     {{"printRecItem",
       {{"operator", "01"},
        {"description", "COCA COLA"},
        {"quantity", "2.000"},
        {"unitPrice", "1.500"},
        {"vatID", "1"},
        {"type", "S"},
        {"justification", "1"}}}}},
    {"ProductSale", "", kSale1000, {kItem1000}},
    {"ReturnAndRoundedPrice",
     "",
     "<ProductReturn><Description>CAFFÈ</Description><Quantity>0.5</Quantity><TaxCode>N4"
     "</TaxCode><Price>1.2345</Price><Amount>0.62</Amount><Attribute>Product</Attribute>"
     "</ProductReturn>",
     {{"printRecRefund",
       {{"operator", "01"},
        {"description", "CAFFE"},
        {"quantity", "0.500"},
        {"unitPrice", "1.235"},
        {"vatID", "0"},
        {"type", "B"},
        {"justification", "1"}}}}},
    {"DiscountTakesTaxOfLastItem",
     "",
     kSale1000 +
         "<DiscountPercentage><Description>SCONTO 10%</Description><Percentage>10</Percentage>"
         "<Amount>0.3</Amount></DiscountPercentage>",
     {kItem1000, Adjustment("0", "SCONTO 10%", "0.30", "2")}},
    {"DiscountBeforeAnyItem",
     "",
     "<DiscountAmount><Description>SCONTO</Description><Amount>0.3</Amount></DiscountAmount>",
     {Adjustment("0", "SCONTO", "0.30", "1")}},
    {"VoucherSaleKeepsTaxOfLastItem",
     "",
     kSale1000 +
         "<VoucherSale><Description>BUONO</Description><Price>10</Price><TaxCode>N2</TaxCode>"
         "</VoucherSale><MarkupAmount><Description>MAGG.</Description><Amount>-3.1</Amount>"
         "</MarkupAmount>",
     {kItem1000,
      {"printRecItem",
       {{"operator", "01"},
        {"description", "BUONO"},
        {"quantity", "1"},
        {"unitPrice", "10.000"},
        {"vatID", "11"},
        {"justification", "1"}}},
      Adjustment("5", "MAGG.", "-3.10", "2")}},
    {"MarkupPercentage",
     "",
     "<MarkupPercentage><Description>MAGG.</Description><Percentage>5</Percentage><Amount>0.15"
     "</Amount></MarkupPercentage>",
     {Adjustment("5", "MAGG.", "0.15", "1")}},
    {"SubtotalAdjustments",
     "",
     "<SubTotal><Amount>3</Amount></SubTotal><DiscountAmountOnSubtotal><Description>SC. SUB"
     "</Description><Amount>1</Amount></DiscountAmountOnSubtotal><DiscountPercentageOnSubTotal>"
     "<Description>SC. 5%</Description><Percentage>5</Percentage><Amount>0.1</Amount>"
     "</DiscountPercentageOnSubTotal><MarkupAmountOnSubtotal><Description>MAGG. SUB</Description>"
     "<Amount>2</Amount></MarkupAmountOnSubtotal><MarkupPercentageOnSubTotal><Description>M. 1%"
     "</Description><Percentage>1</Percentage><Amount>0.05</Amount></MarkupPercentageOnSubTotal>",
     {{"printRecSubtotal", {{"operator", "01"}}},
      {"printRecSubtotalAdjustment",
       {{"operator", "01"},
        {"adjustmentType", "1"},
        {"description", "SC. SUB"},
        {"amount", "1.00"}}},
      {"printRecSubtotalAdjustment",
       {{"operator", "01"},
        {"adjustmentType", "1"},
        {"description", "SC. 5%"},
        {"amount", "0.10"}}},
      {"printRecSubtotalAdjustment",
       {{"operator", "01"},
        {"adjustmentType", "6"},
        {"description", "MAGG. SUB"},
        {"amount", "2.00"}}},
      {"printRecSubtotalAdjustment",
       {{"operator", "01"},
        {"adjustmentType", "6"},
        {"description", "M. 1%"},
        {"amount", "0.05"}}}}},
    {"Text", "", "<Text><Description>TOTALE PUNTI</Description></Text>", {Message("TOT. PUNTI")}},
    {"WeightedSale",
     "<CurrencyCode>EUR</CurrencyCode>",
     "<WeightedProductSale><Code>42</Code><Description>MELE</Description><Quantity>1.25</Quantity>"
     "<UOM>KG</UOM><TaxCode>0400</TaxCode><Price>3.5</Price><Amount>4.38</Amount>"
     "<Attribute>Service</Attribute></WeightedProductSale>",
     {Message(" 1,250 kg x EUR 3,50/kg"),
      {"printRecItem",
       {{"operator", "01"},
        {"description", "MELE"},
        {"quantity", "1.000"},
        {"unitPrice", "4.380"},
        {"vatID", "3"},
        {"type", "B"},
        {"justification", "1"}}}}},
    {"WeightedSaleFreeOfCharge",
     "<CurrencyCode>EUR</CurrencyCode>",
     "<WeightedProductSale><Description>PERE</Description><Quantity>1234.5</Quantity><UOM>g</UOM>"
     "<TaxCode>0500</TaxCode><Price>0.0025</Price><Amount>3.09</Amount><FreeOfCharge>true"
     "</FreeOfCharge></WeightedProductSale>" +
         std::string("<DiscountAmount><Description>SC</Description><Amount>1</Amount>"
                     "</DiscountAmount>"),
     {Message(" 1.234,500 g x EUR 0,00/g"),
      {"printRecItem",
       {{"operator", "01"},
        {"description", "PERE"},
        {"quantity", "1.000"},
        {"unitPrice", "3.090"},
        {"vatID", "4"},
        {"type", "B"},
        {"justification", "1"}}},
      Adjustment("11", "", "3.09", "4"),
      Adjustment("0", "SC", "1.00", "4")}},
    {"SaleFreeOfCharge",
     "",
     "<ProductSale><Description>OMAGGIO</Description><Quantity>3</Quantity><TaxCode>N1"
     "</TaxCode><Price>1.25</Price><Amount>3.75</Amount><FreeOfCharge>true</FreeOfCharge>"
     "<Attribute>Product</Attribute></ProductSale>",
     {{"printRecItem",
       {{"operator", "01"},
        {"description", "OMAGGIO"},
        {"quantity", "3.000"},
        {"unitPrice", "1.250"},
        {"vatID", "10"},
        {"type", "B"},
        {"justification", "1"}}},
      Adjustment("11", "", "3.75", "10")}},
    {"ReturnFreeOfChargeRoundsHalfAway",
     "",
     "<ProductReturn><Description>R</Description><Quantity>0.333</Quantity><TaxCode>N3</TaxCode>"
     "<Price>1.5</Price><Amount>0.5</Amount><FreeOfCharge>true</FreeOfCharge></ProductReturn>",
     {{"printRecRefund",
       {{"operator", "01"},
        {"description", "R"},
        {"quantity", "0.333"},
        {"unitPrice", "1.500"},
        {"vatID", "12"},
        {"type", "S"},
        {"justification", "1"}}},
      Adjustment("11", "", "0.50", "12")}},
    {"VoucherAndGiftCardSalesFreeOfCharge",
     "",
     "<VoucherSale><Description>BUONO</Description><Price>5</Price><TaxCode>N5</TaxCode>"
     "<FreeOfCharge>true</FreeOfCharge></VoucherSale><GiftCardSale><Description>GIFT</Description>"
     "<Price>25</Price><TaxCode>N6</TaxCode><FreeOfCharge>true</FreeOfCharge></GiftCardSale>",
     {{"printRecItem",
       {{"operator", "01"},
        {"description", "BUONO"},
        {"quantity", "1"},
        {"unitPrice", "5.000"},
        {"vatID", "13"},
        {"justification", "1"}}},
      Adjustment("11", "", "5.00", "13"),
      {"printRecItem",
       {{"operator", "01"},
        {"description", "GIFT"},
        {"quantity", "1"},
        {"unitPrice", "25.000"},
        {"vatID", "14"},
        {"type", "B"},
        {"justification", "1"}}},
      Adjustment("11", "", "25.00", "14")}},
    {"Redeems",
     "",
     "<VoucherRedeem><Description>BUONO</Description><Price>5</Price><TaxCode>2200</TaxCode>"
     "</VoucherRedeem><GiftCardRedeem><Description>GIFT</Description><Price>7.5</Price>"
     "<TaxCode>X</TaxCode></GiftCardRedeem>",
     {Adjustment("12", "", "5.00", "1"), Adjustment("12", "", "7.50", "1")}},
    {"CollectAmounts",
     "",
     "<CollectAmount><Description>ACCONTO</Description><TaxCode>1000</TaxCode><Amount>5</Amount>"
     "</CollectAmount><CollectAmount><Description>RESO</Description><TaxCode>0400</TaxCode>"
     "<Amount>-5</Amount></CollectAmount><CollectAmount><Description>ZERO</Description>"
     "<Amount>0</Amount></CollectAmount>",
     {{"printRecItem",
       {{"operator", "01"},
        {"description", "ACCONTO"},
        {"quantity", "1"},
        {"unitPrice", "5.000"},
        {"vatID", "2"},
        {"type", "B"},
        {"justification", "1"}}},
      Adjustment("10", "", "5.00", "3"),
      Adjustment("10", "", "0.00", "1")}},
};

// Case names become test names, so they must be valid googletest identifiers. In the weighted
// messages the unit is lower-cased, the quantity has three decimals and the unit price two, so
// 1234.5 g at 0.0025 reads 1.234,500 and 0,00.
INSTANTIATE_TEST_SUITE_P(Cases, RTServerDocumentLines, testing::ValuesIn(kLineCases),
                         [](const auto& aInfo) { return aInfo.param.name; });

// With SupportSpecialChars set, the euro sign and the accented letter pass through without
// normalizing. The document then holds the opening, the weighted message, the item and the
// closing.
TEST(RTServerDocument, SpecialCharactersKeptWhenSupported) {
  const auto receipt = test::ReadReceipt(test::ReceiptXml(
      "<CurrencyCode>€</CurrencyCode>",
      "<WeightedProductSale><Description>CAFFÈ</Description><Quantity>1</Quantity><UOM>Kg</UOM>"
      "<Price>2</Price><Amount>2</Amount></WeightedProductSale>"));
  receipt->SupportSpecialChars = true;
  const auto commands = Build(*receipt);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[1], Message(" 1,000 kg x € 2,00/kg"));
  // Index 1 is the description, since operator always comes first.
  EXPECT_EQ(commands[2].attributes[1],
            std::make_pair(std::string("description"), std::string("CAFFÈ")));
}

// Beginning of refunds and voids: the reference to the original receipt.
struct BeginCase {
  std::string name;
  zqReceiptType type;
  zqReceiptReferenceType reference;
  std::string serverSerial;
  Attributes expected;
};
// Cases show their name in test listings.
void PrintTo(const BeginCase& aCase, std::ostream* aOut) {
  *aOut << aCase.name;
}

class RTServerDocumentBegin : public testing::TestWithParam<BeginCase> {};

// The receipt has no lines or payments, so only the opening and closing commands appear, and the
// opening carries the reference attributes.
TEST_P(RTServerDocumentBegin, Attributes) {
  kReceipt receipt;
  receipt.ReceiptType = GetParam().type;
  zqOriginalReceipt& original = receipt.OriginalReceipt;
  original.ReferenceType = GetParam().reference;
  original.EJClosingNumber = "7";
  original.ReceiptNumber = "15";
  original.ReceiptDateTime = DateTime::FromParts({2021, 4, 30, 18, 5, 0, 0});
  original.DeviceSerialNumber = "99MEY012345";
  original.ServerSerialNumber = GetParam().serverSerial;
  const auto commands = Build(receipt);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (Command{"beginFiscalReceipt", GetParam().expected}));
  EXPECT_EQ(commands[1], kEnd);
}

// Sales and invoice sales open with docType 0 and ignore the reference; refunds use 1 and voids 3.
// An original-receipt reference gives refZRepNum and refRecNum as four digits, and the date as
// yyyymmdd. EFT, not-available and empties references give POS, ND and VR instead of the numbers.
// Without a server serial, the device serial becomes refServerID; with one, it goes to refTillID
// and the server serial to refServerID.
const BeginCase kBeginCases[] = {
    {"Sale", rt_Sale, rrt_OriginalReceipt, "S1", {{"operator", "01"}, {"docType", "0"}}},
    {"InvoiceSale", rt_InvoiceSale, rrt_EFTReceipt, "", {{"operator", "01"}, {"docType", "0"}}},
    {"RefundOfReceipt",
     rt_Refund,
     rrt_OriginalReceipt,
     "",
     {{"operator", "01"},
      {"docType", "1"},
      {"refZRepNum", "0007"},
      {"refRecNum", "0015"},
      {"refDate", "20210430"},
      {"refServerID", "99MEY012345"}}},
    {"RefundThroughServer",
     rt_Refund,
     rrt_OriginalReceipt,
     "SRV0001",
     {{"operator", "01"},
      {"docType", "1"},
      {"refZRepNum", "0007"},
      {"refRecNum", "0015"},
      {"refDate", "20210430"},
      {"refTillID", "99MEY012345"},
      {"refServerID", "SRV0001"}}},
    {"VoidOfEFTReceipt",
     rt_Void,
     rrt_EFTReceipt,
     "",
     {{"operator", "01"},
      {"docType", "3"},
      {"refRefundVoidType", "POS"},
      {"refDate", "20210430"},
      {"refServerID", "99MEY012345"}}},
    {"RefundNotAvailable",
     rt_Refund,
     rrt_NotAvailable,
     "SRV0001",
     {{"operator", "01"},
      {"docType", "1"},
      {"refRefundVoidType", "ND"},
      {"refDate", "20210430"},
      {"refTillID", "99MEY012345"},
      {"refServerID", "SRV0001"}}},
    {"VoidOfEmpties",
     rt_Void,
     rrt_Empties,
     "",
     {{"operator", "01"},
      {"docType", "3"},
      {"refRefundVoidType", "VR"},
      {"refDate", "20210430"},
      {"refServerID", "99MEY012345"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RTServerDocumentBegin, testing::ValuesIn(kBeginCases),
                         [](const auto& aInfo) { return aInfo.param.name; });

TEST(RTServerDocument, FourDigitReferences) {
  struct Case {
    std::string number, expected;
  };
  // Numbers are padded with zeros to four digits and cut to their last four. 7.6 rounds to 8, a
  // trailing blank is accepted, and an empty number gives 0000.
  const Case cases[] = {{"", "0000"},     {"12", "0012"},   {"123456", "3456"},
                        {"0042", "0042"}, {"9999", "9999"}, {"12345678901234567890", "7890"},
                        {"7.6", "0008"},  {"15 ", "0015"}};
  // One server serves every case, so each build must replace the output of the one before.
  kRTServer_Epson server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    kReceipt receipt;
    receipt.ReceiptType = rt_Refund;
    receipt.OriginalReceipt.EJClosingNumber = c.number;
    receipt.OriginalReceipt.ReceiptNumber = c.number;
    const auto commands = Build(server, receipt);
    // Guards the indexing below: the two numbers sit after operator and docType.
    ASSERT_GE(commands[0].attributes.size(), 4u);
    EXPECT_EQ(commands[0].attributes[2], std::make_pair(std::string("refZRepNum"), c.expected));
    EXPECT_EQ(commands[0].attributes[3], std::make_pair(std::string("refRecNum"), c.expected));
  }
}

TEST(RTServerDocument, NonNumericReferenceFails) {
  kRTServer_Epson server;
  kReceipt receipt;
  receipt.ReceiptType = rt_Void;
  receipt.OriginalReceipt.EJClosingNumber = "3";
  receipt.OriginalReceipt.ReceiptNumber = "12A";
  // A reference that is not a number throws with a message naming the field. A server that had not
  // built before is left with an empty XmlReceipt.
  EXPECT_EQ(test::ErrorOf([&] { server.BuildXMLReceipt(receipt); }),
            "ReceiptNumber '12A' of the original receipt is not a number");
  EXPECT_EQ(server.XmlReceipt(), "");
  receipt.OriginalReceipt.ReceiptNumber = "1";
  // A minus sign also counts as not a number, here for EJClosingNumber.
  receipt.OriginalReceipt.EJClosingNumber = "-3";
  EXPECT_EQ(test::ErrorOf([&] { server.BuildXMLReceipt(receipt); }),
            "EJClosingNumber '-3' of the original receipt is not a number");
}

TEST(RTServerDocument, LotteryCode) {
  struct Case {
    std::string code, expected;
  };
  // Blanks, tabs, CR and LF around the code are trimmed while inner blanks stay. A code that trims
  // to nothing gives no printRecLotteryID command.
  const Case cases[] = {{"", ""}, {"   ", ""}, {" AB12 ", "AB12"}, {"\tCD 34\r\n", "CD 34"}};
  kRTServer_Epson server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    kReceipt receipt;
    receipt.LotteryIdCode = c.code;
    std::vector<Command> expected{kBeginSale};
    if (!c.expected.empty()) {
      expected.push_back({"printRecLotteryID", {{"operator", "01"}, {"lotteryID", c.expected}}});
    }
    expected.push_back(kEnd);
    EXPECT_EQ(Build(server, receipt), expected);
  }
}

// Payments: the printRecTotal commands.
struct PaymentCase {
  std::string name, body, payments;
  std::vector<Command> expected;
};
// Cases show their name in test listings.
void PrintTo(const PaymentCase& aCase, std::ostream* aOut) {
  *aOut << aCase.name;
}

class RTServerDocumentPayments : public testing::TestWithParam<PaymentCase> {};

TEST_P(RTServerDocumentPayments, Totals) {
  const auto receipt =
      test::ReadReceipt(test::ReceiptXml(GetParam().body, "", "", GetParam().payments));
  std::vector<Command> expected{kBeginSale};
  expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
  expected.push_back(kEnd);
  EXPECT_EQ(Build(*receipt), expected);
}

// A printRecTotal with the four attributes each plain payment gets.
Command Total(const std::string& aType, const std::string& aDescription,
              const std::string& aAmount) {
  return {"printRecTotal",
          {{"operator", "01"},
           {"paymentType", aType},
           {"description", aDescription},
           {"payment", aAmount}}};
}

// Builds a Payment element; the description defaults to empty text.
std::string Payment(const std::string& aType, const std::string& aAmount,
                    const std::string& aDescription = "") {
  return "<Payment><Type>" + aType + "</Type><Description>" + aDescription +
         "</Description><Amount>" + aAmount + "</Amount></Payment>";
}

// Cash maps to 0, cheque to 1, credit and debit cards to 2, meal vouchers to 3, credit on services
// to 4, credit and credit on products to 5, NHSCard to 7, and gift cards and vouchers to 8. Change
// gives no command. Amounts round to two decimals, so 9.999 becomes 10.00. Descriptions are
// written as given, accent included. A meal voucher adds its quantity as a whole number (3.7 gives
// 3) and its unit price. ToBeInvoiced turns every type into 6.
const PaymentCase kPaymentCases[] = {
    {"CashWithChange",
     "",
     Payment("Cash", "20", "CONTANTI") + Payment("Change", "3.5", "RESTO"),
     {Total("0", "CONTANTI", "20.00")}},
    {"Types",
     "",
     Payment("Cheque", "1") + Payment("CreditCard", "2.1") + Payment("DebitCard", "3") +
         Payment("CreditOnServices", "4") + Payment("Credit", "5") +
         Payment("CreditOnProducts", "6") + Payment("NHSCard", "7") + Payment("GiftCard", "8") +
         Payment("Voucher", "9.999"),
     {Total("1", "", "1.00"), Total("2", "", "2.10"), Total("2", "", "3.00"),
      Total("4", "", "4.00"), Total("5", "", "5.00"), Total("5", "", "6.00"),
      Total("7", "", "7.00"), Total("8", "", "8.00"), Total("8", "", "10.00")}},
    {"DescriptionAsGiven",
     "",
     Payment("Cash", "-1.5", "CARTA È"),
     {Total("0", "CARTA È", "-1.50")}},
    {"MealVoucher",
     "",
     "<Payment><Type>MealVoucher</Type><Description>TICKET</Description><Amount>19.57</Amount>"
     "<Quantity>3.7</Quantity><UnitPrice>5.29</UnitPrice></Payment>",
     {{"printRecTotal",
       {{"operator", "01"},
        {"paymentType", "3"},
        {"description", "TICKET"},
        {"payment", "19.57"},
        {"quantity", "3"},
        {"unitPrice", "5.29"}}}}},
    {"ToBeInvoiced",
     "<ToBeInvoiced>true</ToBeInvoiced>",
     Payment("Cash", "20") + Payment("CreditCard", "5") + Payment("Change", "1"),
     {Total("6", "", "20.00"), Total("6", "", "5.00")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RTServerDocumentPayments, testing::ValuesIn(kPaymentCases),
                         [](const auto& aInfo) { return aInfo.param.name; });

// Only these exact codes map. Anything else, including lower case, a trailing blank, the empty
// code, 22 or 400, falls back to 1.
TEST(RTServerDocument, VatIds) {
  const std::pair<const char*, const char*> cases[] = {
      {"N4", "0"},  {"2200", "1"}, {"1000", "2"}, {"0400", "3"}, {"0500", "4"},
      {"N1", "10"}, {"N2", "11"},  {"N3", "12"},  {"N5", "13"},  {"N6", "14"},
      {"", "1"},    {"22", "1"},   {"n4", "1"},   {"N4 ", "1"},  {"400", "1"}};
  for (const auto& [code, vatId] : cases) EXPECT_EQ(RTServerVatId(code), vatId) << code;
}

TEST(RTServerDocument, WholeDocumentInOrder) {
  const auto receipt = test::ReadReceipt(test::ReceiptXml(
      "<LotteryIdCode>XY99</LotteryIdCode>",
      "<ProductSale><Description>A &amp; B &lt;C&gt; \"D\"</Description><Quantity>1</Quantity>"
      "<TaxCode>1000</TaxCode><Price>2</Price><Amount>2</Amount></ProductSale>",
      "", Payment("Cash", "2")));
  kRTServer_Epson server;
  server.BuildXMLReceipt(*receipt);
  const std::string xml = server.XmlReceipt();
  // The document starts straight with its root element, with no XML declaration.
  EXPECT_EQ(xml.rfind("<printerFiscalReceipt><beginFiscalReceipt operator=\"01\"", 0), 0u) << xml;
  EXPECT_EQ(xml.find("<?xml"), std::string::npos);
  const auto commands = Commands(xml);
  std::vector<std::string> names;
  for (const Command& command : commands) names.push_back(command.name);
  // The lottery ID follows the opening, ahead of items and totals.
  EXPECT_EQ(names, (std::vector<std::string>{"beginFiscalReceipt", "printRecLotteryID",
                                             "printRecItem", "printRecTotal", "endFiscalReceipt"}));
  // The description, read in with XML entities, comes back unchanged through the document's own
  // escaping.
  EXPECT_EQ(commands[2].attributes[1].second, "A & B <C> \"D\"");
}

// Every command of the document, and texts with each character the attribute form escapes.
std::unique_ptr<kReceipt> EveryCommandReceipt() {
  // Mixes ampersand, angle brackets, both quote kinds, an accented letter and the euro sign, each
  // of which the attribute form treats in its own way.
  const std::string special = "A&amp;B &lt;C&gt; \"D\" 'E' caff\xC3\xA8 \xE2\x82\xAC";
  auto receipt = test::ReadReceipt(test::ReceiptXml(
      "<CurrencyCode>E&amp;R</CurrencyCode><LotteryIdCode> L&lt;1&gt;\"2\" </LotteryIdCode>",
      "<ProductSale><Description>" + special +
          "</Description><Quantity>2</Quantity><TaxCode>2200"
          "</TaxCode><Price>1.5</Price><Amount>3</Amount><Attribute>Service</Attribute></"
          "ProductSale>"
          "<DiscountAmount><Description>SC &amp; 1</Description><Amount>1</Amount></DiscountAmount>"
          "<ProductReturn><Description>RESO 'X'</Description><Quantity>1</Quantity><TaxCode>N4"
          "</TaxCode><Price>2</Price><Amount>2</Amount><FreeOfCharge>true</FreeOfCharge>"
          "</ProductReturn>"
          "<WeightedProductSale><Description>MELE "
          "&lt;BIO&gt;</Description><Quantity>1.25</Quantity>"
          "<UOM>K&amp;G</UOM><TaxCode>0400</TaxCode><Price>3.5</Price><Amount>4.38</Amount>"
          "</WeightedProductSale>"
          "<MarkupPercentage><Description>MAGG. \"5%\"</Description><Percentage>5</Percentage>"
          "<Amount>0.15</Amount></MarkupPercentage>"
          "<VoucherSale><Description>BUONO &gt;</Description><Price>5</Price><TaxCode>N5</TaxCode>"
          "<FreeOfCharge>true</FreeOfCharge></VoucherSale>"
          "<GiftCardSale><Description>GIFT</Description><Price>25</Price><TaxCode>N6</TaxCode>"
          "</GiftCardSale>"
          "<VoucherRedeem><Description>B</Description><Price>-2.5</Price><TaxCode>1000</TaxCode>"
          "</VoucherRedeem><GiftCardRedeem><Description>G</Description><Price>-7.5</Price>"
          "<TaxCode>X</TaxCode></GiftCardRedeem>"
          "<CollectAmount><Description>ACCONTO</Description><TaxCode>1000</TaxCode><Amount>5</"
          "Amount>"
          "</CollectAmount><CollectAmount><Description>RESO</Description><TaxCode>0400</TaxCode>"
          "<Amount>-5</Amount></CollectAmount>"
          "<SubTotal/><Text><Description>TOTALE &amp; PUNTI</Description></Text>"
          "<DiscountAmountOnSubtotal><Description>SC. TOT</Description><Amount>2</Amount>"
          "</DiscountAmountOnSubtotal><MarkupPercentageOnSubTotal><Description>M. 1%</Description>"
          "<Percentage>1</Percentage><Amount>0.05</Amount></MarkupPercentageOnSubTotal>",
      "",
      "<Payment><Type>Cash</Type><Description>CONTANTI &amp; \"C\"</Description><Amount>20"
      "</Amount></Payment><Payment><Type>MealVoucher</Type><Description>TICKET</Description>"
      "<Amount>19.57</Amount><Quantity>3.7</Quantity><UnitPrice>5.29</UnitPrice></Payment>"
      "<Payment><Type>Change</Type><Description>RESTO</Description><Amount>1</Amount>"
      "</Payment>"));
  // Special characters are on first; WholeDocumentText switches them off for its second build of
  // this same receipt.
  receipt->SupportSpecialChars = true;
  // A refund, so the opening carries the reference set up below.
  receipt->ReceiptType = rt_Refund;
  zqOriginalReceipt& original = receipt->OriginalReceipt;
  original.EJClosingNumber = "7";
  original.ReceiptNumber = "15";
  original.ReceiptDateTime = DateTime::FromParts({2021, 4, 30, 18, 5, 0, 0});
  // Markup characters in both serials check that reference attributes are escaped too.
  original.DeviceSerialNumber = "T<1>&\"2\"";
  original.ServerSerialNumber = "S'1'";
  // Control characters, and a NUL that ends the text as the document's C strings do.
  static_cast<kReceiptLineProductSale&>(*receipt->Lines[0]).Description +=
      std::string("\t\n\r\x01\x1F\x7F<\0after", 13);
  return receipt;
}

// The whole text of the document, byte for byte: attribute order, escapes (a ">" and an
// apostrophe stay as they are in a value between double quotes), no declaration, no blanks.
TEST(RTServerDocument, WholeDocumentText) {
  // The expected text escapes & as &amp;, < as &lt; and the double quote as &quot;. Tab, LF, CR
  // and other control bytes below 32 become &#NN; with two decimal digits. 0x7F, > and the
  // apostrophe stay raw, and the description stops at the NUL. The weighted message lower-cases
  // the unit (K&G prints as k&g) but keeps the currency as given.
  const auto receipt = EveryCommandReceipt();
  kRTServer_Epson server;
  // Italian settings give the decimal commas in the weighted-sale message.
  server.fRegional = platform::RegionalSettings::Italian();
  server.BuildXMLReceipt(*receipt);
  EXPECT_EQ(
      server.XmlReceipt(),
      "<printerFiscalReceipt>"
      "<beginFiscalReceipt operator=\"01\" docType=\"1\" refZRepNum=\"0007\" refRecNum=\"0015\" "
      "refDate=\"20210430\" refTillID=\"T&lt;1>&amp;&quot;2&quot;\" refServerID=\"S'1'\"/>"
      "<printRecLotteryID operator=\"01\" lotteryID=\"L&lt;1>&quot;2&quot;\"/>"
      "<printRecItem operator=\"01\" description=\"A&amp;B &lt;C> &quot;D&quot; 'E' caff\xC3\xA8 "
      "\xE2\x82\xAC&#09;&#10;&#13;&#01;&#31;\x7F&lt;\" quantity=\"2.000\" unitPrice=\"1.500\" "
      "vatID=\"1\" type=\"S\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"0\" description=\"SC &amp; 1\" "
      "amount=\"1.00\" vatID=\"1\"/>"
      "<printRecRefund operator=\"01\" description=\"RESO 'X'\" quantity=\"1.000\" "
      "unitPrice=\"2.000\" vatID=\"0\" type=\"S\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"11\" amount=\"2.00\" vatID=\"0\"/>"
      "<printRecMessage operator=\"01\" messageType=\"4\" index=\"1\" font=\"1\" message=\" 1,250 "
      "k&amp;g x E&amp;R 3,50/k&amp;g\"/>"
      "<printRecItem operator=\"01\" description=\"MELE &lt;BIO>\" quantity=\"1.000\" "
      "unitPrice=\"4.380\" vatID=\"3\" type=\"B\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"5\" description=\"MAGG. "
      "&quot;5%&quot;\" amount=\"0.15\" vatID=\"3\"/>"
      "<printRecItem operator=\"01\" description=\"BUONO >\" quantity=\"1\" unitPrice=\"5.000\" "
      "vatID=\"13\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"11\" amount=\"5.00\" vatID=\"13\"/>"
      "<printRecItem operator=\"01\" description=\"GIFT\" quantity=\"1\" unitPrice=\"25.000\" "
      "vatID=\"14\" type=\"B\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"12\" amount=\"-2.50\" vatID=\"2\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"12\" amount=\"-7.50\" vatID=\"1\"/>"
      "<printRecItem operator=\"01\" description=\"ACCONTO\" quantity=\"1\" unitPrice=\"5.000\" "
      "vatID=\"2\" type=\"B\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"10\" amount=\"5.00\" vatID=\"3\"/>"
      "<printRecSubtotal operator=\"01\"/>"
      "<printRecMessage operator=\"01\" messageType=\"4\" index=\"1\" font=\"1\" message=\"TOTALE "
      "&amp; PUNTI\"/>"
      "<printRecSubtotalAdjustment operator=\"01\" adjustmentType=\"1\" description=\"SC. TOT\" "
      "amount=\"2.00\"/>"
      "<printRecSubtotalAdjustment operator=\"01\" adjustmentType=\"6\" description=\"M. 1%\" "
      "amount=\"0.05\"/>"
      "<printRecTotal operator=\"01\" paymentType=\"0\" description=\"CONTANTI &amp; "
      "&quot;C&quot;\" payment=\"20.00\"/>"
      "<printRecTotal operator=\"01\" paymentType=\"3\" description=\"TICKET\" payment=\"19.57\" "
      "quantity=\"3\" unitPrice=\"5.29\"/>"
      "<endFiscalReceipt operator=\"01\"/>"
      "</printerFiscalReceipt>");

  // Without special characters the texts of the lines are normalized (the NUL is a blank then).
  receipt->SupportSpecialChars = false;
  // Line texts now go through normalization. The accented letter and the control bytes become
  // blanks, the euro sign becomes E, TOTALE becomes TOT., and the text after the NUL now appears.
  // Payment descriptions and the weighted message come out as before.
  server.BuildXMLReceipt(*receipt);
  EXPECT_EQ(
      server.XmlReceipt(),
      "<printerFiscalReceipt>"
      "<beginFiscalReceipt operator=\"01\" docType=\"1\" refZRepNum=\"0007\" refRecNum=\"0015\" "
      "refDate=\"20210430\" refTillID=\"T&lt;1>&amp;&quot;2&quot;\" refServerID=\"S'1'\"/>"
      "<printRecLotteryID operator=\"01\" lotteryID=\"L&lt;1>&quot;2&quot;\"/>"
      "<printRecItem operator=\"01\" description=\"A&amp;B &lt;C> &quot;D&quot; 'E' caff  E     "
      "\x7F&lt; after\" quantity=\"2.000\" unitPrice=\"1.500\" vatID=\"1\" type=\"S\" "
      "justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"0\" description=\"SC &amp; 1\" "
      "amount=\"1.00\" vatID=\"1\"/>"
      "<printRecRefund operator=\"01\" description=\"RESO 'X'\" quantity=\"1.000\" "
      "unitPrice=\"2.000\" vatID=\"0\" type=\"S\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"11\" amount=\"2.00\" vatID=\"0\"/>"
      "<printRecMessage operator=\"01\" messageType=\"4\" index=\"1\" font=\"1\" message=\" 1,250 "
      "k&amp;g x E&amp;R 3,50/k&amp;g\"/>"
      "<printRecItem operator=\"01\" description=\"MELE &lt;BIO>\" quantity=\"1.000\" "
      "unitPrice=\"4.380\" vatID=\"3\" type=\"B\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"5\" description=\"MAGG. "
      "&quot;5%&quot;\" amount=\"0.15\" vatID=\"3\"/>"
      "<printRecItem operator=\"01\" description=\"BUONO >\" quantity=\"1\" unitPrice=\"5.000\" "
      "vatID=\"13\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"11\" amount=\"5.00\" vatID=\"13\"/>"
      "<printRecItem operator=\"01\" description=\"GIFT\" quantity=\"1\" unitPrice=\"25.000\" "
      "vatID=\"14\" type=\"B\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"12\" amount=\"-2.50\" vatID=\"2\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"12\" amount=\"-7.50\" vatID=\"1\"/>"
      "<printRecItem operator=\"01\" description=\"ACCONTO\" quantity=\"1\" unitPrice=\"5.000\" "
      "vatID=\"2\" type=\"B\" justification=\"1\"/>"
      "<printRecItemAdjustment operator=\"01\" adjustmentType=\"10\" amount=\"5.00\" vatID=\"3\"/>"
      "<printRecSubtotal operator=\"01\"/>"
      "<printRecMessage operator=\"01\" messageType=\"4\" index=\"1\" font=\"1\" message=\"TOT. "
      "&amp; PUNTI\"/>"
      "<printRecSubtotalAdjustment operator=\"01\" adjustmentType=\"1\" description=\"SC. TOT\" "
      "amount=\"2.00\"/>"
      "<printRecSubtotalAdjustment operator=\"01\" adjustmentType=\"6\" description=\"M. 1%\" "
      "amount=\"0.05\"/>"
      "<printRecTotal operator=\"01\" paymentType=\"0\" description=\"CONTANTI &amp; "
      "&quot;C&quot;\" payment=\"20.00\"/>"
      "<printRecTotal operator=\"01\" paymentType=\"3\" description=\"TICKET\" payment=\"19.57\" "
      "quantity=\"3\" unitPrice=\"5.29\"/>"
      "<endFiscalReceipt operator=\"01\"/>"
      "</printerFiscalReceipt>");
}

TEST(RTServerDocument, EachBuildStartsAfresh) {
  kRTServer_Epson server;
  // This first build ends with an item of vatID 2.
  const auto first = test::ReadReceipt(test::ReceiptXml("", kSale1000));
  server.BuildXMLReceipt(*first);
  const auto second = test::ReadReceipt(test::ReceiptXml(
      "", "<DiscountAmount><Description>SC</Description><Amount>1</Amount></DiscountAmount>"));
  // The discount takes vatID 1, not the 2 of the first receipt's item, so the last-item tax does
  // not carry over between builds, and none of the first receipt's commands remain.
  EXPECT_EQ(Build(server, *second),
            (std::vector<Command>{kBeginSale, Adjustment("0", "SC", "1.00", "1"), kEnd}));
}

TEST(RTServerDocument, NothingBeforeTheFirstBuild) {
  const kRTServer_Epson server;
  // XmlReceipt can be called on a const server and is empty until a build has run.
  EXPECT_EQ(server.XmlReceipt(), "");
}

}  // namespace
}  // namespace zqrp
