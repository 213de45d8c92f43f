/*
 * Enumerations for receipt, line, payment, tax, reference, layout and journal values, plus a small
 * bit set of text effects.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace zqrp {

enum zqReceiptType { rt_Sale, rt_Refund, rt_Void, rt_InvoiceSale, rt_InvoiceSaleFromReceipt };

// Order matters: kReceiptLine::IsItemLine treats every type before rlt_SubTotal as an item line,
// so item types must stay ahead of it.
enum zqReceiptLineType {
  rlt_ProductSale,
  rlt_ProductReturn,
  rlt_WeightedProductSale,
  rlt_VoucherSale,
  rlt_VoucherRedeem,
  rlt_GiftCardSale,
  rlt_GiftCardRedeem,
  rlt_SubTotal,
  rlt_Text,
  rlt_DiscountAmount,
  rlt_DiscountPercentage,
  rlt_DiscountAmountOnSubtotal,
  rlt_DiscountPercentageOnSubTotal,
  rlt_MarkupAmount,
  rlt_MarkupPercentage,
  rlt_MarkupAmountOnSubtotal,
  rlt_MarkupPercentageOnSubTotal,
  rlt_CollectAmount
};

enum zqReceiptPaymentType {
  rpt_Cash,
  rpt_Cheque,
  rpt_CreditCard,
  rpt_DebitCard,
  rpt_Credit,
  rpt_CreditOnProducts,
  rpt_CreditOnServices,
  Rpt_GiftCard,
  Rpt_Voucher,
  Rpt_MealVoucher,
  Rpt_NHSCard,
  // Change lines are left out of kReceiptPaymentLines::TotalAmount.
  Rpt_Change
};

// Only tt_VAT entries are backed out by kReceipt::GetNetAmount.
enum zqReceiptTaxType { tt_VAT, tt_SalesTax };

enum zqReceiptReferenceType { rrt_OriginalReceipt, rrt_EFTReceipt, rrt_NotAvailable, rrt_Empties };

enum zqReceiptCustomerIdType { cid_NA, cid_Passport, cid_NationalId };

enum zqReceiptLineAttribute { rla_Product, rla_Service };

enum zqReceiptSection { rs_lead, rs_body, rs_trail };

enum zqReceiptMessageLineAlignment { la_none, la_right, la_center, la_left };

// Each value is a bit position in zqReceiptMessageLineEffectSet, whose byte has room for ordinals
// 0 to 7; the eight values here fill it.
enum zqReceiptMessageLineEffect {
  le_bold,
  le_italic,
  le_underline,
  le_doubleheight,
  le_doublewidth,
  le_doublesize,
  le_invertcolors,
  le_condensed
};

// A set of effects: bit n for ordinal n.
class zqReceiptMessageLineEffectSet {
 public:
  constexpr zqReceiptMessageLineEffectSet() = default;
  constexpr zqReceiptMessageLineEffectSet(
      std::initializer_list<zqReceiptMessageLineEffect> aItems) {
    for (auto item : aItems) Include(item);
  }
  constexpr void Include(zqReceiptMessageLineEffect aEffect) {
    // The shift is done in unsigned int, then cast back to the byte; e.g. le_underline (2) sets
    // 0x04.
    fBits = static_cast<std::uint8_t>(fBits | (1u << aEffect));
  }
  constexpr void Exclude(zqReceiptMessageLineEffect aEffect) {
    // Clearing a bit that is not set leaves the set unchanged.
    fBits = static_cast<std::uint8_t>(fBits & ~(1u << aEffect));
  }
  constexpr bool Contains(zqReceiptMessageLineEffect aEffect) const {
    return (fBits & (1u << aEffect)) != 0;
  }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr std::uint8_t Bits() const { return fBits; }
  // Two sets are equal when their bits match, whatever order the effects were added in.
  friend constexpr bool operator==(zqReceiptMessageLineEffectSet,
                                   zqReceiptMessageLineEffectSet) = default;

 private:
  std::uint8_t fBits = 0;
};

enum zqReceiptMessageBarcodeType {
  bt_EAN13,
  bt_EAN8,
  bt_CODE39,
  bt_CODE128,
  bt_QRCODE,
  bt_UPCA,
  bt_UPCE,
  bt_Interleaved2Of5
};

enum zqReceiptMessageImageSource { is_Resource, is_FileSystem };

enum zqEJReportType {
  ejrt_ZReport,
  ejrt_FiscalReceipt,
  ejrt_NonFiscalReceipt,
  ejrt_CreditNote,
  ejrt_Invoice
};

enum zqEJReportDestination { rd_Printer, rd_Memory };

enum zqEJFilesRequestType { ej_xml };

}  // namespace zqrp
