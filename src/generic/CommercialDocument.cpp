// The documents the driver composes itself: the commercial document of a sale signed by the RT
// server and the sales document printed with the built-in layout. Their fixed lines are message
// lines of the receipt; the line descriptions carry the amount (and VAT) columns.
#include <algorithm>
#include <string>
#include <string_view>

#include "base/TextFunctions.h"
#include "generic/GenericDriver.h"
#include "layout/Pictures.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Composes the text of the two documents the driver lays out itself: the RT server's commercial
// document and the built-in sales document. The line formatters pad a description to its column
// and right-align the amount in kAmountWidth characters, counting characters rather than bytes.
// The header and trailer builders append message lines to the receipt through AddMessageLine.
// PrintPayment accumulates payment totals in member fields and rows in fSRTPayments, and
// FormatCommercialLine records VAT legends in fVATList. AddCommercialTrailer reads both, so it
// must run after every line and payment of the receipt has been printed.
constexpr std::size_t kAmountWidth = 10;
// Minimum width of the commercial VAT label column; a longer label keeps its full length.
constexpr std::int32_t kLabelWidth = 6;

constexpr zqReceiptMessageLineEffectSet kBold{le_bold};
constexpr zqReceiptMessageLineEffectSet kPlain{};

// An integer in four digits: zero-padded, or the last four digits of a longer one.
std::string FourDigits(std::int32_t aNumber) {
  // Scaled by kCurrencyScale because ZeroPaddedNumber takes a Currency; with width 4 and no
  // decimals, 7 gives 0007.
  return ZeroPaddedNumber(static_cast<Currency>(aNumber) * kCurrencyScale, 4, 0, "", false);
}

// The receipt's total, positive for refunds and voids.
Currency ShownTotal(const kReceipt& aReceipt) {
  // Only a refund or void with a negative total is negated: a refund of -12,50 shows 12,50, while
  // a sale keeps its own sign.
  const bool reversal = aReceipt.ReceiptType == rt_Refund || aReceipt.ReceiptType == rt_Void;
  return reversal && aReceipt.TotalAmount < 0 ? CurrencyNegate(aReceipt.TotalAmount)
                                              : aReceipt.TotalAmount;
}

// The VAT label of a tax code and the legend of a nature code; whether the code is a rate.
struct VatLabel {
  // Text of the VAT column: a rate such as 22,00%, a nature label such as ES*, or empty.
  std::string label;
  // Points into the static nature table, so it stays valid after the call; empty for rates and for
  // codes not in the table.
  std::string_view legend;
  // True when the code was read as a number; FormatCommercialLine lists only labels that are not
  // rates in fVATList.
  bool rate = false;
};

VatLabel VatLabelOf(std::string_view aTaxCode) {
  // An empty code gives an empty label, so the line's VAT column is blank and nothing is listed.
  if (aTaxCode.empty()) return {};
  // Digits alone, as a rate usually is, are a decimal number without parsing it as one.
  const bool digits = std::all_of(aTaxCode.begin(), aTaxCode.end(),
                                  [](char aChar) { return aChar >= '0' && aChar <= '9'; });
  if (digits || layout::IsDecimalNumber(aTaxCode)) {
    // A rate times 100 in four digits: 2200 is 22,00%.
    VatLabel rate{{}, {}, true};
    // The first two characters are the whole part and the next two the decimals: 2200 gives
    // 22,00%.
    rate.label.append(aTaxCode.substr(0, 2))
        .append(",")
        .append(aTaxCode.substr(std::min<std::size_t>(2, aTaxCode.size()), 2))
        .append("%");
    return rate;
  }
  static constexpr struct {
    const char* code;
    const char* label;
    const char* legend;
  } kNatures[] = {{"N1", "EE*", "Esclusa"},
                  {"N2", "NS*", "Non soggetta"},
                  {"N3", "NI*", "Non imponibile"},
                  {"N4", "ES*", "Esente"},
                  {"N5", "RM*", "Regime del margine"},
                  {"N6", "AL*", "Operazione non IVA"}};
  for (const auto& nature : kNatures) {
    // Only an exact match picks a nature entry; rate stays false.
    if (aTaxCode == nature.code) return {nature.label, nature.legend};
  }
  // Any other code shows as an asterisk and its first two characters, without a legend.
  return {"*" + std::string(LeftCharacters(aTaxCode, 2)), {}};
}

}  // namespace

// Shared by every amount column of both documents, so they all use one regional format with two
// decimals.
std::string kFiscalPrinter_GENERIC::AmountText(Currency aAmount) const {
  // Exact to the cent: amounts of any size keep all their digits.
  return FormatDecimal(aAmount, 2, fRegional, true);
}

