// Fiscal receipts of the generic driver: the receipt's frame, one layout format per line, the
// numbering and the totals.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "generic/GenericDriver.h"
#include "layout/Pictures.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Drives a fiscal receipt through the layout engine. BeginFiscalReceipt clears the per-receipt
// state, reserves a number from the shared sequence when one is configured, sets the receipt
// variables, adds the header for the current Mode and prints the opening formats. Each line method
// sets layout variables and prints a variant of the Line format; outside layout mode its
// description already carries the amount columns. EndFiscalReceipt prints taxes and payments or
// the driver trailer, sends the document, then commits or releases the number and totals. Calls go
// Begin, then lines and payments, then End; ReprintReceipt runs them with fReprinting set.
std::string AmountVariable(Currency aAmount) {
  return CurrencyToText(aAmount);
}

// The receipt number as an integer: 0 when empty; otherwise it must be an integer.
std::int32_t ReceiptNumberValue(const std::string& aNumber) {
  // Any other text goes through TextToInteger; EndFiscalReceipt records its result as the last
  // receipt number.
  if (aNumber.empty()) return 0;
  return krptUtil::TextToInteger(aNumber);
}

}  // namespace

kFiscalPrinter_GENERIC::ReceiptMode kFiscalPrinter_GENERIC::Mode() const {
  // The RT server takes precedence over the receipt's DefaultLayout flag; fDefaultFormat is set by
  // BeginFiscalReceipt, so the mode follows the current receipt only after that call.
  if (fRTServerActive) return ReceiptMode::kCommercial;
  return fDefaultFormat ? ReceiptMode::kDefault : ReceiptMode::kLayout;
}

void kFiscalPrinter_GENERIC::AbandonFiscalReceipt() {
  // A receipt that failed or raised between its begin and its end must not keep the number
  // reserved: every till of the store would wait for it.
  if (!fPOSSequence->IsAllocated()) return;
  // Errors derived from std::exception are logged and swallowed, so releasing the number adds no
  // error of its own.
  try {
    fPOSSequence->Deallocate();
  } catch (const std::exception& e) {
    fIOHandler->Debug(let_error, std::string("Numbering: ") + e.what());
  }
}

void kFiscalPrinter_GENERIC::AllocateReceiptNumber(kReceipt& aReceipt) {
  // The sequence is bound to the receipt's store and till before each allocation.
  fPOSSequence->Init(fNumberingSequence, aReceipt.StoreCode, aReceipt.TillCode);
  fPOSSequence->Allocate();
  // Allocation may add totals that a stopped till left pending; they are logged here.
  LogAddedPendingTotals();
  // The sequence's number and time replace the request's, so the receipt carries what the sequence
  // reserved.
  aReceipt.ReceiptNumber = fPOSSequence->fCurrentReceiptNo;
  aReceipt.ReceiptDateTime = fPOSSequence->fCurrentReceiptDateTime;
}

bool kFiscalPrinter_GENERIC::BeginFiscalReceipt(kReceipt& aReceipt) {
  // Rejected before any state of the driver changes.
  if (aReceipt.ReceiptType == rt_InvoiceSaleFromReceipt) {
    throw Exception("ReceiptType [" + krptUtil::EncodeReceiptType(aReceipt.ReceiptType) +
                    "] invalid");
  }
  // Mode() reads this flag, so it must be set before the header and any line are formatted.
  fDefaultFormat = aReceipt.DefaultLayout;
  aReceipt.CalcLinesNetAmount();
  // The driver numbers a receipt only when a sequence is configured and this is not a reprint; a
  // reprint keeps its number.
  if (!fNumberingSequence.Empty() && !fReprinting) {
    AllocateReceiptNumber(aReceipt);
  } else if (!fRTServerActive) {
    // Checked before anything is printed: a number that cannot be recorded would otherwise fail
    // the call after the receipt came out of the printer. (The RT server numbers its documents
    // itself: the request's number is not used then.)
    ReceiptNumberValue(aReceipt.ReceiptNumber);
  }

  fEvaluator.ClearLineBuffer();
  aReceipt.SupportSpecialChars = fCapabilities.Contains(fpc_SupportSpecialChars);
  // The VAT legends, payment rows and payment totals that FormatCommercialLine and PrintPayment
  // fill start empty for each receipt.
  fVATList.clear();
  fSRTPayments.clear();
  fAmountElectronicPayment = fAmountPaid = fAmountNotPaid = fAmountMealVoucher =
      fAmountCashPayment = fAmountPaymentDiscount = fAmountChange = 0;
  ClearPrintSequence();
  AddPrintSection(fpps_Lines);
  AddPrintSection(fpps_Payments);
  AddPrintSection(fpps_TrailerMessages);

  BeginPrintDocument(aReceipt.Layout);
  fNoFiscalOpen = false;
  SetReceiptVariables(aReceipt);

  // Each mode puts its own header into LeaderLines before the lead block below prints it.
  switch (Mode()) {
    case ReceiptMode::kCommercial:
      AddCommercialHeader(aReceipt);
      break;
    case ReceiptMode::kDefault:
      AddDefaultHeader(aReceipt);
      break;
    case ReceiptMode::kLayout:
      AddHeaderLines(aReceipt);
      break;
  }

  SetVar("#line", "0");
  PrintFormat("ReceiptH");
  // An empty leader list prints neither the lead header nor its footer.
  if (!aReceipt.LeaderLines.empty()) {
    PrintMessageBlock(aReceipt.LeaderLines, "LeadMessagesH", "LeadMessagesF", false);
  }
  PrintFormat("LinesH");
  return true;
}

