// The printerFiscalReceipt document of a receipt: one command per element, values as attributes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "receipt/krptUtil.h"
#include "rtserver/RTServerEpson.h"

namespace zqrp {

namespace {

// An amount with aDecimals (2 or 3) decimals, halves away from zero, "." separator, no grouping.
class AmountText {
 public:
  AmountText(Currency aValue, int aDecimals) {
    const bool negative = aValue < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
    const std::uint64_t divisor = aDecimals == 3 ? 10 : 100;
    std::uint64_t scaled = magnitude / divisor + (magnitude % divisor >= divisor / 2 ? 1 : 0);
    const bool nonZero = scaled != 0;
    char* p = fBuffer + sizeof fBuffer;
    *--p = '\0';
    for (int i = 0; i < aDecimals; ++i, scaled /= 10) *--p = static_cast<char>('0' + scaled % 10);
    *--p = '.';
    do {
      *--p = static_cast<char>('0' + scaled % 10);
      scaled /= 10;
    } while (scaled != 0);
    if (negative && nonZero) *--p = '-';
    fText = p;
  }
  const char* c_str() const { return fText; }

 private:
  char fBuffer[32];
  const char* fText;
};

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
    default:
      return "0";
  }
}

void Set(pugi::xml_node aCommand, const char* aName, const char* aValue) {
  aCommand.append_attribute(aName).set_value(aValue);
}

void Set(pugi::xml_node aCommand, const char* aName, const std::string& aValue) {
  aCommand.append_attribute(aName).set_value(aValue.c_str());
}

void SetAmount(pugi::xml_node aCommand, const char* aName, Currency aValue, int aDecimals) {
  aCommand.append_attribute(aName).set_value(AmountText(aValue, aDecimals).c_str());
}

// A body line of text, in the normal font.
void SetMessage(pugi::xml_node aCommand, const std::string& aText) {
  Set(aCommand, "messageType", "4");
  Set(aCommand, "index", "1");
  Set(aCommand, "font", "1");
  Set(aCommand, "message", aText);
}

// A receipt or closing number of the original receipt as four digits: the number with "0" in
// front, without decimals, zero-padded, its last four characters.
std::string FourDigits(const std::string& aText, const char* aName) {
  if (aText.find_first_not_of("0123456789") == std::string::npos) {
    const std::string padded = "0000" + aText;
    return padded.substr(padded.size() - 4);
  }
  Currency value = 0;
  if (!TryParseCurrency("0" + aText, value)) {
    throw Exception(std::string(aName) + " '" + aText +
                    "' of the original receipt is not a number");
  }
  return ZeroPaddedNumber(value, 4, 0, "", false);
}

// The text without leading and trailing blanks and control characters.
std::string_view Trim(std::string_view aText) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!aText.empty() && blank(aText.front())) aText.remove_prefix(1);
  while (!aText.empty() && blank(aText.back())) aText.remove_suffix(1);
  return aText;
}

class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* aData, size_t aSize) override {
    fText.append(static_cast<const char*>(aData), aSize);
  }
  std::string fText;
};

}  // namespace

std::string RTServerVatId(std::string_view aTaxCode) {
  return VatId(aTaxCode);
}

pugi::xml_node kRTServer_Epson::AddCommand(const char* aName) {
  pugi::xml_node command = fCommandNode.append_child(aName);
  Set(command, "operator", "01");
  return command;
}

void kRTServer_Epson::AddItem(const char* aCommand, const kReceiptLineProductSale& aLine) {
  const pugi::xml_node command = AddCommand(aCommand);
  Set(command, "description", aLine.GetDescription());
  SetAmount(command, "quantity", aLine.Quantity, 3);
  SetAmount(command, "unitPrice", aLine.Price, 3);
  Set(command, "vatID", VatId(aLine.TaxCode));
  Set(command, "type", aLine.Attribute == rla_Service ? "S" : "B");
  Set(command, "justification", "1");
  fLastTaxCode = aLine.TaxCode;
  if (aLine.FreeOfCharge) {
    AddFreeOfCharge(CurrencyMultiply(aLine.Quantity, aLine.Price), aLine.TaxCode);
  }
}

void kRTServer_Epson::AddFreeOfCharge(Currency aAmount, const std::string& aTaxCode) {
  const pugi::xml_node command = AddCommand("printRecItemAdjustment");
  Set(command, "adjustmentType", "11");
  SetAmount(command, "amount", aAmount, 2);
  Set(command, "vatID", VatId(aTaxCode));
}