std::string kFiscalPrinter_GENERIC::LabelAndAmount(std::string_view aLabel,
                                                   Currency aAmount) const {
  const std::string amount = AmountText(aAmount);
  std::string line;
  // The reserve is an upper bound in bytes; a negative line length counts as zero.
  line.reserve(static_cast<std::size_t>(std::max(fLineLength, 0)) + aLabel.size() + amount.size());
  // The label gets what the line leaves after the amount, counted in characters so multi-byte text
  // still puts the amount at the line's end.
  AppendFitted(line, aLabel, fLineLength - static_cast<std::int32_t>(CharacterCount(amount)));
  line += amount;
  return line;
}

// Returns a new string; the overload below fills a caller's buffer, which PrintProductSale keeps
// between lines.
std::string kFiscalPrinter_GENERIC::FormatDefaultLine(std::string_view aDescription,
                                                      Currency aAmount) const {
  std::string line;
  FormatDefaultLine(aDescription, aAmount, line);
  return line;
}

void kFiscalPrinter_GENERIC::FormatDefaultLine(std::string_view aDescription, Currency aAmount,
                                               std::string& aLine) const {
  // Built in one string: this runs for nearly every line of a sales document.
  const std::string amount = AmountText(aAmount);
  // The description column is what the line leaves beside the default columns, never negative.
  const auto width = static_cast<std::size_t>(std::max(fLineLength - kDefaultColumns, 0));
  // A longer description is cut to the column; PrintProductSale has already moved the excess to a
  // line of its own.
  const std::string_view description = LeftCharacters(aDescription, width);
  const std::size_t characters = CharacterCount(description);
  const std::size_t amountCharacters = CharacterCount(amount);
  // Clearing keeps the buffer's capacity, so a reused buffer is not reallocated line after line.
  aLine.clear();
  aLine.reserve(description.size() + width + amount.size() + kAmountWidth);
  aLine.append(description);
  // With a column of 20, a description of 4 characters gets 16 blanks and an amount of 1,50 gets
  // 6, so the amount ends in the last of its ten positions; an amount longer than ten is kept
  // whole.
  if (characters < width) aLine.append(width - characters, ' ');
  if (amountCharacters < kAmountWidth) aLine.append(kAmountWidth - amountCharacters, ' ');
  aLine.append(amount);
}

std::string kFiscalPrinter_GENERIC::FormatCommercialLine(std::string_view aDescription,
                                                         std::string_view aTaxCode,
                                                         Currency aAmount) {
  // Without the RT server the description goes out as it is, with no columns.
  if (!fRTServerActive) return std::string(aDescription);
  const VatLabel vat = VatLabelOf(aTaxCode);
  // Only nature labels are listed, each once: the entry starts with the label and "=" as its key,
  // and the trailer prints what follows the "=". N4 gives the entry ES*=*ES = Esente, printed as
  // *ES = Esente.
  if (!vat.label.empty() && !vat.rate) {
    const std::string name = vat.label + "=";
    const bool listed = std::any_of(fVATList.begin(), fVATList.end(), [&](const std::string& e) {
      return e.compare(0, name.size(), name) == 0;
    });
    if (!listed) {
      fVATList.push_back(name + "*" + std::string(LeftCharacters(vat.label, 2)) + " = " +
                         std::string(vat.legend));
    }
  }
  // Built in one string: the description in its column, a blank, the VAT label in at least six
  // characters and the amount right-aligned in ten.
  const std::string amount = AmountText(aAmount);
  const std::size_t amountCharacters = CharacterCount(amount);
  std::string line;
  line.reserve(static_cast<std::size_t>(std::max(fLineLength, 0)) + aDescription.size() +
               vat.label.size() + amount.size() + kAmountWidth);
  // Description column first, then a blank, then the VAT label.
  AppendFitted(line, aDescription, fLineLength - kCommercialColumns);
  line += ' ';
  AppendFitted(
      line, vat.label,
      std::max<std::int32_t>(kLabelWidth, static_cast<std::int32_t>(CharacterCount(vat.label))));
  // Right-aligns the amount in ten characters; a longer amount is kept whole.
  if (amountCharacters < kAmountWidth) line.append(kAmountWidth - amountCharacters, ' ');
  line += amount;
  return line;
}