void kFiscalPrinter_GENERIC::SetReceiptVariables(const kReceipt& aReceipt) {
  const Currency taxes = aReceipt.Taxes.Amount();
  const zqOriginalReceipt& original = aReceipt.OriginalReceipt;
  // Computed texts are made first; the receipt's own texts are set without copies.
  const std::string type = krptUtil::EncodeReceiptType(aReceipt.ReceiptType);
  const std::string businessDate = FormatIsoDate(aReceipt.BusinessDate);
  const std::string dateTime = FormatIsoDateTime(aReceipt.ReceiptDateTime);
  const std::string invoiceDateTime = FormatIsoDateTime(aReceipt.InvoiceDateTime);
  const std::string originalDateTime = FormatIsoDateTime(original.ReceiptDateTime);
  const std::string originalInvoiceDateTime = FormatIsoDateTime(original.InvoiceDateTime);
  const std::string referenceType = krptUtil::EncodeReferenceType(original.ReferenceType);
  const std::string noTaxes = AmountVariable(CurrencySubtract(aReceipt.TotalAmount, taxes));
  const std::string taxesText = AmountVariable(taxes);
  const std::string total = AmountVariable(aReceipt.TotalAmount);
  const std::string tip = AmountVariable(aReceipt.TipAmount);
  const std::string due = AmountVariable(CurrencyAdd(aReceipt.TotalAmount, aReceipt.TipAmount));
  const std::string toBeInvoiced = BooleanToText(aReceipt.ToBeInvoiced);
  const std::string isReprint = BooleanToText(aReceipt.IsReprint);
  // Names and values in a fixed order: the handles cached below are matched to them by index.
  const std::pair<const char*, std::string_view> values[] = {
      {"ReceiptType", type},
      {"ReceiptSubType", aReceipt.ReceiptSubtype},
      {"ReceiptTypeDescription", aReceipt.ReceiptTypeDescription},
      {"Number", aReceipt.ReceiptNumber},
      {"BusinessDate", businessDate},
      {"DateTime", dateTime},
      {"InvoiceNumber", aReceipt.InvoiceNumber},
      {"InvoiceDateTime", invoiceDateTime},
      {"References.OriginalReceipt.ReceiptDateTime", originalDateTime},
      {"References.OriginalReceipt.ReceiptNumber", original.ReceiptNumber},
      {"References.OriginalReceipt.DeviceSerialNumber", original.DeviceSerialNumber},
      {"References.OriginalReceipt.ServerSerialNumber", original.ServerSerialNumber},
      {"References.OriginalReceipt.EJNumber", original.EJNumber},
      {"References.OriginalReceipt.EJClosingNumber", original.EJClosingNumber},
      {"References.OriginalReceipt.InvoiceDateTime", originalInvoiceDateTime},
      {"References.OriginalReceipt.InvoiceNumber", original.InvoiceNumber},
      {"References.OriginalReceipt.ReferenceType", referenceType},
      {"CountryCode", aReceipt.CountryCode},
      {"CompanyCode", aReceipt.CompanyCode},
      {"CompanyTaxCode", aReceipt.CompanyTaxCode},
      {"StoreCode", aReceipt.StoreCode},
      {"StoreAddress", aReceipt.StoreAddress},
      {"StoreZipCode", aReceipt.StoreZipCode},
      {"StoreCity", aReceipt.StoreCity},
      {"TillCode", aReceipt.TillCode},
      {"OperatorCode", aReceipt.OperatorCode},
      {"ReceiptBarcode", aReceipt.ReceiptBarcode},
      {"CurrencyCode", aReceipt.CurrencyCode},
      {"TotalAmountNoTaxes", noTaxes},
      {"TotalAmountTaxes", taxesText},
      {"TotalAmount", total},
      {"TipAmount", tip},
      {"TotalAmountDue", due},
      {"CustomerCode", aReceipt.CustomerCode},
      {"CustomerCard", aReceipt.CustomerCard},
      {"CustomerBusinessName", aReceipt.CustomerBusinessName},
      {"CustomerName", aReceipt.CustomerName},
      {"CustomerAddress", aReceipt.CustomerAddress},
      {"CustomerZipCode", aReceipt.CustomerZipCode},
      {"CustomerCity", aReceipt.CustomerCity},
      {"CustomerProvince", aReceipt.CustomerProvince},
      {"CustomerCountry", aReceipt.CustomerCountry},
      {"CustomerCountryDescription", aReceipt.CustomerCountryDescription},
      {"CustomerTaxCode", aReceipt.CustomerTaxCode},
      {"CustomerIdNumber", aReceipt.CustomerIdNumber},
      {"LotteryIdCode", aReceipt.LotteryIdCode},
      {"ToBeInvoiced", toBeInvoiced},
      {"IsReprint", isReprint},
  };
  // The names are found once, on the device's first receipt.
  if (fReceiptVariables.empty()) {
    // Later receipts reuse the handles by index, so each value must keep its place in the array.
    for (const auto& [name, value] : values) fReceiptVariables.push_back(fVars.Resolve(name));
  }
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SetVar(fReceiptVariables[i], values[i].second);
  }
}

