/*
 * Declares the receipt line hierarchy, the tax summary entry and the payment entry, each tied to
 * its kReceipt through Owner. Every concrete line class fixes its LineType in its constructor and
 * overrides GetAmount with its sign: sales, collected amounts and markups add, returns, discounts
 * and redemptions subtract, subtotals and text add nothing. kReceipt, as a friend, fills the
 * private net-amount fields that the public getters expose. The tax and payment lists are vectors
 * of owned entries with a few summing and lookup helpers.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Currency.h"
#include "receipt/CustomAttributes.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

class kReceipt;

// One line of a fiscal receipt. Its class decides its behaviour; LineType always matches it.
class kReceiptLine {
 public:
  // Copying is disabled; lines are held by unique_ptr in kReceiptLines.
  virtual ~kReceiptLine() = default;
  kReceiptLine(const kReceiptLine&) = delete;
  kReceiptLine& operator=(const kReceiptLine&) = delete;

  // The signed contribution of the line to the receipt total.
  virtual Currency GetAmount() const = 0;
  // The description through the text rule (unchanged when the receipt supports special
  // characters, normalised otherwise); empty for lines without one.
  virtual std::string GetDescription() const { return {}; }

  // Item lines (sales, returns, vouchers, gift cards, collected amounts) carry the amounts
  // that discounts and markups apply to.
  bool IsItemLine() const { return LineType < rlt_SubTotal || LineType == rlt_CollectAmount; }
  // Both test LineType, not the class: markups count as adjustments although their classes derive
  // from the discount classes.
  bool IsItemAdjustment() const;
  bool IsSubtotalAdjustment() const;

  std::string GetCustomAttribute(std::string_view aName) const {
    return CustomAttributes.Get(aName);
  }
  bool CustomAttributeExists(std::string_view aName) const {
    return CustomAttributes.Exists(aName);
  }
  void SetCustomAttribute(std::string_view aName, std::string_view aValue) {
    CustomAttributes.Set(aName, aValue);
  }

  // These three are zero until kReceipt::CalcLinesNetAmount runs.
  Currency NetAmount() const { return fNetAmount; }
  Currency NetAmountNoSubTotalDiscounts() const { return fNetAmountNoSubTotalDiscounts; }
  Currency TotalNoSubTotalDiscounts() const { return fTotalNoSubTotalDiscounts; }

  // May be null; ApplyTextRule then decides by the text alone.
  kReceipt* const Owner;
  // Set once by the constructor; the item tests and the reader's switch use it, and the reader's
  // static_casts rely on it matching the class.
  const zqReceiptLineType LineType;
  kCustomAttributes CustomAttributes;

 protected:
  // Protected: lines are built through the concrete classes or CreateReceiptLine.
  kReceiptLine(kReceipt* aOwner, zqReceiptLineType aLineType)
      : Owner(aOwner), LineType(aLineType) {}
  // A stored text through the text rule of the owning receipt.
  std::string ApplyTextRule(const std::string& aText) const;
  // The same without a copy: aText itself when the rule keeps it, else aStorage holding it.
  std::string_view ApplyTextRule(const std::string& aText, std::string& aStorage) const;

 private:
  friend class kReceipt;
  // For item lines, the amount plus its item adjustments, its shares of subtotal adjustments and,
  // for the last item line, any gap to the receipt's TotalAmount.
  Currency fNetAmount = 0;
  // The amount plus item adjustments only, leaving subtotal adjustments out.
  Currency fNetAmountNoSubTotalDiscounts = 0;
  // Starts at zero and gathers only the item adjustments added to this line.
  Currency fTotalNoSubTotalDiscounts = 0;
};

class kReceiptLineProductSale : public kReceiptLine {
 public:
  explicit kReceiptLineProductSale(kReceipt* aOwner) : kReceiptLine(aOwner, rlt_ProductSale) {}
  // A free-of-charge line contributes 0 whatever Amount holds; Price and Quantity are not used
  // here.
  Currency GetAmount() const override { return FreeOfCharge ? 0 : Amount; }
  // Declared final, so returns and weighted sales share this description.
  std::string GetDescription() const final { return ApplyTextRule(Description); }
  // GetDescription without a copy when the text rule keeps the text (else aStorage holds it).
  std::string_view DescriptionView(std::string& aStorage) const {
    return ApplyTextRule(Description, aStorage);
  }

  std::string Code, Description;
  // Held as Currency, like the amounts; kReceipt::TotalQuantity sums it over product lines.
  Currency Quantity = 0;
  std::string UOM, Department, TaxCode;
  Currency Price = 0;
  Currency Amount = 0;
  bool FreeOfCharge = false;
  zqReceiptLineAttribute Attribute = rla_Product;

 protected:
  // Lets the return and weighted-sale classes reuse these fields under their own LineType.
  kReceiptLineProductSale(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLine(aOwner, aType) {}
};

class kReceiptLineProductReturn : public kReceiptLineProductSale {
 public:
  explicit kReceiptLineProductReturn(kReceipt* aOwner)
      : kReceiptLineProductSale(aOwner, rlt_ProductReturn) {}
  // E.g. Amount 5.00 gives -5.00; free of charge still gives 0.
  Currency GetAmount() const override { return FreeOfCharge ? 0 : CurrencyNegate(Amount); }
};

class kReceiptLineWeightedProductSale : public kReceiptLineProductSale {
 public:
  explicit kReceiptLineWeightedProductSale(kReceipt* aOwner)
      : kReceiptLineProductSale(aOwner, rlt_WeightedProductSale) {}
  // The only extra field; the amount is still Amount, as for a plain sale.
  Currency Tare = 0;
};

// Vouchers and gift cards share their fields: code, description, price, department, tax.
class kReceiptLinePricedItem : public kReceiptLine {
 public:
  // Sales add Price; these items have no separate Amount field.
  Currency GetAmount() const override { return FreeOfCharge ? 0 : Price; }
  std::string GetDescription() const override { return ApplyTextRule(Description); }

  std::string Code, Description;
  Currency Price = 0;
  std::string Department, TaxCode;
  bool FreeOfCharge = false;

 protected:
  using kReceiptLine::kReceiptLine;
  // Redemptions subtract the price, e.g. Price 20.00 gives -20.00, or 0 when free of charge.
  Currency Redeemed() const { return FreeOfCharge ? 0 : CurrencyNegate(Price); }
};

class kReceiptLineVoucherSale : public kReceiptLinePricedItem {
 public:
  explicit kReceiptLineVoucherSale(kReceipt* aOwner)
      : kReceiptLinePricedItem(aOwner, rlt_VoucherSale) {}

 protected:
  // Lets kReceiptLineVoucherRedeem keep the voucher fields under rlt_VoucherRedeem.
  kReceiptLineVoucherSale(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLinePricedItem(aOwner, aType) {}
};

class kReceiptLineVoucherRedeem : public kReceiptLineVoucherSale {
 public:
  explicit kReceiptLineVoucherRedeem(kReceipt* aOwner)
      : kReceiptLineVoucherSale(aOwner, rlt_VoucherRedeem) {}
  Currency GetAmount() const override { return Redeemed(); }
};

class kReceiptLineGiftCardSale : public kReceiptLinePricedItem {
 public:
  explicit kReceiptLineGiftCardSale(kReceipt* aOwner)
      : kReceiptLinePricedItem(aOwner, rlt_GiftCardSale) {}

 protected:
  kReceiptLineGiftCardSale(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLinePricedItem(aOwner, aType) {}
};

class kReceiptLineGiftCardRedeem : public kReceiptLineGiftCardSale {
 public:
  explicit kReceiptLineGiftCardRedeem(kReceipt* aOwner)
      : kReceiptLineGiftCardSale(aOwner, rlt_GiftCardRedeem) {}
  Currency GetAmount() const override { return Redeemed(); }
};

class kReceiptLineSubtotal : public kReceiptLine {
 public:
  explicit kReceiptLineSubtotal(kReceipt* aOwner) : kReceiptLine(aOwner, rlt_SubTotal) {}
  // A subtotal line adds nothing to the receipt total; Amount is only carried as read.
  Currency GetAmount() const override { return 0; }
  Currency Amount = 0;
};

class kReceiptLineText : public kReceiptLine {
 public:
  explicit kReceiptLineText(kReceipt* aOwner) : kReceiptLine(aOwner, rlt_Text) {}
  Currency GetAmount() const override { return 0; }
  std::string GetDescription() const override { return ApplyTextRule(Description); }
  std::string Description;
};

class kReceiptLineDiscountAmount : public kReceiptLine {
 public:
  explicit kReceiptLineDiscountAmount(kReceipt* aOwner)
      : kReceiptLine(aOwner, rlt_DiscountAmount) {}
  // Negated, e.g. Amount 2.00 gives -2.00; the markup subclasses return Amount as is.
  Currency GetAmount() const override { return CurrencyNegate(Amount); }
  std::string GetDescription() const override { return ApplyTextRule(Description); }

  std::string Description;
  Currency Amount = 0;
  std::string ReasonCode, ReasonNote;

 protected:
  kReceiptLineDiscountAmount(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLine(aOwner, aType) {}
};

class kReceiptLineDiscountPercentage : public kReceiptLine {
 public:
  explicit kReceiptLineDiscountPercentage(kReceipt* aOwner)
      : kReceiptLine(aOwner, rlt_DiscountPercentage) {}
  // Uses Amount, not Percentage, so the computed amount must already be in Amount: 10 percent of
  // 30.00 needs Amount 3.00 to give -3.00.
  Currency GetAmount() const override { return CurrencyNegate(Amount); }
  std::string GetDescription() const override { return ApplyTextRule(Description); }

  std::string Description;
  Currency Percentage = 0;
  Currency Amount = 0;
  std::string ReasonCode, ReasonNote;

 protected:
  kReceiptLineDiscountPercentage(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLine(aOwner, aType) {}
};

// Inherits the negated Amount; only LineType tells it apart from an item discount.
class kReceiptLineDiscountAmountOnSubTotal : public kReceiptLineDiscountAmount {
 public:
  explicit kReceiptLineDiscountAmountOnSubTotal(kReceipt* aOwner)
      : kReceiptLineDiscountAmount(aOwner, rlt_DiscountAmountOnSubtotal) {}

 protected:
  kReceiptLineDiscountAmountOnSubTotal(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLineDiscountAmount(aOwner, aType) {}
};

class kReceiptLineDiscountPercentageOnSubTotal : public kReceiptLineDiscountPercentage {
 public:
  explicit kReceiptLineDiscountPercentageOnSubTotal(kReceipt* aOwner)
      : kReceiptLineDiscountPercentage(aOwner, rlt_DiscountPercentageOnSubTotal) {}

 protected:
  kReceiptLineDiscountPercentageOnSubTotal(kReceipt* aOwner, zqReceiptLineType aType)
      : kReceiptLineDiscountPercentage(aOwner, aType) {}
};

// Same fields as the amount discount, with the sign kept: Amount 2.00 gives 2.00.
class kReceiptLineMarkupAmount : public kReceiptLineDiscountAmount {
 public:
  explicit kReceiptLineMarkupAmount(kReceipt* aOwner)
      : kReceiptLineDiscountAmount(aOwner, rlt_MarkupAmount) {}
  Currency GetAmount() const override { return Amount; }
};

class kReceiptLineMarkupPercentage : public kReceiptLineDiscountPercentage {
 public:
  explicit kReceiptLineMarkupPercentage(kReceipt* aOwner)
      : kReceiptLineDiscountPercentage(aOwner, rlt_MarkupPercentage) {}
  Currency GetAmount() const override { return Amount; }
};

// Derives from the subtotal discount class and, like the other markups, returns Amount without
// negating it.
class kReceiptLineMarkupAmountOnSubTotal : public kReceiptLineDiscountAmountOnSubTotal {
 public:
  explicit kReceiptLineMarkupAmountOnSubTotal(kReceipt* aOwner)
      : kReceiptLineDiscountAmountOnSubTotal(aOwner, rlt_MarkupAmountOnSubtotal) {}
  Currency GetAmount() const override { return Amount; }
};

class kReceiptLineMarkupPercentageOnSubTotal : public kReceiptLineDiscountPercentageOnSubTotal {
 public:
  explicit kReceiptLineMarkupPercentageOnSubTotal(kReceipt* aOwner)
      : kReceiptLineDiscountPercentageOnSubTotal(aOwner, rlt_MarkupPercentageOnSubTotal) {}
  Currency GetAmount() const override { return Amount; }
};

class kReceiptLineCollectAmount : public kReceiptLine {
 public:
  // Counts as an item line, so item adjustments after it attach to it.
  explicit kReceiptLineCollectAmount(kReceipt* aOwner) : kReceiptLine(aOwner, rlt_CollectAmount) {}
  Currency GetAmount() const override { return Amount; }
  std::string GetDescription() const override { return ApplyTextRule(Description); }

  std::string Description, Department, TaxCode;
  Currency Amount = 0;
};

// A new line of the class of aType.
std::unique_ptr<kReceiptLine> CreateReceiptLine(kReceipt* aOwner, zqReceiptLineType aType);

using kReceiptLines = std::vector<std::unique_ptr<kReceiptLine>>;

// One entry of the tax summary.
class kReceiptTaxLine {
 public:
  // Owner is fixed at construction; copying is disabled, as for lines.
  explicit kReceiptTaxLine(kReceipt* aOwner) : Owner(aOwner) {}
  kReceiptTaxLine(const kReceiptTaxLine&) = delete;
  kReceiptTaxLine& operator=(const kReceiptTaxLine&) = delete;

  std::string GetCustomAttribute(std::string_view aName) const {
    return CustomAttributes.Get(aName);
  }
  bool CustomAttributeExists(std::string_view aName) const {
    return CustomAttributes.Exists(aName);
  }
  void SetCustomAttribute(std::string_view aName, std::string_view aValue) {
    CustomAttributes.Set(aName, aValue);
  }

  kReceipt* const Owner;
  zqReceiptTaxType TaxType = tt_VAT;
  std::string TaxCode, TaxDescription;
  // TaxRate is a percentage on the Currency scale; GetNetAmount divides by 100 + TaxRate, so a
  // rate of 22 means 22 percent.
  Currency TaxRate = 0, TaxableAmount = 0, TaxAmount = 0, TotalAmount = 0;
  kCustomAttributes CustomAttributes;
};

class kReceiptTaxLines : public std::vector<std::unique_ptr<kReceiptTaxLine>> {
 public:
  // The sum of TaxAmount.
  Currency Amount() const;
  // The first entry whose TaxCode equals aCode exactly, or nullptr.
  kReceiptTaxLine* GetByTaxCode(std::string_view aCode) const;
  // Sum TaxableAmount or TaxAmount over the entries whose TaxRate equals aTaxRate exactly.
  Currency GetTaxableAmountByTaxRate(Currency aTaxRate) const;
  Currency GetTaxAmountByTaxRate(Currency aTaxRate) const;
};

// One payment; Rpt_Change is change given back.
class kReceiptPaymentLine {
 public:
  explicit kReceiptPaymentLine(kReceipt* aOwner) : Owner(aOwner) {}
  kReceiptPaymentLine(const kReceiptPaymentLine&) = delete;
  kReceiptPaymentLine& operator=(const kReceiptPaymentLine&) = delete;

  std::string GetCustomAttribute(std::string_view aName) const {
    return CustomAttributes.Get(aName);
  }
  bool CustomAttributeExists(std::string_view aName) const {
    return CustomAttributes.Exists(aName);
  }
  void SetCustomAttribute(std::string_view aName, std::string_view aValue) {
    CustomAttributes.Set(aName, aValue);
  }

  kReceipt* const Owner;
  zqReceiptPaymentType PaymentType = rpt_Cash;
  std::string Description;
  zqrp::Currency Amount = 0;
  // This member hides the Currency type inside the class, which is why the amount fields below it
  // are written zqrp::Currency.
  std::string Currency;
  zqrp::Currency Quantity = 0;
  zqrp::Currency UnitPrice = 0;
  kCustomAttributes CustomAttributes;
};

class kReceiptPaymentLines : public std::vector<std::unique_ptr<kReceiptPaymentLine>> {
 public:
  // The sum of Amount over the payments that are not change.
  Currency TotalAmount() const;
};

}  // namespace zqrp