// A negative or out-of-range position appends the line; any other inserts it before that index.
// The list takes ownership of the new line.
void kFiscalPrinter_GENERIC::AddMessageLine(kReceipt& aReceipt, kReceiptMessageLines& aList,
                                            std::int32_t aPosition,
                                            zqReceiptMessageLineEffectSet aEffects,
                                            std::int32_t aSize,
                                            zqReceiptMessageLineAlignment aAlignment,
                                            std::string aText) {
  auto line = std::make_unique<kReceiptMessageTextLine>(&aReceipt);
  line->SetValue(std::move(aText));
  line->Effects = aEffects;
  line->Size = aSize;
  line->Alignment = aAlignment;
  if (aPosition < 0 || static_cast<std::size_t>(aPosition) >= aList.size()) {
    aList.push_back(std::move(line));
  } else {
    aList.insert(aList.begin() + aPosition, std::move(line));
  }
}

// Lines are appended after any leader lines the receipt already has, in the order written here.
void kFiscalPrinter_GENERIC::AddCommercialHeader(kReceipt& aReceipt) {
  auto& lead = aReceipt.LeaderLines;
  const auto add = [&](zqReceiptMessageLineEffectSet aEffects, std::int32_t aSize,
                       zqReceiptMessageLineAlignment aAlignment, std::string aText) {
    AddMessageLine(aReceipt, lead, -1, aEffects, aSize, aAlignment, std::move(aText));
  };
  const auto centred = [&](std::string aText) { add(kBold, 1, la_center, std::move(aText)); };
  const kRTServerReceiptInfo& rt = fRTServerReceiptInfo;

  bool first = true;
  for (const std::string& header : rt.Headers) {
    // The first header line is bold at double size, the others plain.
    add(first ? kBold : kPlain, first ? 2 : 1, la_center, header);
    first = false;
  }
  add(kPlain, 1, la_center, "");
  centred("DOCUMENTO  COMMERCIALE");
  // Invoice types get the title without a subtitle.
  switch (aReceipt.ReceiptType) {
    case rt_Sale:
      centred("di vendita o prestazione");
      break;
    case rt_Void:
      centred("emesso  per ANNULLAMENTO");
      break;
    case rt_Refund:
      centred("emesso  per RESO MERCE");
      break;
    case rt_InvoiceSale:
    case rt_InvoiceSaleFromReceipt:
      break;
  }
  // Refunds and voids cite the document they reverse.
  if (aReceipt.ReceiptType == rt_Refund || aReceipt.ReceiptType == rt_Void) {
    const zqOriginalReceipt& original = aReceipt.OriginalReceipt;
    // Closing number and receipt number in four digits each: 12 and 345 give 0012-0345.
    const std::string reference = FourDigits(krptUtil::TextToIntegerDef(original.EJClosingNumber)) +
                                  "-" +
                                  FourDigits(krptUtil::TextToIntegerDef(original.ReceiptNumber));
    const std::string date = FormatDatePicture(original.ReceiptDateTime, "dd-mm-yyyy", fRegional);
    add(kPlain, 1, la_center, "");
    centred("Documento di Riferimento");
    // The reference type picks the citation; a type not listed here prints none.
    switch (original.ReferenceType) {
      case rrt_OriginalReceipt:
        centred("N. " + reference + " del " + date);
        break;
      case rrt_EFTReceipt:
        centred("POS del " + date);
        break;
      case rrt_NotAvailable:
        centred("ND del " + date);
        break;
      case rrt_Empties:
        centred("VR del " + date);
        break;
    }
    // The original device is named only when it is not this till, with the server's serial before
    // it when one is known.
    if (original.DeviceSerialNumber != rt.RTTillId) {
      centred(original.ServerSerialNumber.empty()
                  ? original.DeviceSerialNumber
                  : original.ServerSerialNumber + " - " + original.DeviceSerialNumber);
    }
  }
  add(kPlain, 1, la_center, "");
  // The column heading is sixteen characters with the euro sign, so the description part takes the
  // rest of the line.
  add(kBold, 1, la_left, FitText("DESCRIZIONE", fLineLength - 16) + "IVA    Prezzo(\xE2\x82\xAC)");
}