void kFiscalPrinter_GENERIC::AddHeaderLines(kReceipt& aReceipt) {
  // The same header lines as the default document, without its blank line and title.
  std::int32_t position = 0;
  for (const std::string& header : aReceipt.Headers) {
    const bool first = position == 0;
    AddMessageLine(aReceipt, aReceipt.LeaderLines, position++,
                   first ? zqReceiptMessageLineEffectSet{le_bold} : zqReceiptMessageLineEffectSet{},
                   first ? 2 : 1, la_center, header);
  }
}

// Lines.

bool kFiscalPrinter_GENERIC::PrintLine(std::string_view aVariant) {
  // The per-line formatting variables are removed before each line, so none set earlier carries
  // into this one.
  fVars.Remove(fLineVars.Effects);
  fVars.Remove(fLineVars.Alignment);
  fVars.Remove(fLineVars.Size);
  PrintFormat("Line", aVariant);
  return true;
}

std::string kFiscalPrinter_GENERIC::PricedDescription(const std::string& aDescription,
                                                      std::string_view aTaxCode, Currency aAmount,
                                                      bool aAmountColumn) {
  // Layout mode leaves columns to the layout's formats; default mode adds the amount column only
  // when asked; commercial mode always adds the VAT and amount columns.
  switch (Mode()) {
    case ReceiptMode::kLayout:
      return aDescription;
    case ReceiptMode::kDefault:
      return aAmountColumn ? FormatDefaultLine(aDescription, aAmount) : aDescription;
    case ReceiptMode::kCommercial:
      break;
  }
  return FormatCommercialLine(aDescription, aTaxCode, aAmount);
}

void kFiscalPrinter_GENERIC::SetAmountAndOpposite(layout::VariableList::Handle aName,
                                                  layout::VariableList::Handle aOpposite,
                                                  Currency aAmount, KnownAmount aKnown) {
  CurrencyNegate(aAmount);  // the one amount whose opposite is out of range raises
  // The opposite's text is the amount's with the sign changed: one conversion for both.
  std::string text = !aKnown.text.empty() && aKnown.amount == aAmount ? std::string(aKnown.text)
                                                                      : AmountVariable(aAmount);
  SetVar(aName, text);
  // Zero shares one text for both, so no minus sign is put before it; a text such as -3.00 gives
  // 3.00 as its opposite, and 12.50 gives -12.50.
  if (aAmount == 0) {
    SetVar(aOpposite, text);
  } else if (text.front() == '-') {
    SetVar(aOpposite, std::string_view(text).substr(1));
  } else {
    text.insert(text.begin(), '-');
    SetVar(aOpposite, text);
  }
}

