// The printerFiscalReceipt document of a receipt: one command per element, values as attributes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "receipt/krptUtil.h"
#include "rtserver/RTServerEpson.h"

namespace zqrp {

namespace {

// An amount with aDecimals (2 or 3) decimals, halves away from zero, "." separator, no grouping.
class AmountText {
 public:
  // Currency holds four decimal places: the divisor of 100 (2 decimals) or 10 (3 decimals) drops
  // the extra digits, rounding on the magnitude, so halves go away from zero. Example: 12345 with
  // 2 decimals gives 123, and 45 is below 50, so "1.23". With 3 decimals it gives 1234, and 5 is
  // at least 5, so "1.235".
  AmountText(Currency aValue, int aDecimals) {
    const bool negative = aValue < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
    const std::uint64_t divisor = aDecimals == 3 ? 10 : 100;
    std::uint64_t scaled = magnitude / divisor + (magnitude % divisor >= divisor / 2 ? 1 : 0);
    // A negative amount that rounds to zero prints as "0.00", not "-0.00".
    const bool nonZero = scaled != 0;
    // The text is built backwards from the end of the buffer. 32 bytes hold the 20 digits of a
    // 64-bit magnitude, the decimals, the point, the sign and the terminator.
    char* p = fBuffer + sizeof fBuffer;
    *--p = '\0';
    for (int i = 0; i < aDecimals; ++i, scaled /= 10) *--p = static_cast<char>('0' + scaled % 10);
    *--p = '.';
    // The do-while writes at least one integer digit, so 0.5 with 3 decimals reads "0.500".
    do {
      *--p = static_cast<char>('0' + scaled % 10);
      scaled /= 10;
    } while (scaled != 0);
    if (negative && nonZero) *--p = '-';
    // The pointer points into this object's own buffer. It is valid only while the object lives,
    // as in SetAmount, where the temporary lasts through the call.
    fText = p;
  }
  const char* c_str() const { return fText; }

