// The commercial document and the sales document of the generic driver with the Italian
// regional settings: line columns, VAT labels and legend, payment breakdown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"
#include "receipt/ReceiptTestSupport.h"

namespace zqrp {
namespace {

constexpr Currency kUnit = kCurrencyScale;

// A driver of 46 columns with the Italian settings; its RT server is marked active (the tests
// give it the answer of a signing) unless aCommercial is false.
std::unique_ptr<kFiscalPrinter_GENERIC> MakeDriver(bool aCommercial = true) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>commercial</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>text"
      "</Protocol><LineLength>46</LineLength></Parameters></r>",
      0);
  auto driver = std::make_unique<kFiscalPrinter_GENERIC>(handler);
  driver->fRegional = platform::RegionalSettings::Italian();
  driver->fRTServerActive = aCommercial;
  kRTServerReceiptInfo& rt = driver->fRTServerReceiptInfo;
  rt.VATTotal = 763 * 100;  // 7,63
  rt.RTTillId = "99MEY012345";
  rt.RTServerSerialNumber = "99SEY000111";
  rt.RTnDoc = 12;
  rt.RTzRep = 34;
  return driver;
}

std::string Spaces(std::size_t aCount) {
  return std::string(aCount, ' ');
}

// The values of a receipt's trailer messages.
std::vector<std::string> Trailer(const kReceipt& aReceipt) {
  std::vector<std::string> values;
  for (const auto& line : aReceipt.TrailerMessages) values.push_back(line->Value());
  return values;
}

bool Contains(const std::vector<std::string>& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

// A label and an amount over 46 columns.
std::string LabelAmount(const std::string& aLabel, const std::string& aAmount) {
  return aLabel + Spaces(46 - aLabel.size() - aAmount.size()) + aAmount;
}

TEST(CommercialDocument, LineColumnsWithTheVatLabelOfTheTaxCode) {
  auto driver = MakeDriver();
  struct Case {
    const char* taxCode;
    Currency amount;
    std::string label, amountText;
  };
  const Case cases[] = {
      {"2200", 35 * 1000, "22,00%", "3,50"},
      {"0400", -12 * kUnit, "04,00%", "-12,00"},
      {"N1", kUnit, "EE*", "1,00"},
      {"N2", kUnit, "NS*", "1,00"},
      {"N3", kUnit, "NI*", "1,00"},
      {"N4", kUnit, "ES*", "1,00"},
      {"N5", kUnit, "RM*", "1,00"},
      {"N6", kUnit, "AL*", "1,00"},
      {"XYZ", kUnit, "*XY", "1,00"},
      {"", kUnit, "", "1,00"},
      // Amounts keep every digit, grouped by thousands.
      {"2200", 1234567 * kUnit + 8900, "22,00%", "1.234.567,89"},
  };
  for (const Case& c : cases) {
    const std::string line = driver->FormatCommercialLine("Pane", c.taxCode, c.amount);
    std::string expected = "Pane" + Spaces(25) + " " + c.label + Spaces(6 - c.label.size());
    expected += Spaces(c.amountText.size() < 10 ? 10 - c.amountText.size() : 0) + c.amountText;
    EXPECT_EQ(line, expected) << c.taxCode;
  }
  // A long description is cut to its column.
  EXPECT_EQ(driver->FormatCommercialLine(std::string(40, 'd'), "2200", 35 * 1000),
            std::string(29, 'd') + " 22,00%      3,50");
}

TEST(CommercialDocument, LineColumnsCountCharacters) {
  auto driver = MakeDriver();
  EXPECT_EQ(driver->FormatCommercialLine("Caff\xC3\xA8 \xE2\x82\xAC", "N4", kUnit),
            "Caff\xC3\xA8 \xE2\x82\xAC" + Spaces(22) + " ES*" + Spaces(9) + "1,00");
  std::string accents;
  for (int i = 0; i < 30; ++i) accents += "\xC3\xA8";
  EXPECT_EQ(driver->FormatCommercialLine(accents, "2200", -1234567 * kUnit),
            accents.substr(0, 58) + " 22,00%-1.234.567,00");
  // A tax code that is a decimal number with more than digits is a rate too.
  EXPECT_EQ(driver->FormatCommercialLine("Pane", "10.5", kUnit),
            "Pane" + Spaces(25) + " 10,.5%" + Spaces(6) + "1,00");
  EXPECT_EQ(driver->FormatCommercialLine("Pane", "5", kUnit),
            "Pane" + Spaces(25) + " 5,%   " + Spaces(6) + "1,00");
  // Only the nature code of the first line is in the legend.
  EXPECT_EQ(driver->VATList(), (std::vector<std::string>{"ES*=*ES = Esente"}));
}

TEST(CommercialDocument, LabelAndAmountFillTheLine) {
  auto driver = MakeDriver();
  EXPECT_EQ(driver->LabelAndAmount("Resto", 12 * 1000), "Resto" + Spaces(37) + "1,20");
  EXPECT_EQ(driver->LabelAndAmount("Caff\xC3\xA8", -12 * kUnit),
            "Caff\xC3\xA8" + Spaces(35) + "-12,00");
  EXPECT_EQ(driver->LabelAndAmount(std::string(50, 'x'), kUnit), std::string(42, 'x') + "1,00");
  EXPECT_EQ(driver->LabelAndAmount("", 1234567 * kUnit), Spaces(34) + "1.234.567,00");
}

TEST(CommercialDocument, NatureCodesFillTheLegendOnce) {
  auto driver = MakeDriver();
  driver->FormatCommercialLine("Gomma", "N4", kUnit);
  driver->FormatCommercialLine("Matita", "N4", kUnit);
  driver->FormatCommercialLine("Pane", "2200", kUnit);
  driver->FormatCommercialLine("Buono", "N1", kUnit);
  EXPECT_EQ(driver->VATList(), (std::vector<std::string>{"ES*=*ES = Esente", "EE*=*EE = Esclusa"}));
}

TEST(CommercialDocument, WithoutAnRTServerTheDescriptionStaysAsItIs) {
  auto driver = MakeDriver(false);
  EXPECT_EQ(driver->FormatCommercialLine("Pane", "2200", kUnit), "Pane");
  EXPECT_TRUE(driver->VATList().empty());
  // The sales document's own column.
  EXPECT_EQ(driver->FormatDefaultLine("Caffe", 12 * 1000), "Caffe" + Spaces(31) + "      1,20");
}

TEST(CommercialDocument, SaleTrailerBreaksThePaymentsDown) {
  struct Case {
    const char* name;
    std::string payments;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"cash with change",
       "<Payment><Type>Cash</Type><Description>Contanti</Description><Amount>50</Amount>"
       "</Payment>",
       {LabelAmount("Pagamento contante", "50,00"), LabelAmount("Resto", "7,70"),
        LabelAmount("Importo pagato", "42,30"), LabelAmount("Contanti", "50,00")},
       {}},
      {"gift card after cash",
       "<Payment><Type>Cash</Type><Description>Contanti</Description><Amount>5</Amount>"
       "</Payment><Payment><Type>GiftCard</Type><Description>Carta regalo</Description>"
       "<Amount>10</Amount></Payment><Payment><Type>CreditCard</Type><Description>Carta"
       "</Description><Amount>27.3</Amount></Payment>",
       {LabelAmount("Pagamento contante", "5,00"), LabelAmount("Sconto a pagare", "10,00"),
        LabelAmount("Pagamento elettronico", "27,30")},
       {}},
      {"change given as a payment line",
       "<Payment><Type>Cash</Type><Description>Contanti</Description><Amount>50</Amount>"
       "</Payment><Payment><Type>Change</Type><Description>Resto</Description><Amount>7.7"
       "</Amount></Payment>",
       {LabelAmount("Importo pagato", "42,30")},
       {LabelAmount("Resto", "7,70")}},
      {"not paid",
       "<Payment><Type>Credit</Type><Description>Credito</Description><Amount>42.3</Amount>"
       "</Payment>",
       {LabelAmount("Non riscosso", "42,30"), LabelAmount("Importo pagato", "0,00")},
       {}},
  };
  for (const Case& c : cases) {
    auto driver = MakeDriver();
    auto receipt =
        test::ReadReceipt(test::ReceiptXml("<TotalAmount>42.3</TotalAmount>", "", "", c.payments));
    receipt->SupportSpecialChars = true;  // as the receipt's begin sets it
    for (const auto& payment : receipt->PaymentLines) driver->PrintPayment(*receipt, *payment);
    driver->AddCommercialTrailer(*receipt);
    const auto lines = Trailer(*receipt);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], LabelAmount("TOTALE COMPLESSIVO", "42,30")) << c.name;
    EXPECT_EQ(lines[1], LabelAmount("di cui IVA", "7,63")) << c.name;
    for (const auto& line : c.present) EXPECT_TRUE(Contains(lines, line)) << c.name << ": " << line;
    for (const auto& line : c.absent) EXPECT_FALSE(Contains(lines, line)) << c.name << ": " << line;
    EXPECT_TRUE(Contains(lines, "Documento N: 0034-0012")) << c.name;
    EXPECT_TRUE(Contains(lines, "Matricola Cassa: 99MEY012345")) << c.name;
  }
}