void kFiscalPrinter_GENERIC::SetSubtotalDiscountVariables(const kReceiptLine& aLine,
                                                          bool aWithNetAmount, KnownAmount aKnown) {
  const Currency total = aLine.TotalNoSubTotalDiscounts();
  const Currency net = aLine.NetAmountNoSubTotalDiscounts();
  const Currency amount = aLine.GetAmount();
  Currency percentage = 0;
  if (amount != 0 && net != amount) {  // a line without discounts is 0 % off
    constexpr Currency kHundred = 100 * kCurrencyScale;
    // The discount is 100 minus the net as a share of the amount: an amount of 20,00 netting 15,00
    // gives 100 - 75 = 25.
    percentage =
        CurrencySubtract(kHundred, CurrencyDivide(CurrencyMultiply(net, kHundred), amount));
  }
  // The caller's known text may serve the total; the percentage always gets a conversion of its
  // own.
  SetAmountAndOpposite(fLineVars.Total, fLineVars.TotalNegated, total, aKnown);
  SetAmountAndOpposite(fLineVars.Percentage, fLineVars.PercentageNegated, percentage);
  if (!aWithNetAmount) return;
  // A line without discounts nets its total: its text is taken from the Total variable.
  if (net == total) {
    SetVar(fLineVars.NetAmount, fVars.Get(fLineVars.Total));
  } else {
    SetVar(fLineVars.NetAmount, AmountVariable(net));
  }
}

bool kFiscalPrinter_GENERIC::PrintFreeOfCharge(kReceipt& aReceipt, Currency aAmount) {
  // The gift prints as an amount discount named OMAGGIO, so it shows with its sign inverted under
  // the line it makes free.
  kReceiptLineDiscountAmount gift(&aReceipt);
  gift.Description = "OMAGGIO";
  gift.Amount = aAmount;
  return PrintDiscountAmount(aReceipt, gift);
}

bool kFiscalPrinter_GENERIC::PrintProductSale(kReceipt& aReceipt, kReceiptLineProductSale& aLine) {
  // The description is viewed in place when the text rule keeps it, and the default document
  // composes the line in a string kept between lines: a sold line copies no text of its own.
  std::string normalized;
  // May point into normalized, which must outlive it.
  std::string_view description = aLine.DescriptionView(normalized);
  const Currency amount = aLine.Amount;
  const ReceiptMode mode = Mode();
  if (mode != ReceiptMode::kLayout) {
    // Commercial documents add a quantity line above the item unless its quantity is exactly one
    // or minus one unit.
    if (mode == ReceiptMode::kCommercial && aLine.Quantity != kCurrencyScale &&
        aLine.Quantity != -kCurrencyScale) {
      kReceiptLineText quantity(&aReceipt);
      // Whole quantities print without decimals and others with three, followed by the unit price
      // with two.
      const bool whole = aLine.Quantity % kCurrencyScale == 0;
      quantity.Description =
          "  " + layout::FormatNumberPicture(aLine.Quantity, whole ? "#" : "#0.000", fRegional) +
          " x " + layout::FormatNumberPicture(aLine.Price, "#,##0.00", fRegional);
      if (!PrintTextLine(aReceipt, quantity)) return false;
    }
    // A description too long for its column goes first on a line of its own.
    const std::int32_t width =
        fLineLength - (mode == ReceiptMode::kCommercial ? kCommercialColumns : kDefaultColumns);
    const std::size_t keep = static_cast<std::size_t>(std::max(width, 0));
    // Only one split is made; a remainder still longer than the column is cut by the formatter.
    if (CharacterCount(description) > keep) {
      kReceiptLineText head(&aReceipt);
      head.Description = std::string(LeftCharacters(description, keep));
      // The head is a prefix of the view, so removing its size in bytes leaves exactly the rest.
      description.remove_prefix(head.Description.size());
      if (!PrintTextLine(aReceipt, head)) return false;
    }
    if (mode == ReceiptMode::kDefault) {
      // The line is composed in fProductLine, reused across lines; PrintProduct receives a view of
      // it.
      FormatDefaultLine(description, amount, fProductLine);
      return PrintProduct(aReceipt, aLine, "ProductSale", fProductLine, amount);
    }
    return PrintProduct(aReceipt, aLine, "ProductSale",
                        FormatCommercialLine(description, aLine.TaxCode, amount), amount);
  }
  // Layout mode passes the description without columns.
  return PrintProduct(aReceipt, aLine, "ProductSale", description, amount);
}

bool kFiscalPrinter_GENERIC::PrintProductReturn(kReceipt& aReceipt,
                                                kReceiptLineProductReturn& aLine) {
  // A return prints its amount with the sign inverted, in the column and in the Amount variable
  // alike.
  const Currency amount = CurrencyNegate(aLine.Amount);
  return PrintProduct(aReceipt, aLine, "ProductReturn",
                      PricedDescription(aLine.GetDescription(), aLine.TaxCode, amount), amount);
}