void kFiscalPrinter_GENERIC::AddCommercialTrailer(kReceipt& aReceipt) {
  auto& trail = aReceipt.TrailerMessages;
  const auto add = [&](zqReceiptMessageLineEffectSet aEffects, std::int32_t aSize,
                       zqReceiptMessageLineAlignment aAlignment, std::string aText) {
    AddMessageLine(aReceipt, trail, -1, aEffects, aSize, aAlignment, std::move(aText));
  };
  const auto left = [&](std::string aText) { add(kPlain, 1, la_left, std::move(aText)); };
  const auto centre = [&](std::string aText) { add(kPlain, 1, la_center, std::move(aText)); };
  const auto amount = [&](const char* aLabel, Currency aAmount) {
    left(LabelAndAmount(aLabel, aAmount));
  };
  const kRTServerReceiptInfo& rt = fRTServerReceiptInfo;
  // The number comes from the RT server's closing and document counters, not from the receipt.
  const std::string document = FourDigits(rt.RTzRep) + "-" + FourDigits(rt.RTnDoc);
  const Currency total = ShownTotal(aReceipt);

  add(kBold, 2, la_left, LabelAndAmount("TOTALE COMPLESSIVO", total));
  add(kBold, 2, la_left, LabelAndAmount("di cui IVA", rt.VATTotal));
  // The payment breakdown appears only on sales; its amounts come from PrintPayment.
  if (aReceipt.ReceiptType == rt_Sale) {
    left("");
    if (fAmountCashPayment != 0) amount("Pagamento contante", fAmountCashPayment);
    if (fAmountElectronicPayment != 0) amount("Pagamento elettronico", fAmountElectronicPayment);
    if (fAmountMealVoucher != 0) amount("Ticket", fAmountMealVoucher);
    if (fAmountPaymentDiscount != 0) amount("Sconto a pagare", fAmountPaymentDiscount);
    // Change is what was paid and not paid beyond the total, kept in fAmountChange. A total of
    // 8,00 paid with 10,00 in cash gives 2,00 of change and 8,00 paid; a change line of 2,00 has
    // already lowered fAmountPaid to 8,00, which leaves no change to show.
    fAmountChange =
        CurrencySubtract(CurrencyAdd(fAmountNotPaid, fAmountPaid), aReceipt.TotalAmount);
    if (fAmountChange != 0) amount("Resto", fAmountChange);
    if (fAmountNotPaid != 0) amount("Non riscosso", fAmountNotPaid);
    amount("Importo pagato", CurrencySubtract(fAmountPaid, fAmountChange));
  }
  left("");
  if (!fVATList.empty()) {
    // Prints each legend without the key that FormatCommercialLine put before its "=".
    for (const std::string& entry : fVATList) left(entry.substr(entry.find('=') + 1));
    left("");
  }
  // The time shown is when the trailer is built, not the receipt's own time.
  centre(FormatDatePicture(DateTime::Now(), "dd-mm-yyyy hh:nn", fRegional));
  centre("Documento N: " + document);
  centre("Matricola Cassa: " + rt.RTTillId);
  centre("Matricola Server RT: " + rt.RTServerSerialNumber);
  add(kPlain, 1, la_left, "");
  add(kBold, 1, la_center, "DETTAGLIO FORME DI PAGAMENTO");
  // One row per payment description, as merged by PrintPayment.
  for (const kSRTPayment& row : fSRTPayments) amount(row.fDescription.c_str(), row.fAmount);
  left("");
  std::string lottery = aReceipt.LotteryIdCode;
  // Blanks are trimmed at both ends; a code of blanks alone becomes empty and prints nothing.
  lottery.erase(0, lottery.find_first_not_of(" \t\r\n"));
  lottery.erase(lottery.find_last_not_of(" \t\r\n") + 1);
  if (!lottery.empty()) {
    add(kPlain, 2, la_left, "Codice Lotteria: " + lottery);
    left("");
  }
  centre("----------- Firma Elettronica -----------");
  const std::string_view signature = rt.RTSignature;
  // The signature is split over two centred lines of up to 32 characters; a short one leaves the
  // second line empty, and characters past the 64th are not shown.
  centre(std::string(signature.substr(0, std::min<std::size_t>(32, signature.size()))));
  centre(std::string(signature.size() > 32 ? signature.substr(32, 32) : std::string_view()));
  left("");
}

// Inserting at 0, 1, 2 and onward puts the headers, the blank line and the title before any leader
// lines already present.
void kFiscalPrinter_GENERIC::AddDefaultHeader(kReceipt& aReceipt) {
  auto& lead = aReceipt.LeaderLines;
  std::int32_t position = 0;
  for (const std::string& header : aReceipt.Headers) {
    const bool first = position == 0;
    AddMessageLine(aReceipt, lead, position++, first ? kBold : kPlain, first ? 2 : 1, la_center,
                   header);
  }
  AddMessageLine(aReceipt, lead, position++, kPlain, 1, la_center, "");
  const char* title = nullptr;
  switch (aReceipt.ReceiptType) {
    case rt_Sale:
      title = "DOCUMENTO DI VENDITA";
      break;
    case rt_Void:
      title = "DOCUMENTO DI ANNULLAMENTO";
      break;
    case rt_Refund:
      title = "DOCUMENTO DI RESO";
      break;
    // Invoice types get no title.
    case rt_InvoiceSale:
    case rt_InvoiceSaleFromReceipt:
      break;
  }
  if (title) AddMessageLine(aReceipt, lead, position, kBold, 1, la_center, title);
}