void kRTServer_Epson::BuildXMLReceipt(kReceipt& aReceipt) {
  fReceipt = &aReceipt;
  fXmlReceipt.reset();
  fLastTaxCode.clear();
  pugi::xml_node declaration = fXmlReceipt.append_child(pugi::node_declaration);
  Set(declaration, "version", "1.0");
  Set(declaration, "encoding", "utf-8");
  fCommandNode = fXmlReceipt.append_child("printerFiscalReceipt");
  try {
    const pugi::xml_node begin = AddCommand("beginFiscalReceipt");
    const zqReceiptType type = aReceipt.ReceiptType;
    Set(begin, "docType", type == rt_Refund ? "1" : type == rt_Void ? "3" : "0");
    if (type == rt_Refund || type == rt_Void) {
      const zqOriginalReceipt& original = aReceipt.OriginalReceipt;
      switch (original.ReferenceType) {
        case rrt_OriginalReceipt:
          Set(begin, "refZRepNum", FourDigits(original.EJClosingNumber, "EJClosingNumber"));
          Set(begin, "refRecNum", FourDigits(original.ReceiptNumber, "ReceiptNumber"));
          break;
        case rrt_EFTReceipt:
          Set(begin, "refRefundVoidType", "POS");
          break;
        case rrt_NotAvailable:
          Set(begin, "refRefundVoidType", "ND");
          break;
        case rrt_Empties:
          Set(begin, "refRefundVoidType", "VR");
          break;
      }
      const DateTime::Parts date = original.ReceiptDateTime.Decode();
      char text[16];
      std::snprintf(text, sizeof text, "%04d%02d%02d", date.year % 10000, date.month % 100,
                    date.day % 100);
      Set(begin, "refDate", text);
      if (!original.ServerSerialNumber.empty()) {
        Set(begin, "refTillID", original.DeviceSerialNumber);
        Set(begin, "refServerID", original.ServerSerialNumber);
      } else {
        Set(begin, "refServerID", original.DeviceSerialNumber);
      }
    }

    const std::string_view lottery = Trim(aReceipt.LotteryIdCode);
    if (!lottery.empty()) {
      Set(AddCommand("printRecLotteryID"), "lotteryID", std::string(lottery));
    }

    for (const auto& line : aReceipt.Lines) AddLine(*line);

    for (const auto& payment : aReceipt.PaymentLines) {
      if (payment->PaymentType == Rpt_Change) continue;
      const pugi::xml_node total = AddCommand("printRecTotal");
      Set(total, "paymentType", PaymentType(payment->PaymentType, aReceipt.ToBeInvoiced));
      Set(total, "description", payment->Description);
      SetAmount(total, "payment", payment->Amount, 2);
      if (payment->PaymentType == Rpt_MealVoucher) {
        Set(total, "quantity", std::to_string(payment->Quantity / kCurrencyScale));
        SetAmount(total, "unitPrice", payment->UnitPrice, 2);
      }
    }

    AddCommand("endFiscalReceipt");
  } catch (...) {
    // No half-built document is left to be sent.
    fXmlReceipt.reset();
    fCommandNode = pugi::xml_node();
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
      if (!fReceipt->SupportSpecialChars) weight = krptUtil::NormalizeText(weight);
      SetMessage(AddCommand("printRecMessage"), weight);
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
      const pugi::xml_node command = AddCommand("printRecItem");
      Set(command, "description", priced.GetDescription());
      Set(command, "quantity", "1");
      SetAmount(command, "unitPrice", priced.Price, 3);
      Set(command, "vatID", VatId(priced.TaxCode));
      if (aLine.LineType == rlt_GiftCardSale) Set(command, "type", "B");
      Set(command, "justification", "1");
      if (priced.FreeOfCharge) AddFreeOfCharge(priced.Price, priced.TaxCode);
      break;
    }
    case rlt_VoucherRedeem:
    case rlt_GiftCardRedeem: {
      const auto& priced = static_cast<const kReceiptLinePricedItem&>(aLine);
      const pugi::xml_node command = AddCommand("printRecItemAdjustment");
      Set(command, "adjustmentType", "12");
      SetAmount(command, "amount", priced.Price, 2);
      Set(command, "vatID", VatId(priced.TaxCode));
      break;
    }
    case rlt_CollectAmount: {
      const auto& collect = static_cast<const kReceiptLineCollectAmount&>(aLine);
      if (collect.Amount > 0) {
        const pugi::xml_node command = AddCommand("printRecItem");
        Set(command, "description", collect.GetDescription());
        Set(command, "quantity", "1");
        SetAmount(command, "unitPrice", collect.Amount, 3);
        Set(command, "vatID", VatId(collect.TaxCode));
        Set(command, "type", "B");
        Set(command, "justification", "1");
      } else {
        const pugi::xml_node command = AddCommand("printRecItemAdjustment");
        Set(command, "adjustmentType", "10");
        SetAmount(command, "amount", CurrencyNegate(collect.Amount), 2);
        Set(command, "vatID", VatId(collect.TaxCode));
      }
      break;
    }
    case rlt_SubTotal:
      AddCommand("printRecSubtotal");
      break;
    case rlt_Text:
      SetMessage(AddCommand("printRecMessage"), aLine.GetDescription());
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
  const bool markup = type == rlt_MarkupAmount || type == rlt_MarkupPercentage ||
                      type == rlt_MarkupAmountOnSubtotal || type == rlt_MarkupPercentageOnSubTotal;
  if (aLine.IsSubtotalAdjustment()) {
    const pugi::xml_node command = AddCommand("printRecSubtotalAdjustment");
    Set(command, "adjustmentType", markup ? "6" : "1");
    Set(command, "description", aLine.GetDescription());
    SetAmount(command, "amount", aAmount, 2);
  } else {
    const pugi::xml_node command = AddCommand("printRecItemAdjustment");
    Set(command, "adjustmentType", markup ? "5" : "0");
    Set(command, "description", aLine.GetDescription());
    SetAmount(command, "amount", aAmount, 2);
    // The last item sold or returned before it.
    Set(command, "vatID", VatId(fLastTaxCode));
  }
}

std::string kRTServer_Epson::XmlReceipt() const {
  StringWriter writer;
  fXmlReceipt.document_element().print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return std::move(writer.fText);
}

}  // namespace zqrp