bool kFiscalPrinter_GENERIC::PrintProduct(kReceipt& aReceipt, kReceiptLineProductSale& aLine,
                                          std::string_view aVariant, std::string_view aDescription,
                                          Currency aAmount) {
  SetVar(fLineVars.Code, aLine.Code);
  SetVar(fLineVars.Description, aDescription);
  SetVar(fLineVars.Quantity, AmountVariable(aLine.Quantity));
  SetVar(fLineVars.UOM, aLine.UOM);
  // The amount is mostly the price: its text is made once then.
  const std::string price = AmountVariable(aLine.Price);
  SetVar(fLineVars.Price, price);
  if (aAmount == aLine.Price) {
    SetVar(fLineVars.Amount, price);
  } else {
    SetVar(fLineVars.Amount, AmountVariable(aAmount));
  }
  // Returns do not offer the net amount.
  SetSubtotalDiscountVariables(aLine, aLine.LineType != rlt_ProductReturn, {aLine.Price, price});
  SetVar(fLineVars.Department, aLine.Department);
  SetVar(fLineVars.TaxCode, aLine.TaxCode);
  SetVar(fLineVars.FreeOfCharge, BooleanToText(aLine.FreeOfCharge));
  // Remembered so that line-level adjustments following this item take its VAT label.
  fLastTaxCode = aLine.TaxCode;
  PrintLine(aVariant);
  // The gift is a discount of the line's own amount.
  return aLine.FreeOfCharge ? PrintFreeOfCharge(aReceipt, aLine.Amount) : true;
}

bool kFiscalPrinter_GENERIC::PrintVoucherSale(kReceipt& aReceipt, kReceiptLineVoucherSale& aLine) {
  // Sales print the price as it is and may add a free-of-charge discount.
  return PrintPricedItem(aReceipt, aLine, "VoucherSale", aLine.Price, true);
}

bool kFiscalPrinter_GENERIC::PrintVoucherRedeem(kReceipt& aReceipt,
                                                kReceiptLineVoucherRedeem& aLine) {
  // Redemptions print the negated price and never add a gift discount.
  return PrintPricedItem(aReceipt, aLine, "VoucherRedeem", CurrencyNegate(aLine.Price), false);
}

bool kFiscalPrinter_GENERIC::PrintGiftCardSale(kReceipt& aReceipt,
                                               kReceiptLineGiftCardSale& aLine) {
  return PrintPricedItem(aReceipt, aLine, "GiftCardSale", aLine.Price, true);
}

bool kFiscalPrinter_GENERIC::PrintGiftCardRedeem(kReceipt& aReceipt,
                                                 kReceiptLineGiftCardRedeem& aLine) {
  return PrintPricedItem(aReceipt, aLine, "GiftCardRedeem", CurrencyNegate(aLine.Price), false);
}

bool kFiscalPrinter_GENERIC::PrintPricedItem(kReceipt& aReceipt, kReceiptLinePricedItem& aLine,
                                             std::string_view aVariant, Currency aPrice,
                                             bool aSale) {
  SetVar("Code", aLine.Code);
  SetVar("Description", PricedDescription(aLine.GetDescription(), aLine.TaxCode, aPrice));
  SetVar("Price", AmountVariable(aPrice));
  SetVar("Department", aLine.Department);
  SetVar("TaxCode", aLine.TaxCode);
  SetVar("FreeOfCharge", BooleanToText(aLine.FreeOfCharge));
  fLastTaxCode = aLine.TaxCode;
  PrintLine(aVariant);
  // The gift discount uses the price passed in, and only for sales.
  return aSale && aLine.FreeOfCharge ? PrintFreeOfCharge(aReceipt, aLine.Price) : true;
}

bool kFiscalPrinter_GENERIC::PrintCollectAmount(kReceipt&, kReceiptLineCollectAmount& aLine) {
  SetVar("Description", PricedDescription(aLine.GetDescription(), aLine.TaxCode, aLine.Amount));
  SetVar("Department", aLine.Department);
  SetVar("TaxCode", aLine.TaxCode);
  SetVar("Amount", AmountVariable(aLine.Amount));
  // The net amount is set as for product sales.
  SetSubtotalDiscountVariables(aLine, true);
  fLastTaxCode = aLine.TaxCode;
  return PrintLine("CollectAmount");
}

bool kFiscalPrinter_GENERIC::PrintSubtotal(kReceipt&, kReceiptLineSubtotal& aLine) {
  // Layout mode gets the fixed word Subtotal; the other modes format Subtotale with the amount
  // and, having no tax code, a blank VAT column.
  SetVar("Description", Mode() == ReceiptMode::kLayout
                            ? std::string("Subtotal")
                            : PricedDescription("Subtotale", {}, aLine.Amount));
  SetVar("Amount", AmountVariable(aLine.Amount));
  return PrintLine("Subtotal");
}

