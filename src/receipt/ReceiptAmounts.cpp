/*
 * Derives a receipt's totals and each line's net amount from its Lines and Taxes. The sums fold
 * values with CurrencyAdd; GetNetAmount backs VAT out of a gross amount; CalcLinesNetAmount resets
 * each net to the line's own amount, then moves item adjustments, subtotal adjustments (through
 * DistributeSubtotalAdjustment) and any gap to TotalAmount onto item lines.
 */
#include "base/TextFunctions.h"
#include "receipt/Receipt.h"

namespace zqrp {

Currency kReceipt::GetCalculatedAmount() const {
  Currency sum = 0;
  for (const auto& line : Lines) sum = CurrencyAdd(sum, line->GetAmount());
  return sum;
}

Currency kReceipt::TotalTaxableAmount() const {
  Currency sum = 0;
  for (const auto& tax : Taxes) sum = CurrencyAdd(sum, tax->TaxableAmount);
  return sum;
}

Currency kReceipt::TotalTaxAmount() const {
  return Taxes.Amount();
}

Currency kReceipt::TotalQuantity() const {
  Currency sum = 0;
  for (const auto& line : Lines) {
    // Also matches returns and weighted sales, which derive from the sale class, so return
    // quantities add rather than subtract.
    if (const auto* product = dynamic_cast<const kReceiptLineProductSale*>(line.get())) {
      sum = CurrencyAdd(sum, product->Quantity);
    }
  }
  return sum;
}

Currency kReceipt::GetTaxRate(std::string_view aTaxCode) const {
  const kReceiptTaxLine* tax = Taxes.GetByTaxCode(aTaxCode);
  return tax ? tax->TaxRate : 0;
}

// Gross to net for a VAT code: amount × 100 / (100 + rate), e.g. 12.20 at rate 22 gives 10.00;
// non-VAT and unknown codes return aAmount unchanged.
Currency kReceipt::GetNetAmount(Currency aAmount, std::string_view aTaxCode) const {
  for (const auto& tax : Taxes) {
    if (tax->TaxCode == aTaxCode && tax->TaxType == tt_VAT) {
      constexpr Currency kHundred = 100 * kCurrencyScale;
      return CurrencyDivide(CurrencyMultiply(aAmount, kHundred),
                            CurrencyAdd(kHundred, tax->TaxRate));
    }
  }
  return aAmount;
}

void kReceipt::CalcLinesNetAmount() {
  for (const auto& line : Lines) {
    line->fNetAmount = line->GetAmount();
    line->fNetAmountNoSubTotalDiscounts = line->fNetAmount;
  }
  Currency total = 0;
  kReceiptLine* lastItem = nullptr;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    kReceiptLine& line = *Lines[i];
    const Currency amount = line.GetAmount();
    if (lastItem && line.IsItemAdjustment()) {
      // An item discount or markup belongs to the nearest item line before it.
      lastItem->fNetAmount = CurrencyAdd(lastItem->fNetAmount, amount);
      lastItem->fTotalNoSubTotalDiscounts =
          CurrencyAdd(lastItem->fTotalNoSubTotalDiscounts, amount);
      lastItem->fNetAmountNoSubTotalDiscounts =
          CurrencyAdd(lastItem->fNetAmountNoSubTotalDiscounts, amount);
    } else if (lastItem && line.IsSubtotalAdjustment() && total != 0) {
      // The check total != 0 keeps the ratio from dividing by zero; total already includes earlier
      // adjustment lines.
      DistributeSubtotalAdjustment(i, total);
    }
    total = CurrencyAdd(total, amount);
    if (line.IsItemLine()) lastItem = &line;
  }
  // The last item line absorbs any difference between the declared total and the lines.
  if (total != TotalAmount && lastItem) {
    // E.g. lines summing 9.99 against a TotalAmount of 10.00 add 0.01, to fNetAmount only.
    lastItem->fNetAmount = CurrencyAdd(lastItem->fNetAmount, CurrencySubtract(TotalAmount, total));
  }
}

void kReceipt::DistributeSubtotalAdjustment(std::size_t aIndex, Currency aTotal) {
  const Currency adjustment = Lines[aIndex]->GetAmount();
  // E.g. items 10.00 and 20.00 before a -3.00 discount give ratio -0.1 and shares -1.00, then
  // -3.00 - (-1.00) = -2.00.
  const Currency ratio = CurrencyDivide(adjustment, aTotal);
  Currency cumulative = 0;
  Currency distributed = 0;
  kReceiptLine* last = nullptr;
  for (std::size_t i = 0; i < aIndex; ++i) {
    kReceiptLine& item = *Lines[i];
    // Zero-net lines, such as free-of-charge items, get no share.
    if (!item.IsItemLine() || item.fNetAmount == 0) continue;
    // Each share is the cents of the cumulative amount minus what was already given, so the
    // shares add up to the rounded adjustment of the whole.
    cumulative = CurrencyAdd(cumulative, item.fNetAmount);
    const Currency share =
        CurrencySubtract(RoundCurrencyToCents(CurrencyMultiply(cumulative, ratio)), distributed);
    distributed = CurrencyAdd(distributed, share);
    item.fNetAmount = CurrencyAdd(item.fNetAmount, share);
    last = &item;
  }
  // Any rounding remainder goes to the last item that received a share.
  if (last && adjustment != distributed) {
    last->fNetAmount = CurrencyAdd(last->fNetAmount, CurrencySubtract(adjustment, distributed));
  }
}

}  // namespace zqrp