 private:
  char fBuffer[32];
  const char* fText;
};

// Tax codes not listed fall back to "1", the same as "2200".
const char* VatId(std::string_view aTaxCode) {
  if (aTaxCode == "N4") return "0";
  if (aTaxCode == "2200") return "1";
  if (aTaxCode == "1000") return "2";
  if (aTaxCode == "0400") return "3";
  if (aTaxCode == "0500") return "4";
  if (aTaxCode == "N1") return "10";
  if (aTaxCode == "N2") return "11";
  if (aTaxCode == "N3") return "12";
  if (aTaxCode == "N5") return "13";
  if (aTaxCode == "N6") return "14";
  return "1";
}

// The paymentType of a payment; every payment of an invoiced receipt is "6".
const char* PaymentType(zqReceiptPaymentType aType, bool aToBeInvoiced) {
  // Being invoiced outranks the kind of payment.
  if (aToBeInvoiced) return "6";
  switch (aType) {
    case rpt_Cheque:
      return "1";
    case rpt_CreditCard:
    case rpt_DebitCard:
      return "2";
    case Rpt_MealVoucher:
      return "3";
    case rpt_CreditOnServices:
      return "4";
    case rpt_Credit:
    case rpt_CreditOnProducts:
      return "5";
    case Rpt_NHSCard:
      return "7";
    case Rpt_GiftCard:
    case Rpt_Voucher:
      return "8";
    // This covers cash and every type not listed.
    default:
      return "0";
  }
}

// Appends an attribute whose value has nothing to escape: one the code makes (a code, a number,
// an amount).
void SetPlain(std::string& aXml, std::string_view aName, std::string_view aValue) {
  // Nothing is escaped: a quote or ampersand in aValue would go into the document as it is.
  aXml.append(1, ' ').append(aName).append("=\"").append(aValue).append(1, '"');
}

// Appends an attribute whose value is a text of the receipt, escaped.
void Set(std::string& aXml, std::string_view aName, std::string_view aValue) {
  aXml.append(1, ' ').append(aName).append("=\"");
  // Receipt texts can hold quotes, ampersands or angle brackets, so they go through the attribute
  // escaper.
  AppendXmlAttributeValue(aXml, aValue);
  aXml += '"';
}

void SetAmount(std::string& aXml, std::string_view aName, Currency aValue, int aDecimals) {
  SetPlain(aXml, aName, AmountText(aValue, aDecimals).c_str());
}

// A body line of text, in the normal font.
void SetMessage(std::string& aXml, std::string_view aText) {
  // Every message line uses the same type, index and font. Only the text varies.
  aXml += " messageType=\"4\" index=\"1\" font=\"1\"";
  Set(aXml, "message", aText);
}

// A receipt or closing number of the original receipt as four digits: the number with "0" in
// front, without decimals, zero-padded, its last four characters.
std::string FourDigits(const std::string& aText, const char* aName) {
  // A text of digits only, the empty text included, is padded in text form. "123" becomes
  // "0000123", then "0123". "123456" becomes "3456". Empty becomes "0000".
  if (aText.find_first_not_of("0123456789") == std::string::npos) {
    const std::string padded = "0000" + aText;
    return padded.substr(padded.size() - 4);
  }
  Currency value = 0;
  // Other texts are parsed as an amount, with "0" in front. A text that still fails raises an
  // error naming the field and its text.
  if (!TryParseCurrency("0" + aText, value)) {
    throw Exception(std::string(aName) + " '" + aText +
                    "' of the original receipt is not a number");
  }
  return ZeroPaddedNumber(value, 4, 0, "", false);
}

// The text without leading and trailing blanks and control characters.
std::string_view Trim(std::string_view aText) {
  // The cast makes bytes above 0x7F count as non-blank, so accented characters at the ends stay.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!aText.empty() && blank(aText.front())) aText.remove_prefix(1);
  while (!aText.empty() && blank(aText.back())) aText.remove_suffix(1);
  return aText;
}

}  // namespace

// This exposes the tax-code mapping outside this file, with the same fallback to "1".
std::string RTServerVatId(std::string_view aTaxCode) {
  return VatId(aTaxCode);
}

void kRTServer_Epson::AddCommand(std::string_view aName) {
  // A command being written ends with the quote of its last attribute: it is closed first.
  fXml += fXml.back() == '"' ? "/><" : "<";
  fXml += aName;
  fXml += " operator=\"01\"";
}

void kRTServer_Epson::AddItem(const char* aCommand, const kReceiptLineProductSale& aLine) {
  AddCommand(aCommand);
  std::string storage;
  // storage keeps the text alive while the returned view is used.
  Set(fXml, "description", aLine.DescriptionView(storage));
  SetAmount(fXml, "quantity", aLine.Quantity, 3);
  SetAmount(fXml, "unitPrice", aLine.Price, 3);
  SetPlain(fXml, "vatID", VatId(aLine.TaxCode));
  fXml += aLine.Attribute == rla_Service ? " type=\"S\" justification=\"1\""
                                         : " type=\"B\" justification=\"1\"";
  // This is remembered so that a later item discount or markup uses the tax code of this item.
  fLastTaxCode = aLine.TaxCode;
  if (aLine.FreeOfCharge) {
    // A free item is followed by an adjustment of its full value. Example: quantity 2.000 at 1.50
    // gives an adjustment amount of 3.00.
    AddFreeOfCharge(CurrencyMultiply(aLine.Quantity, aLine.Price), aLine.TaxCode);
  }
}

void kRTServer_Epson::AddFreeOfCharge(Currency aAmount, const std::string& aTaxCode) {
  AddCommand("printRecItemAdjustment");
  SetPlain(fXml, "adjustmentType", "11");
  SetAmount(fXml, "amount", aAmount, 2);
  SetPlain(fXml, "vatID", VatId(aTaxCode));
}

void kRTServer_Epson::BuildXMLReceipt(kReceipt& aReceipt) {
  fReceipt = &aReceipt;
  // Cleared so that an item adjustment before any item uses VatId(""), that is "1", and not the
  // last receipt's code.
  fLastTaxCode.clear();
  // Written straight as text, in the form of the document element printed raw (no blanks
  // between elements, attributes in double quotes): kept from one receipt to the next, the
  // string seldom grows.
  fXml.assign("<printerFiscalReceipt>");
  try {
    AddCommand("beginFiscalReceipt");
    const zqReceiptType type = aReceipt.ReceiptType;
    // Refund gives 1, void gives 3, every other type gives 0.
    SetPlain(fXml, "docType", type == rt_Refund ? "1" : type == rt_Void ? "3" : "0");
    if (type == rt_Refund || type == rt_Void) {
      const zqOriginalReceipt& original = aReceipt.OriginalReceipt;
      switch (original.ReferenceType) {
        case rrt_OriginalReceipt:
          Set(fXml, "refZRepNum", FourDigits(original.EJClosingNumber, "EJClosingNumber"));
          Set(fXml, "refRecNum", FourDigits(original.ReceiptNumber, "ReceiptNumber"));
          break;
        case rrt_EFTReceipt:
          SetPlain(fXml, "refRefundVoidType", "POS");
          break;
        case rrt_NotAvailable:
          SetPlain(fXml, "refRefundVoidType", "ND");
          break;
        case rrt_Empties:
          SetPlain(fXml, "refRefundVoidType", "VR");
          break;
      }
      // Each field is reduced modulo its width, so the yyyymmdd text always fits in the 16-byte
      // buffer.
      const DateTime::Parts date = original.ReceiptDateTime.Decode();
      char text[16];
      std::snprintf(text, sizeof text, "%04d%02d%02d", date.year % 10000, date.month % 100,
                    date.day % 100);
      Set(fXml, "refDate", text);
      // With a server serial, the device serial goes as the till; without one, the device serial
      // itself is sent as the server.
      if (!original.ServerSerialNumber.empty()) {
        Set(fXml, "refTillID", original.DeviceSerialNumber);
        Set(fXml, "refServerID", original.ServerSerialNumber);
      } else {
        Set(fXml, "refServerID", original.DeviceSerialNumber);
      }
    }

    // A code of blanks only adds no lottery command.
    const std::string_view lottery = Trim(aReceipt.LotteryIdCode);
    if (!lottery.empty()) {
      AddCommand("printRecLotteryID");
      Set(fXml, "lotteryID", lottery);
    }

    for (const auto& line : aReceipt.Lines) AddLine(*line);

    for (const auto& payment : aReceipt.PaymentLines) {
      // Change is not sent as a payment.
      if (payment->PaymentType == Rpt_Change) continue;
      AddCommand("printRecTotal");
      SetPlain(fXml, "paymentType", PaymentType(payment->PaymentType, aReceipt.ToBeInvoiced));
      Set(fXml, "description", payment->Description);
      SetAmount(fXml, "payment", payment->Amount, 2);
      if (payment->PaymentType == Rpt_MealVoucher) {
        // Quantity is sent as whole pieces; a fraction of a piece is dropped by the integer
        // division.
        Set(fXml, "quantity", std::to_string(payment->Quantity / kCurrencyScale));
        SetAmount(fXml, "unitPrice", payment->UnitPrice, 2);
      }
    }

    AddCommand("endFiscalReceipt");
    // This self-closes the endFiscalReceipt command and closes the root.
    fXml += "/></printerFiscalReceipt>";
  } catch (...) {
    // No half-built document is left to be sent.
    fXml.clear();
    throw;
  }
}

void kRTServer_Epson::AddLine(const kReceiptLine& aLine) {
  switch (aLine.LineType) {
    case rlt_ProductSale:
      AddItem("printRecItem", static_cast<const kReceiptLineProductSale&>(aLine));
      break;
    case rlt_ProductReturn:
      AddItem("printRecRefund", static_cast<const kReceiptLineProductSale&>(aLine));
      break;
    case rlt_WeightedProductSale: {
      const auto& weighted = static_cast<const kReceiptLineProductSale&>(aLine);
      const std::string uom = LowerCase(weighted.UOM);
      std::string weight = " " + FormatDecimal(weighted.Quantity, 3, fRegional) + " " + uom +
                           " x " + fReceipt->CurrencyCode + " " +
                           FormatDecimal(weighted.Price, 2, fRegional) + "/" + uom;
      // Without special-character support, the text is reduced to printable ASCII, as the receipt
      // texts are.
      if (!fReceipt->SupportSpecialChars) weight = krptUtil::NormalizeText(weight);
      AddCommand("printRecMessage");
      SetMessage(fXml, weight);
      // The item is the whole weighed amount, sold as one piece.
      kReceiptLineProductSale item(fReceipt);
      item.Code = weighted.Code;
      item.Description = weighted.Description;
      item.Quantity = kCurrencyScale;
      item.Department = weighted.Department;
      item.TaxCode = weighted.TaxCode;
      item.Price = weighted.Amount;
      item.Amount = weighted.Amount;
      item.FreeOfCharge = weighted.FreeOfCharge;
      item.Attribute = rla_Product;
      AddItem("printRecItem", item);
      break;
    }
    case rlt_VoucherSale:
    case rlt_GiftCardSale: {
      const auto& priced = static_cast<const kReceiptLinePricedItem&>(aLine);
      AddCommand("printRecItem");
      Set(fXml, "description", priced.GetDescription());
      SetPlain(fXml, "quantity", "1");
      SetAmount(fXml, "unitPrice", priced.Price, 3);
      SetPlain(fXml, "vatID", VatId(priced.TaxCode));
      // Only gift cards carry a type. Voucher sales send none.
      if (aLine.LineType == rlt_GiftCardSale) SetPlain(fXml, "type", "B");
      SetPlain(fXml, "justification", "1");
      if (priced.FreeOfCharge) AddFreeOfCharge(priced.Price, priced.TaxCode);
      break;
    }
    case rlt_VoucherRedeem:
    case rlt_GiftCardRedeem: {
      const auto& priced = static_cast<const kReceiptLinePricedItem&>(aLine);
      AddCommand("printRecItemAdjustment");
      // Redeemed vouchers and gift cards reduce the total as adjustment type 12, with a positive
      // amount.
      SetPlain(fXml, "adjustmentType", "12");
      SetAmount(fXml, "amount", priced.Price, 2);
      SetPlain(fXml, "vatID", VatId(priced.TaxCode));
      break;
    }
    case rlt_CollectAmount: {
      const auto& collect = static_cast<const kReceiptLineCollectAmount&>(aLine);
      // A positive amount is sold as an item. Zero or a negative amount becomes an adjustment of
      // type 10 with the sign flipped, so -5.00 is sent as 5.00.
      if (collect.Amount > 0) {
        AddCommand("printRecItem");
        Set(fXml, "description", collect.GetDescription());
        SetPlain(fXml, "quantity", "1");
        SetAmount(fXml, "unitPrice", collect.Amount, 3);
        SetPlain(fXml, "vatID", VatId(collect.TaxCode));
        SetPlain(fXml, "type", "B");
        SetPlain(fXml, "justification", "1");
      } else {
        AddCommand("printRecItemAdjustment");
        SetPlain(fXml, "adjustmentType", "10");
        SetAmount(fXml, "amount", CurrencyNegate(collect.Amount), 2);
        SetPlain(fXml, "vatID", VatId(collect.TaxCode));
      }
      break;
    }
    // The subtotal command has no attributes beyond operator.
    case rlt_SubTotal:
      AddCommand("printRecSubtotal");
      break;
    case rlt_Text:
      AddCommand("printRecMessage");
      SetMessage(fXml, aLine.GetDescription());
      break;
    case rlt_DiscountAmount:
    case rlt_DiscountAmountOnSubtotal:
    case rlt_MarkupAmount:
    case rlt_MarkupAmountOnSubtotal:
      AddAdjustment(aLine, static_cast<const kReceiptLineDiscountAmount&>(aLine).Amount);
      break;
    case rlt_DiscountPercentage:
    case rlt_DiscountPercentageOnSubTotal:
    case rlt_MarkupPercentage:
    case rlt_MarkupPercentageOnSubTotal:
      AddAdjustment(aLine, static_cast<const kReceiptLineDiscountPercentage&>(aLine).Amount);
      break;
  }
}

void kRTServer_Epson::AddAdjustment(const kReceiptLine& aLine, Currency aAmount) {
  const zqReceiptLineType type = aLine.LineType;
  // Every other line type that reaches here is a discount.
  const bool markup = type == rlt_MarkupAmount || type == rlt_MarkupPercentage ||
                      type == rlt_MarkupAmountOnSubtotal || type == rlt_MarkupPercentageOnSubTotal;
  // Subtotal adjustments use codes 6 (markup) and 1 (discount) and carry no vatID. Item
  // adjustments use 5 and 0.
  if (aLine.IsSubtotalAdjustment()) {
    AddCommand("printRecSubtotalAdjustment");
    SetPlain(fXml, "adjustmentType", markup ? "6" : "1");
    Set(fXml, "description", aLine.GetDescription());
    SetAmount(fXml, "amount", aAmount, 2);
  } else {
    AddCommand("printRecItemAdjustment");
    SetPlain(fXml, "adjustmentType", markup ? "5" : "0");
    Set(fXml, "description", aLine.GetDescription());
    SetAmount(fXml, "amount", aAmount, 2);
    // The last item sold or returned before it.
    SetPlain(fXml, "vatID", VatId(fLastTaxCode));
  }
}

// This returns a copy, so a later BuildXMLReceipt leaves a document already taken unchanged.
std::string kRTServer_Epson::XmlReceipt() const {
  return fXml;
}

}  // namespace zqrp