bool kFiscalPrinter_GENERIC::PrintTextLine(kReceipt&, kReceiptLineText& aLine) {
  SetVar("Description", aLine.GetDescription());
  return PrintLine("Text");
}

template <typename Line>
bool kFiscalPrinter_GENERIC::PrintAdjustment(std::string_view aVariant, const Line& aLine,
                                             Adjustment aKind) {
  // Discounts show negated; the raw amount stays available as -Amount.
  const Currency shown = aKind.discount ? CurrencyNegate(aLine.Amount) : aLine.Amount;
  // Subtotal adjustments carry no VAT label; line adjustments take the tax code of the last item
  // printed.
  const std::string_view taxCode = aKind.onSubtotal ? std::string_view() : fLastTaxCode;
  SetVar("Description",
         PricedDescription(aLine.GetDescription(), taxCode, shown, aKind.amountColumn));
  SetVar("ReasonCode", aLine.ReasonCode);
  SetVar("ReasonNote", aLine.ReasonNote);
  SetVar("Amount", AmountVariable(shown));
  if (aKind.discount) SetVar("-Amount", AmountVariable(aLine.Amount));
  // Only line types derived from kReceiptLineDiscountPercentage set Percentage, chosen at compile
  // time.
  if constexpr (std::is_base_of_v<kReceiptLineDiscountPercentage, Line>) {
    SetVar("Percentage", AmountVariable(aLine.Percentage));
  }
  return PrintLine(aVariant);
}

bool kFiscalPrinter_GENERIC::PrintDiscountAmount(kReceipt&, kReceiptLineDiscountAmount& aLine) {
  return PrintAdjustment("DiscountAmount", aLine, {.discount = true});
}

bool kFiscalPrinter_GENERIC::PrintDiscountAmountOnSubTotal(
    kReceipt&, kReceiptLineDiscountAmountOnSubTotal& aLine) {
  return PrintAdjustment("DiscountAmountOnSubtotal", aLine, {.discount = true, .onSubtotal = true});
}

bool kFiscalPrinter_GENERIC::PrintDiscountPercentage(kReceipt&,
                                                     kReceiptLineDiscountPercentage& aLine) {
  // In the default document a line percentage discount shows no amount column.
  return PrintAdjustment("DiscountPercentage", aLine, {.discount = true, .amountColumn = false});
}

bool kFiscalPrinter_GENERIC::PrintDiscountPercentageOnSubTotal(
    kReceipt&, kReceiptLineDiscountPercentageOnSubTotal& aLine) {
  return PrintAdjustment("DiscountPercentageOnSubtotal", aLine,
                         {.discount = true, .onSubtotal = true});
}

bool kFiscalPrinter_GENERIC::PrintMarkupAmount(kReceipt&, kReceiptLineMarkupAmount& aLine) {
  return PrintAdjustment("MarkupAmount", aLine, {});
}

bool kFiscalPrinter_GENERIC::PrintMarkupAmountOnSubTotal(
    kReceipt&, kReceiptLineMarkupAmountOnSubTotal& aLine) {
  return PrintAdjustment("MarkupAmountOnSubtotal", aLine, {.onSubtotal = true});
}

bool kFiscalPrinter_GENERIC::PrintMarkupPercentage(kReceipt&, kReceiptLineMarkupPercentage& aLine) {
  return PrintAdjustment("MarkupPercentage", aLine, {.amountColumn = false});
}

bool kFiscalPrinter_GENERIC::PrintMarkupPercentageOnSubTotal(
    kReceipt&, kReceiptLineMarkupPercentageOnSubTotal& aLine) {
  return PrintAdjustment("MarkupPercentageOnSubtotal", aLine, {.onSubtotal = true});
}

// Trailer messages are printed by EndFiscalReceipt, behind the driver's own trailer.
bool kFiscalPrinter_GENERIC::PrintTrailerText(kReceipt&, kReceiptMessageTextLine&) {
  return true;
}

bool kFiscalPrinter_GENERIC::PrintTrailerBarcode(kReceipt&, kReceiptMessageBarcodeLine&) {
  return true;
}

// End of the receipt.

void kFiscalPrinter_GENERIC::AddDriverTrailer(kReceipt& aReceipt) {
  // Count of the receipt's own messages, taken before the driver appends its trailer behind them.
  const std::size_t own = aReceipt.TrailerMessages.size();
  if (Mode() == ReceiptMode::kCommercial) {
    AddCommercialTrailer(aReceipt);
  } else {
    AddDefaultTrailer(aReceipt);
  }
  auto& list = aReceipt.TrailerMessages;
  // Moves the driver's lines to the front: own messages A, B followed by driver lines T1, T2, T3
  // become T1, T2, T3, A, B.
  std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(own), list.end());
}