TEST(CommercialDocument, VoidShowsAPositiveTotalWithoutBreakdown) {
  auto driver = MakeDriver();
  auto receipt = test::ReadReceipt(test::ReceiptXml(
      "<TotalAmount>-42.3</TotalAmount>", "", "",
      "<Payment><Type>Cash</Type><Description>Contanti</Description><Amount>-42.3</Amount>"
      "</Payment>"));
  receipt->ReceiptType = rt_Void;  // the first Type element is the helper's Sale
  receipt->SupportSpecialChars = true;
  for (const auto& payment : receipt->PaymentLines) driver->PrintPayment(*receipt, *payment);
  driver->AddCommercialTrailer(*receipt);
  const auto lines = Trailer(*receipt);
  EXPECT_EQ(lines[0], LabelAmount("TOTALE COMPLESSIVO", "42,30"));
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("Importo pagato"), std::string::npos);
    EXPECT_EQ(line.find("Pagamento"), std::string::npos);
  }
}

TEST(CommercialDocument, QuantityLineFollowsTheRegionalSettings) {
  auto driver = MakeDriver();
  driver->BeginPrintDocument("DocumentLayout");
  kReceipt receipt;
  receipt.SupportSpecialChars = true;
  kReceiptLineProductSale sale(&receipt);
  sale.Description = "Mele";
  sale.Quantity = 25 * 1000;
  sale.Price = 12 * 1000;
  sale.Amount = 3 * kUnit;
  sale.TaxCode = "0400";
  ASSERT_TRUE(driver->PrintProductSale(receipt, sale));
  sale.Quantity = 3 * kUnit;
  ASSERT_TRUE(driver->PrintProductSale(receipt, sale));
  kReceiptReference reference;
  std::string text;
  driver->GetReceiptText(reference, text);
  EXPECT_EQ(text, "  2,500 x 1,20\r\n" + std::string("Mele") + Spaces(25) +
                      " 04,00%      3,00\r\n  3 x 1,20\r\nMele" + Spaces(25) +
                      " 04,00%      3,00\r\n");
}

}  // namespace
}  // namespace zqrp