void kFiscalPrinter_GENERIC::AddDefaultTrailer(kReceipt& aReceipt) {
  auto& trail = aReceipt.TrailerMessages;
  const auto add = [&](zqReceiptMessageLineEffectSet aEffects, std::int32_t aSize,
                       zqReceiptMessageLineAlignment aAlignment, std::string aText) {
    AddMessageLine(aReceipt, trail, -1, aEffects, aSize, aAlignment, std::move(aText));
  };
  // Closing number and receipt number in four digits each, as in the commercial trailer.
  const std::string document =
      FourDigits(krptUtil::TextToIntegerDef(aReceipt.ReceiptZReportNumber)) + "-" +
      FourDigits(krptUtil::TextToIntegerDef(aReceipt.ReceiptNumber));
  add(kBold, 2, la_left, LabelAndAmount("TOTALE COMPLESSIVO", ShownTotal(aReceipt)));
  // One line per payment as the request gives it, with no grouping.
  for (const auto& payment : aReceipt.PaymentLines) {
    add(kPlain, 1, la_left, LabelAndAmount(payment->Description, payment->Amount));
  }
  add(kPlain, 1, la_left, "");
  add(kPlain, 1, la_center, FormatDatePicture(DateTime::Now(), "dd-mm-yyyy hh:nn", fRegional));
  add(kPlain, 1, la_center, "Documento N: " + document);
  add(kPlain, 1, la_center, "Cassa: " + aReceipt.TillCode);
  add(kPlain, 1, la_left, "");
  add(kPlain, 1, la_left, "");
}

bool kFiscalPrinter_GENERIC::PrintPayment(kReceipt& aReceipt, kReceiptPaymentLine& aLine) {
  const zqReceiptPaymentType type = aLine.PaymentType;
  // Change is counted with its sign inverted, so it lowers what was paid.
  const Currency x = type == Rpt_Change ? CurrencyNegate(aLine.Amount) : aLine.Amount;
  const auto add = [x](Currency& aAccumulator) { aAccumulator = CurrencyAdd(aAccumulator, x); };
  // The breakdown by kind is kept only for receipts not to be invoiced.
  if (!aReceipt.ToBeInvoiced) {
    switch (type) {
      case rpt_CreditCard:
      case rpt_DebitCard:
        add(fAmountElectronicPayment);
        break;
      case rpt_Cash:
      case rpt_Cheque:
        add(fAmountCashPayment);
        break;
      case Rpt_GiftCard:
      case Rpt_Voucher:
        add(fAmountPaymentDiscount);
        break;
      case Rpt_MealVoucher:
        add(fAmountMealVoucher);
        break;
      default:
        break;
    }
  }
  // Invoiced receipts and the credit-like types count as not collected; cash, cheques, cards and
  // change count as paid; vouchers, gift cards and meal vouchers count in neither.
  if (aReceipt.ToBeInvoiced || type == rpt_Credit || type == rpt_CreditOnProducts ||
      type == rpt_CreditOnServices || type == Rpt_NHSCard) {
    add(fAmountNotPaid);
  } else if (type == rpt_Cash || type == rpt_Cheque || type == rpt_CreditCard ||
             type == rpt_DebitCard || type == Rpt_Change) {
    add(fAmountPaid);
  }
  // Change lines, and every line when the RT server is off, stop here; every path returns true.
  if (type == Rpt_Change || !fRTServerActive) return true;
  // On a refund only the first payment line enters the payment detail; PaymentLines must not be
  // empty here.
  if (aReceipt.ReceiptType == rt_Refund && aReceipt.PaymentLines.front().get() != &aLine) {
    return true;
  }
  // Payments with the same description are merged into one row by summing their amounts.
  for (kSRTPayment& row : fSRTPayments) {
    if (row.fDescription == aLine.Description) {
      row.fAmount = CurrencyAdd(row.fAmount, aLine.Amount);
      return true;
    }
  }
  fSRTPayments.push_back({aLine.Description, aLine.Amount});
  return true;
}

}  // namespace zqrp