void kFiscalPrinter_GENERIC::PrintTaxesAndPayments(const kReceipt& aReceipt) {
  // Removes the formatting variables before each format, so none carries over from the one before.
  const auto plain = [this] {
    fVars.Remove("Effects");
    fVars.Remove("Alignment");
    fVars.Remove("Size");
  };
  const auto block = [&](std::string_view aName) {
    // Each header and footer block restarts "#line" at 0; tax and payment lines count from 1.
    SetVar("#line", "0");
    plain();
    PrintFormat(aName);
  };
  plain();
  PrintFormat("LinesF");
  block("TaxesH");
  int position = 0;
  for (const auto& tax : aReceipt.Taxes) {
    SetVar("#line", std::to_string(++position));
    SetVar("Type", krptUtil::EncodeTaxType(tax->TaxType));
    SetVar("Code", tax->TaxCode);
    SetVar("Description", tax->TaxDescription);
    SetVar("Rate", AmountVariable(tax->TaxRate));
    SetVar("TaxableAmount", AmountVariable(tax->TaxableAmount));
    SetVar("TaxAmount", AmountVariable(tax->TaxAmount));
    SetVar("TotalAmount", AmountVariable(tax->TotalAmount));
    plain();
    PrintFormat("TaxLine");
  }
  block("TaxesF");
  block("PaymentsH");
  position = 0;
  for (const auto& payment : aReceipt.PaymentLines) {
    SetVar("#line", std::to_string(++position));
    SetVar("Type", krptUtil::EncodePaymentType(payment->PaymentType));
    SetVar("Description", payment->Description);
    SetVar("Amount", AmountVariable(payment->Amount));
    SetVar("Currency", payment->Currency);
    SetVar("Quantity", AmountVariable(payment->Quantity));
    SetVar("UnitPrice", AmountVariable(payment->UnitPrice));
    plain();
    PrintFormat("PaymentLine");
  }
  block("PaymentsF");
}

bool kFiscalPrinter_GENERIC::EndFiscalReceipt(kReceipt& aReceipt) {
  // Change lines give money back: they are not part of what was paid.
  SetVar("ChangeAmount", AmountVariable(CurrencySubtract(aReceipt.PaymentLines.TotalAmount(),
                                                         aReceipt.TotalAmount)));
  // Layout mode prints the tax and payment blocks; the other modes add their own trailer as
  // messages instead.
  if (Mode() == ReceiptMode::kLayout) {
    PrintTaxesAndPayments(aReceipt);
  } else {
    AddDriverTrailer(aReceipt);
  }
  PrintMessageBlock(aReceipt.TrailerMessages, "TrailMessagesH", "TrailMessagesF", false);
  SetVar("#line", "0");
  PrintFormat("ReceiptF");
  // The drawer opens and the page ends before the document is sent.
  fPrintDriver->OpenDrawer();
  fPrintDriver->EndPage();

  // With PrintReceipt off nothing is sent, and the receipt counts as printed for numbering and
  // e-mail.
  const bool printed = aReceipt.PrintReceipt ? SendDocument() : true;
  // The last-receipt data are kept only when the driver numbers receipts without the RT server,
  // and not on reprints; the EJ number is then always 0.
  if (!fRTServerActive && !fReprinting) {
    fLastReceiptDateTime = aReceipt.ReceiptDateTime;
    fLastReceiptNumber = ReceiptNumberValue(aReceipt.ReceiptNumber);
    fLastReceiptEJNumber = 0;
    fLastReceiptEJClosingNumber = krptUtil::TextToIntegerDef(aReceipt.ReceiptZReportNumber);
    // Without a device serial, the serial is the store code and till code joined by a dash.
    fSerialNumber = aReceipt.DeviceSerialNumber.empty()
                        ? aReceipt.StoreCode + "-" + aReceipt.TillCode
                        : aReceipt.DeviceSerialNumber;
  }
  // Reprints leave the numbering and totals as they are.
  if (!fReprinting) CompleteNumbering(aReceipt, printed);
  // A receipt that did not reach the printer is not one: the customer gets no copy of it.
  if (aReceipt.SendByEmail && printed) QueueMailReceipt(aReceipt);
  return printed;
}

