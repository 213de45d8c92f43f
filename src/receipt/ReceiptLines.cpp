/*
 * Implements the line classification tests, the text rule, the factory that maps each line type to
 * its class, and the sums and lookups over tax and payment lists. The XML reader calls
 * CreateReceiptLine once per line element; the tax and payment helpers walk their lists in order
 * and compare values exactly.
 */
#include "receipt/ReceiptLines.h"

#include <string_view>

#include "receipt/Receipt.h"
#include "receipt/krptUtil.h"

namespace zqrp {

// Item-level discounts and markups; kReceipt::CalcLinesNetAmount adds them to the nearest
// preceding item line.
bool kReceiptLine::IsItemAdjustment() const {
  return LineType == rlt_DiscountAmount || LineType == rlt_DiscountPercentage ||
         LineType == rlt_MarkupAmount || LineType == rlt_MarkupPercentage;
}

// Subtotal-level discounts and markups; CalcLinesNetAmount spreads them over earlier item lines in
// proportion to their net amounts.
bool kReceiptLine::IsSubtotalAdjustment() const {
  return LineType == rlt_DiscountAmountOnSubtotal || LineType == rlt_DiscountPercentageOnSubTotal ||
         LineType == rlt_MarkupAmountOnSubtotal || LineType == rlt_MarkupPercentageOnSubTotal;
}

std::string kReceiptLine::ApplyTextRule(const std::string& aText) const {
  // With no Owner the special-character setting is not consulted and only IsNormalized decides;
  // text already normalised is returned as is, skipping the conversion.
  if ((Owner && Owner->SupportSpecialChars) || krptUtil::IsNormalized(aText)) return aText;
  return krptUtil::NormalizeText(aText);
}

std::string_view kReceiptLine::ApplyTextRule(const std::string& aText,
                                             std::string& aStorage) const {
  if ((Owner && Owner->SupportSpecialChars) || krptUtil::IsNormalized(aText)) return aText;
  // The returned view points into aStorage here and into aText above, so both must outlive it.
  aStorage = krptUtil::NormalizeText(aText);
  return aStorage;
}

std::unique_ptr<kReceiptLine> CreateReceiptLine(kReceipt* aOwner, zqReceiptLineType aType) {
  switch (aType) {
    case rlt_ProductSale:
      return std::make_unique<kReceiptLineProductSale>(aOwner);
    case rlt_ProductReturn:
      return std::make_unique<kReceiptLineProductReturn>(aOwner);
    case rlt_WeightedProductSale:
      return std::make_unique<kReceiptLineWeightedProductSale>(aOwner);
    case rlt_VoucherSale:
      return std::make_unique<kReceiptLineVoucherSale>(aOwner);
    case rlt_VoucherRedeem:
      return std::make_unique<kReceiptLineVoucherRedeem>(aOwner);
    case rlt_GiftCardSale:
      return std::make_unique<kReceiptLineGiftCardSale>(aOwner);
    case rlt_GiftCardRedeem:
      return std::make_unique<kReceiptLineGiftCardRedeem>(aOwner);
    case rlt_SubTotal:
      return std::make_unique<kReceiptLineSubtotal>(aOwner);
    case rlt_Text:
      return std::make_unique<kReceiptLineText>(aOwner);
    case rlt_DiscountAmount:
      return std::make_unique<kReceiptLineDiscountAmount>(aOwner);
    case rlt_DiscountPercentage:
      return std::make_unique<kReceiptLineDiscountPercentage>(aOwner);
    case rlt_DiscountAmountOnSubtotal:
      return std::make_unique<kReceiptLineDiscountAmountOnSubTotal>(aOwner);
    case rlt_DiscountPercentageOnSubTotal:
      return std::make_unique<kReceiptLineDiscountPercentageOnSubTotal>(aOwner);
    case rlt_MarkupAmount:
      return std::make_unique<kReceiptLineMarkupAmount>(aOwner);
    case rlt_MarkupPercentage:
      return std::make_unique<kReceiptLineMarkupPercentage>(aOwner);
    case rlt_MarkupAmountOnSubtotal:
      return std::make_unique<kReceiptLineMarkupAmountOnSubTotal>(aOwner);
    case rlt_MarkupPercentageOnSubTotal:
      return std::make_unique<kReceiptLineMarkupPercentageOnSubTotal>(aOwner);
    case rlt_CollectAmount:
      return std::make_unique<kReceiptLineCollectAmount>(aOwner);
  }
  // Reached only for a value outside the enumeration, since every enumerator returns above.
  return nullptr;
}

Currency kReceiptTaxLines::Amount() const {
  Currency sum = 0;
  for (const auto& tax : *this) sum = CurrencyAdd(sum, tax->TaxAmount);
  return sum;
}

kReceiptTaxLine* kReceiptTaxLines::GetByTaxCode(std::string_view aCode) const {
  for (const auto& tax : *this) {
    // Exact, case-sensitive match; the first entry wins when codes repeat.
    if (tax->TaxCode == aCode) return tax.get();
  }
  return nullptr;
}

Currency kReceiptTaxLines::GetTaxableAmountByTaxRate(Currency aTaxRate) const {
  Currency sum = 0;
  for (const auto& tax : *this) {
    // Entries with different codes but the same rate are summed together, e.g. two codes at rate
    // 22 with taxable 10.00 and 5.00 give 15.00.
    if (tax->TaxRate == aTaxRate) sum = CurrencyAdd(sum, tax->TaxableAmount);
  }
  return sum;
}

Currency kReceiptTaxLines::GetTaxAmountByTaxRate(Currency aTaxRate) const {
  Currency sum = 0;
  for (const auto& tax : *this) {
    if (tax->TaxRate == aTaxRate) sum = CurrencyAdd(sum, tax->TaxAmount);
  }
  return sum;
}

Currency kReceiptPaymentLines::TotalAmount() const {
  Currency sum = 0;
  for (const auto& payment : *this) {
    // Change given back is skipped, so the total is what the customer tendered.
    if (payment->PaymentType != Rpt_Change) sum = CurrencyAdd(sum, payment->Amount);
  }
  return sum;
}

}  // namespace zqrp
