/*
 * Checks how a receipt derives per-line net amounts, totals and tax figures in four-decimal
 * fixed-point currency. ReceiptBuilder appends sale, adjustment and text lines to the receipt it
 * owns, then Total or Calculated sets the declared total and runs CalcLinesNetAmount, so either
 * must end a chain. As the expected nets show, item adjustments fold into the sale before them,
 * subtotal adjustments are shared across the sales, and a gap to the declared total ends on the
 * last sale.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ReceiptTestSupport.h"
#include "receipt/Receipt.h"

namespace zqrp {
namespace {

constexpr Currency C(double aValue) {
  // Adding plus or minus 0.5 before truncating rounds half away from zero and absorbs binary
  // error, so C(8.91) is 89100 even if 8.91 times 10000 comes out just below it.
  return static_cast<Currency>(aValue * 10000 + (aValue < 0 ? -0.5 : 0.5));
}

// Builds receipts line by line for the amount rules.
class ReceiptBuilder {
 public:
  ReceiptBuilder& Sale(double aAmount, bool aFree = false) {
    // Each line is constructed with the receipt as its owner, which the amount calculations go
    // through.
    auto line = std::make_unique<kReceiptLineProductSale>(&fReceipt);
    line->Amount = C(aAmount);
    line->FreeOfCharge = aFree;
    fReceipt.Lines.push_back(std::move(line));
    return *this;
  }
  template <typename Line>
  ReceiptBuilder& Adjust(double aAmount) {
    auto line = std::make_unique<Line>(&fReceipt);
    line->Amount = C(aAmount);
    fReceipt.Lines.push_back(std::move(line));
    return *this;
  }
  ReceiptBuilder& Text() {
    fReceipt.Lines.push_back(std::make_unique<kReceiptLineText>(&fReceipt));
    return *this;
  }
  kReceipt& Total(double aTotal) {
    fReceipt.TotalAmount = C(aTotal);
    // Nets are computed here, once, after the declared total is set; lines added to the builder
    // later are not included.
    fReceipt.CalcLinesNetAmount();
    return fReceipt;
  }
  kReceipt& Calculated() {
    // Uses the receipt's own sum as the declared total, so no gap is left to spread. The round
    // trip through double is exact for four-decimal values because C rounds.
    return Total(static_cast<double>(fReceipt.GetCalculatedAmount()) / 10000);
  }

 private:
  // Owned by the builder, so the references returned by Total and Calculated live only as long as
  // the builder.
  kReceipt fReceipt;
};

std::vector<Currency> Nets(const kReceipt& aReceipt) {
  std::vector<Currency> nets;
  for (const auto& line : aReceipt.Lines) nets.push_back(line->NetAmount());
  return nets;
}

TEST(kReceiptAmounts, WorkedExample) {
  ReceiptBuilder b;
  kReceipt& r =
      b.Sale(10).Sale(5).Sale(3.33).Adjust<kReceiptLineDiscountAmountOnSubTotal>(2).Total(16.33);
  // The sales sum to 18.33. The sales of 10 and 5 lose 1.09 and 0.55 of the 2, and the last sale
  // takes the remaining 0.36, so the shares add up exactly to the adjustment's -2.
  EXPECT_EQ(Nets(r), (std::vector<Currency>{C(8.91), C(4.45), C(2.97), C(-2)}));
  EXPECT_EQ(r.GetCalculatedAmount(), C(16.33));
  // Only NetAmount sees subtotal adjustments.
  EXPECT_EQ(r.Lines[0]->NetAmountNoSubTotalDiscounts(), C(10));
  // No item adjustment follows this sale, so its own adjustment total is 0.
  EXPECT_EQ(r.Lines[0]->TotalNoSubTotalDiscounts(), 0);
}

TEST(kReceiptAmounts, SubtotalDistributionEdgeCases) {
  struct Case {
    const char* name;
    std::function<kReceipt&(ReceiptBuilder&)> build;
    std::vector<Currency> nets;
  };
  const Case cases[] = {
      {"three equal sales share one euro",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The euro is shared as 0.33, 0.34 and 0.33, with the odd cent on the middle sale rather
         // than the last.
         return b.Sale(1).Sale(1).Sale(1).Adjust<kReceiptLineDiscountAmountOnSubTotal>(1).Total(2);
       },
       {C(0.67), C(0.66), C(0.67), C(-1)}},
      {"a cent on a large sale goes by the remainder",
       [](ReceiptBuilder& b) -> kReceipt& {
         return b.Sale(1000).Adjust<kReceiptLineDiscountAmountOnSubTotal>(0.01).Total(999.99);
       },
       {C(999.99), C(-0.01)}},
      {"nothing before the adjustment adds up",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The item discount takes the sale to 0, so the subtotal discount has no base and stays
         // only on its own line.
         return b.Sale(5)
             .Adjust<kReceiptLineDiscountAmount>(5)
             .Adjust<kReceiptLineDiscountAmountOnSubTotal>(1)
             .Total(-1);
       },
       {0, C(-5), C(-1)}},
      {"free-of-charge sales are skipped",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The free sale is left out with a net of 0, and the 2 is split over the two sales of 10.
         return b.Sale(10)
             .Sale(4, true)
             .Sale(10)
             .Adjust<kReceiptLineMarkupAmountOnSubTotal>(2)
             .Calculated();
       },
       {C(11), 0, C(11), C(2)}},
      {"a free-of-charge sale still takes its own discount, and then its share",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The item discount of 1 lands on the free sale, which then bears a share of the markup
         // too. The base is 10 - 1 + 10 = 19, so the free sale ends at -1.10 and each sale of 10
         // at 11.05.
         return b.Sale(10)
             .Sale(4, true)
             .Adjust<kReceiptLineDiscountAmount>(1)
             .Sale(10)
             .Adjust<kReceiptLineMarkupAmountOnSubTotal>(2)
             .Calculated();
       },
       {C(11.05), C(-1.1), C(-1), C(11.05), C(2)}},
      {"a markup percentage on subtotal adds",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The markup's Amount of 1 is what gets spread: 10% of 3 and of 7.
         return b.Sale(3).Sale(7).Adjust<kReceiptLineMarkupPercentageOnSubTotal>(1).Calculated();
       },
       {C(3.3), C(7.7), C(1)}},
      {"a second subtotal adjustment sees the first",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The two discounts together, 3.80, come off evenly at 1.90 per sale.
         return b.Sale(10)
             .Sale(10)
             .Adjust<kReceiptLineDiscountAmountOnSubTotal>(2)
             .Adjust<kReceiptLineDiscountPercentageOnSubTotal>(1.8)
             .Calculated();
       },
       {C(8.1), C(8.1), C(-2), C(-1.8)}},
      {"a discount before any item changes nothing but counts",
       [](ReceiptBuilder& b) -> kReceipt& {
         // The discount has no sale before it, so the sale stays at 10 while the discount keeps
         // its own -1 net.
         return b.Adjust<kReceiptLineDiscountAmount>(1).Sale(10).Calculated();
       },
       {C(-1), C(10)}},
  };
  for (const Case& c : cases) {
    ReceiptBuilder builder;
    EXPECT_EQ(Nets(c.build(builder)), c.nets) << c.name;
  }
}

TEST(kReceiptAmounts, ItemAdjustmentsAndDeclaredTotal) {
  ReceiptBuilder b;
  // The text line between the sale and its adjustments does not detach them: 10 - 1 + 0.5 gives
  // 9.5.
  kReceipt& r = b.Sale(10)
                    .Text()
                    .Adjust<kReceiptLineDiscountAmount>(1)
                    .Adjust<kReceiptLineMarkupAmount>(0.5)
                    .Total(9.5);
  EXPECT_EQ(r.Lines[0]->NetAmount(), C(9.5));
  EXPECT_EQ(r.Lines[0]->NetAmountNoSubTotalDiscounts(), C(9.5));
  EXPECT_EQ(r.Lines[0]->TotalNoSubTotalDiscounts(), C(-0.5));

  ReceiptBuilder declared;
  // The sales add to 19.99 against a declared 20, and the extra cent lands on the last sale.
  kReceipt& d = declared.Sale(10).Sale(9.99).Total(20);
  EXPECT_EQ(Nets(d), (std::vector<Currency>{C(10), C(10)}));

  ReceiptBuilder noItems;
  // With no sale, the declared 5 is not assigned anywhere and the text line's net is 0.
  kReceipt& n = noItems.Text().Total(5);
  EXPECT_EQ(Nets(n), (std::vector<Currency>{0}));

  // Running it again repeats the additions to TotalNoSubTotalDiscounts only.
  r.CalcLinesNetAmount();
  EXPECT_EQ(r.Lines[0]->NetAmount(), C(9.5));
  EXPECT_EQ(r.Lines[0]->TotalNoSubTotalDiscounts(), C(-1));
}

TEST(kReceiptAmounts, TotalsAndTaxes) {
  const auto r = test::ReadReceipt(test::ReceiptXml(
      "",
      "<ProductSale><Quantity>2</Quantity><Amount>20</Amount><FreeOfCharge>true</FreeOfCharge>"
      "</ProductSale><ProductReturn><Quantity>1.5</Quantity><Amount>3</Amount></ProductReturn>"
      "<WeightedProductSale><Quantity>0.25</Quantity><Amount>1</Amount></WeightedProductSale>"
      "<VoucherSale><Price>5</Price></VoucherSale>"
      "<DiscountPercentage><Percentage>10</Percentage><Amount>1.50</Amount></DiscountPercentage>",
      "<Tax><Type>SalesTax</Type><Code>2200</Code><Rate>5</Rate><TaxableAmount>1</TaxableAmount>"
      "<TaxAmount>0.05</TaxAmount></Tax><Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate>"
      "<TaxableAmount>10</TaxableAmount><TaxAmount>2.2</TaxAmount></Tax><Tax><Type>VAT</Type>"
      "<Code>0400</Code><Rate>4</Rate><TaxableAmount>3</TaxableAmount><TaxAmount>0.12</TaxAmount>"
      "</Tax>"));
  // The free sale adds nothing, the return subtracts 3, the weighted sale and the voucher add 1
  // and 5, and the discount takes 1.50.
  EXPECT_EQ(r->GetCalculatedAmount(), C(-3 + 1 + 5 - 1.5));
  // Quantities add without sign: 2 + 1.5 + 0.25. The voucher gives none.
  EXPECT_EQ(r->TotalQuantity(), C(3.75));
  // Taxable amounts 1 + 10 + 3 and tax amounts 0.05 + 2.2 + 0.12 are summed across both tax types.
  EXPECT_EQ(r->TotalTaxableAmount(), C(14));
  EXPECT_EQ(r->TotalTaxAmount(), C(2.37));
  EXPECT_EQ(r->GetTaxRate("2200"), C(5));  // the first entry of that code
  EXPECT_EQ(r->GetTaxRate("9999"), 0);
  EXPECT_EQ(r->GetNetAmount(C(12.2), "2200"), C(10));  // the VAT entry, not the sales tax
  // 10 / 1.04 = 9.61538..., rounded to four decimals.
  EXPECT_EQ(r->GetNetAmount(C(10), "0400"), C(9.6154));
  // An unknown code returns the amount unchanged.
  EXPECT_EQ(r->GetNetAmount(C(12.2), "N1"), C(12.2));

  kReceipt salesTaxOnly;
  auto tax = std::make_unique<kReceiptTaxLine>(&salesTaxOnly);
  tax->TaxType = tt_SalesTax;
  tax->TaxCode = "2200";
  tax->TaxRate = C(22);
  salesTaxOnly.Taxes.push_back(std::move(tax));
  // A sales tax entry alone does not reduce the amount.
  EXPECT_EQ(salesTaxOnly.GetNetAmount(C(12.2), "2200"), C(12.2));
}

TEST(kReceiptAmounts, HugeAmountsAreErrorsNotWrapArounds) {
  // INT64_MAX written as a four-decimal amount; two of them cannot be summed.
  const std::string max = "922337203685477.5807";
  const auto r = test::ReadReceipt(test::ReceiptXml(
      "", "<ProductSale><Amount>" + max + "</Amount></ProductSale><ProductSale><Amount>" + max +
              "</Amount></ProductSale>"));
  EXPECT_THROW(r->GetCalculatedAmount(), Exception);
  const auto negated = test::ReadReceipt(test::ReceiptXml(
      "", "<ProductReturn><Amount>-922337203685477.5808</Amount></ProductReturn>"));
  // The lowest Currency value on a return is expected to raise too, in line with
  // CurrencyNegate(INT64_MIN) below.
  EXPECT_THROW(negated->Lines[0]->GetAmount(), Exception);
}

TEST(CurrencyArithmetic, ProductsAndQuotientsRoundHalfToEven) {
  // 18.33 times -0.1091 is -1.999803, which rounds to -1.9998.
  EXPECT_EQ(CurrencyMultiply(C(18.33), C(-0.1091)), C(-1.9998));
  EXPECT_EQ(CurrencyMultiply(C(10), C(-0.1091)), C(-1.091));
  // -2 / 18.33 is -0.109110..., the same ratio as the worked example's 2 over 18.33.
  EXPECT_EQ(CurrencyDivide(C(-2), C(18.33)), C(-0.1091));
  EXPECT_EQ(CurrencyMultiply(5, 5000), 2);   // 0.0005 x 0.5 = 0.00025 -> 0.0002
  EXPECT_EQ(CurrencyMultiply(15, 5000), 8);  // 0.00075 -> 0.0008
  EXPECT_EQ(CurrencyMultiply(-15, 5000), -8);
  EXPECT_EQ(CurrencyDivide(1, 20000), 0);  // 0.00005 -> 0
  EXPECT_EQ(CurrencyDivide(3, 20000), 2);  // 0.00015 -> 0.0002
  // Division by zero and every overflow raise Exception instead of wrapping around.
  EXPECT_THROW(CurrencyDivide(1, 0), Exception);
  EXPECT_THROW(CurrencyMultiply(INT64_MAX, C(2)), Exception);
  EXPECT_THROW(CurrencyAdd(INT64_MAX, 1), Exception);
  EXPECT_THROW(CurrencyNegate(INT64_MIN), Exception);
}

}  // namespace
}  // namespace zqrp