void kFiscalPrinter_GENERIC::CompleteNumbering(const kReceipt& aReceipt, bool aPrinted) {
  // Copies, since reversals may invert their signs below.
  Currency amount = aReceipt.TotalAmount;
  Currency tax = aReceipt.Taxes.Amount();
  Currency tip = aReceipt.TipAmount;
  if (!fNumberingSequence.Empty()) {
    if (aPrinted) {
      // Totals that cannot be written stay in the sequence file for the next till to add: the
      // receipt is printed and numbered, so the call succeeds.
      if (!fPOSSequence->Commit(aReceipt.StoreCode, aReceipt.TillCode, aReceipt.OperatorCode,
                                aReceipt.ReceiptType, amount, tax, tip)) {
        fIOHandler->Debug(let_error, "Totals of receipt " + aReceipt.ReceiptNumber +
                                         " left pending: " + fPOSSequence->TotalsError());
      }
    } else {
      // A receipt that was not printed releases the number it reserved.
      fPOSSequence->Deallocate();
    }
    return;
  }
  // Without a sequence, totals are kept only when the driver keeps its own X and Z report and the
  // receipt was printed.
  if (!fLocalXZReport || !aPrinted) return;
  // Reversals are recorded as positive: a refund of -12,50 with -2,25 of tax adds 12,50 and 2,25
  // under its receipt type.
  if ((aReceipt.ReceiptType == rt_Refund || aReceipt.ReceiptType == rt_Void) && amount < 0) {
    amount = CurrencyNegate(amount);
    tax = CurrencyNegate(tax);
    tip = CurrencyNegate(tip);
  }
  // Without a numbering sequence there is no file to keep the receipt in for later: the call
  // fails rather than report success with the receipt missing from the totals.
  if (!fPOSSequence->UpdateTotals(aReceipt.StoreCode, aReceipt.TillCode, aReceipt.OperatorCode,
                                  aReceipt.ReceiptType, amount, tax, tip)) {
    throw Exception("Receipt " + aReceipt.ReceiptNumber +
                    " was printed, but the totals of store [" + aReceipt.StoreCode + "] till [" +
                    aReceipt.TillCode + "] could not be updated: " + fPOSSequence->TotalsError());
  }
}

void kFiscalPrinter_GENERIC::LogAddedPendingTotals() {
  // First each earlier receipt whose totals Allocate added, then the pending one; a pending number
  // of 0 means there was none.
  for (const auto& earlier : fPOSSequence->AddedEarlierReceipts()) {
    fIOHandler->Debug(let_info, "Numbering: totals of receipt " +
                                    std::to_string(earlier.fReceiptCounter) + " of sequence [" +
                                    earlier.fSequenceName +
                                    "], left pending by a till that stopped, added");
  }
  if (const std::int32_t pending = fPOSSequence->AddedPendingReceipt(); pending != 0) {
    fIOHandler->Debug(let_info, "Numbering: totals of receipt " + std::to_string(pending) +
                                    ", left pending by a till that stopped, added");
  }
}

void kFiscalPrinter_GENERIC::QueueMailReceipt(const kReceipt& aReceipt) {
  std::string name;
  try {
    // The e-mail copy is the text of the document just composed.
    name = zqrp::QueueMailReceipt(aReceipt, TextCopy().ContentText(), fMailThread->Folders());
  } catch (const Exception& error) {
    // The receipt is already out, so the error names its number.
    throw Exception("Receipt " + aReceipt.ReceiptNumber +
                    " was printed, but its e-mail copy could not be queued: " + error.what());
  }
  fIOHandler->Debug(let_info, "E-mail copy queued as " + name);
  // Wakes the mail threads once the file is queued, so the copy is sent without waiting.
  kReceiptSendMailThread::WakeAll();
}

bool kFiscalPrinter_GENERIC::ReprintReceipt(kReceiptReference& aReference, kReceipt& aReceipt) {
  // A receipt that was read always has a layout name: without one there is nothing to print.
  if (aReceipt.Layout.empty()) throw Exception("Receipt node not found");
  // A copy: the receipt keeps its number (the referenced one where the driver numbers the
  // receipts), and the numbering, the totals and the last receipt stay as they are.
  if (!fNumberingSequence.Empty()) {
    // Reference fields apply only where the driver numbers receipts and only when given; an empty
    // number or a default date keeps the receipt's own.
    if (!aReference.ReceiptNumber.empty()) aReceipt.ReceiptNumber = aReference.ReceiptNumber;
    if (aReference.ReceiptDateTime != DateTime()) {
      aReceipt.ReceiptDateTime = aReference.ReceiptDateTime;
    }
  }
  // The flag makes BeginFiscalReceipt skip the allocation and EndFiscalReceipt skip the
  // last-receipt data and the numbering; the guard clears it on every exit, exceptions included.
  fReprinting = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{fReprinting};
  // The same sequence of calls as a new receipt.
  if (!BeginFiscalReceipt(aReceipt)) return false;
  if (!PrintReceiptBody(aReceipt)) return false;
  return EndFiscalReceipt(aReceipt);
}

}  // namespace zqrp
