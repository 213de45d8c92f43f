/*
 * Checks that a receipt written by Serialize and read back through the request parser keeps its
 * content. ReceiptGenerator builds a receipt from a seed with std::mt19937, so two generators
 * given the same seed build equal receipts. One copy is written and read back. The other is
 * adjusted by ApplyFileFormatDifferences for what the file form loses. Dump renders both as text
 * and the two texts are compared. A second test reads a small request and looks for fragments in
 * the text Serialize writes.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "ReceiptTestSupport.h"
#include "receipt/krptUtil.h"

namespace zqrp {
namespace {

// Makes receipts with random content from a seed: every line kind, taxes, payments and
// message lines, with texts that need escaping and characters outside ASCII.
class ReceiptGenerator {
 public:
  // Seeding the engine fixes every later draw, so two generators built with one seed produce
  // receipts that are equal field by field; the round-trip test relies on this to rebuild its
  // expected receipt instead of copying one.
  explicit ReceiptGenerator(unsigned aSeed) : fRandom(aSeed) {}

  // Each call to Int takes the next number from fRandom, so the order of these assignments decides
  // the whole receipt: moving one line changes every value drawn after it, though both generators
  // of a seed still stay in step.
  std::unique_ptr<kReceipt> Make() {
    auto r = std::make_unique<kReceipt>();
    // An empty pick stands for no layout given: DefaultLayout is set and the name becomes
    // DocumentLayout, the same pair a receipt read without a Layout element gets in the Defaults
    // test.
    r->Layout = Pick({"", "DocumentLayout", "Layout<1>"});
    r->DefaultLayout = r->Layout.empty();
    if (r->DefaultLayout) r->Layout = "DocumentLayout";
    r->BusinessDate = Date();
    r->ReceiptType = static_cast<zqReceiptType>(Int(0, 4));
    r->ReceiptSubtype = Text();
    r->ReceiptTypeDescription = Text();
    r->ExternalReference = Text();
    r->StoreCode = Text();
    r->StoreAddress = Text();
    r->StoreZipCode = Text();
    r->StoreCity = Text();
    r->TillCode = Text();
    r->ReceiptNumber = Text();
    r->ReceiptDateTime = Date();
    r->ReceiptZReportNumber = Text();
    r->DeviceSerialNumber = Text();
    r->InvoiceNumber = Text();
    r->InvoiceDateTime = Date();
    r->TotalAmount = Amount();
    r->TipAmount = Amount();
    for (std::string* s :
         {&r->CountryCode,          &r->FiscalAreaCode,     &r->CompanyCode,
          &r->CompanyTaxCode,       &r->OperatorCode,       &r->ReceiptBarcode,
          &r->CurrencyCode,         &r->CustomerCode,       &r->CustomerCard,
          &r->CustomerBusinessName, &r->CustomerName,       &r->CustomerSurname,
          &r->CustomerAddress,      &r->CustomerZipCode,    &r->CustomerCity,
          &r->CustomerProvince,     &r->CustomerCountry,    &r->CustomerCountryDescription,
          &r->CustomerTaxCode,      &r->CustomerFiscalCode, &r->CustomerIdNumber,
          &r->CustomerIdCountry,    &r->CustomerEmail,      &r->CustomerMobileNumber,
          &r->LotteryIdCode,        &r->EmailReference,     &r->EmailRecipients}) {
      *s = Text();
    }
    // Half the draws give a default DateTime, which the written file shows as 1899-12-30 in
    // WrittenForm; days stop at 28 so FromDate never gets a day the month lacks.
    r->CustomerDateOfBirth =
        Int(0, 1) ? DateTime::FromDate(Int(1920, 2010), Int(1, 12), Int(1, 28)) : DateTime();
    r->CustomerIdType = static_cast<zqReceiptCustomerIdType>(Int(0, 2));
    r->ToBeInvoiced = Int(0, 1);
    r->SendByEmail = Int(0, 1);
    r->PrintReceipt = Int(0, 1);
    r->IsReprint = Int(0, 1);
    zqOriginalReceipt& o = r->OriginalReceipt;
    o.ReceiptDateTime = Date();
    o.ReceiptNumber = Text();
    o.DeviceSerialNumber = Text();
    o.ServerSerialNumber = Text();
    o.EJNumber = Text();
    o.EJClosingNumber = Text();
    o.ExcludeFPCheck = Int(0, 1);
    o.ReferenceType = static_cast<zqReceiptReferenceType>(Int(0, 3));
    o.InvoiceNumber = Text();
    o.InvoiceDateTime = Date();
    // Up to three headers and up to 25 lines, each line drawn from all 18 line types.
    for (int i = Int(0, 3); i > 0; --i) r->Headers.push_back(Text());
    for (int i = Int(0, 25); i > 0; --i) r->Lines.push_back(Line(*r));
    for (int i = Int(0, 4); i > 0; --i) {
      auto tax = std::make_unique<kReceiptTaxLine>(r.get());
      tax->TaxType = static_cast<zqReceiptTaxType>(Int(0, 1));
      tax->TaxCode = Text();
      tax->TaxDescription = Text();
      tax->TaxRate = Amount();
      tax->TaxableAmount = Amount();
      tax->TaxAmount = Amount();
      tax->TotalAmount = Amount();
      Attributes(tax->CustomAttributes);
      r->Taxes.push_back(std::move(tax));
    }
    for (int i = Int(0, 4); i > 0; --i) {
      auto payment = std::make_unique<kReceiptPaymentLine>(r.get());
      payment->PaymentType = static_cast<zqReceiptPaymentType>(Int(0, 11));
      payment->Description = Text();
      payment->Amount = Amount();
      payment->Currency = Text();
      payment->Quantity = Amount();
      payment->UnitPrice = Amount();
      Attributes(payment->CustomAttributes);
      r->PaymentLines.push_back(std::move(payment));
    }
    for (int i = Int(0, 4); i > 0; --i) r->TrailerMessages.push_back(Message(*r));
    for (int i = Int(0, 4); i > 0; --i) r->LeaderLines.push_back(Message(*r));
    return r;
  }

 private:
  // Draws uniformly from the closed range [aLow, aHigh], so both ends occur; Int(0, 1) gives 0 or
  // 1 with equal odds and doubles as a random bool.
  int Int(int aLow, int aHigh) { return std::uniform_int_distribution<int>(aLow, aHigh)(fRandom); }
  // aItems must not be empty, since that would ask Int for the range 0 to -1.
  std::string Pick(std::initializer_list<const char*> aItems) {
    return *(aItems.begin() + Int(0, static_cast<int>(aItems.size()) - 1));
  }
  // Joins zero to six pieces, so a text can be empty or mix XML-special characters, a CDATA end
  // marker, tab, newline, the word TOTALE and multibyte UTF-8 sequences; the index range 0..15
  // covers all 16 pieces.
  std::string Text() {
    static const char* const kPieces[] = {
        "a",        "Z",      "0",  " ",  "&",  "<", ">", "\"", "'", "\xC3\xA8", "\xE2\x82\xAC",
        "\xCE\xB1", "TOTALE", "\t", "\n", "]]>"};
    std::string text;
    for (int i = Int(0, 6); i > 0; --i) text += kPieces[Int(0, 15)];
    return text;
  }
  // Four shapes, one per draw: zero; a multiple of 100 within ±10,000,000; any value within
  // ±2,000,000,000; or a large value such as 3 * 10^12 + 42, whose big whole part and small low
  // digits must both survive the file.
  Currency Amount() {
    switch (Int(0, 3)) {
      case 0:
        return 0;
      case 1:
        return Int(-100000, 100000) * 100;
      case 2:
        return Int(-2000000000, 2000000000);
      default:
        return static_cast<Currency>(Int(-1000, 1000)) * 1000000000000LL + Int(0, 9999);
    }
  }
  // One draw in five gives a default DateTime; the rest use whole seconds, a zero last part and
  // days up to 28, so FromParts never gets an impossible date.
  DateTime Date() {
    if (Int(0, 4) == 0) return {};
    return DateTime::FromParts(
        {Int(1990, 2040), Int(1, 12), Int(1, 28), Int(0, 23), Int(0, 59), Int(0, 59), 0});
  }
  void Attributes(kCustomAttributes& aAttributes) {
    static const char* const kNames[] = {"color", "size", "x-1", "note"};
    // Up to three draws from four names; the "v" prefix keeps every value non-empty even when Text
    // returns an empty string.
    for (int i = Int(0, 3); i > 0; --i) aAttributes.Set(kNames[Int(0, 3)], "v" + Text());
  }
  // CreateReceiptLine picks the class from the drawn type, and the casts fill whichever fields
  // that class has. The product branch is tried before the priced-item branch, and the weighted
  // check runs only inside it. A kind matching none of the casts gets only custom attributes,
  // though Dump still writes its type and GetAmount.
  std::unique_ptr<kReceiptLine> Line(kReceipt& aReceipt) {
    auto line = CreateReceiptLine(&aReceipt, static_cast<zqReceiptLineType>(Int(0, 17)));
    if (auto* p = dynamic_cast<kReceiptLineProductSale*>(line.get())) {
      p->Code = Text();
      p->Description = Text();
      p->Quantity = Amount();
      p->UOM = Text();
      p->Department = Text();
      p->TaxCode = Text();
      p->Price = Amount();
      p->Amount = Amount();
      p->FreeOfCharge = Int(0, 1);
      p->Attribute = static_cast<zqReceiptLineAttribute>(Int(0, 1));
      if (auto* w = dynamic_cast<kReceiptLineWeightedProductSale*>(p)) w->Tare = Amount();
    } else if (auto* v = dynamic_cast<kReceiptLinePricedItem*>(line.get())) {
      v->Code = Text();
      v->Description = Text();
      v->Price = Amount();
      v->Department = Text();
      v->TaxCode = Text();
      v->FreeOfCharge = Int(0, 1);
    } else if (auto* s = dynamic_cast<kReceiptLineSubtotal*>(line.get())) {
      s->Amount = Amount();
    } else if (auto* t = dynamic_cast<kReceiptLineText*>(line.get())) {
      t->Description = Text();
    } else if (auto* d = dynamic_cast<kReceiptLineDiscountAmount*>(line.get())) {
      d->Description = Text();
      d->Amount = Amount();
    } else if (auto* dp = dynamic_cast<kReceiptLineDiscountPercentage*>(line.get())) {
      dp->Description = Text();
      dp->Percentage = Amount();
      dp->Amount = Amount();
    } else if (auto* c = dynamic_cast<kReceiptLineCollectAmount*>(line.get())) {
      c->Description = Text();
      c->Department = Text();
      c->TaxCode = Text();
      c->Amount = Amount();
    }
    Attributes(line->CustomAttributes);
    return line;
  }
  std::unique_ptr<kReceiptMessageLine> Message(kReceipt& aReceipt) {
    // Alignment is drawn once before the kind and starts at 1; barcode lines ignore it, yet the
    // draw still happens for them.
    const auto alignment = static_cast<zqReceiptMessageLineAlignment>(Int(1, 3));
    switch (Int(0, 2)) {
      case 0: {
        auto line = std::make_unique<kReceiptMessageTextLine>(&aReceipt);
        line->SetValue(Text());
        line->Size = Int(0, 4);
        line->Alignment = alignment;
        return line;
      }
      case 1: {
        auto line = std::make_unique<kReceiptMessageBarcodeLine>(&aReceipt);
        line->SetValue(Text());
        line->BarcodeType = static_cast<zqReceiptMessageBarcodeType>(Int(0, 7));
        line->HRI = Int(0, 1);
        // QRCodeMinVersion is drawn from 1 to 40.
        line->QRCodeMinVersion = Int(1, 40);
        return line;
      }
      default: {
        auto line = std::make_unique<kReceiptMessageImageLine>(&aReceipt);
        line->SetValue(Text());
        line->Alignment = alignment;
        return line;
      }
    }
  }

  // The one engine every draw comes from; its state moves on with each Int call, which is why
  // Make's call order fixes the receipt.
  std::mt19937 fRandom;
};

// Everything a receipt holds, as text.
std::string Dump(const kReceipt& r) {
  // Fields are written in a fixed order joined by '|', one record per line, so a differing field
  // appears in gtest's string diff among its neighbours. The four flags are written with no
  // separator as one run of digits such as 0101.
  std::ostringstream out;
  // Dates are compared through their ISO text rather than as DateTime values.
  const auto date = [](DateTime d) { return FormatIsoDateTime(d, true); };
  out << r.Layout << '|' << r.DefaultLayout << '|' << date(r.BusinessDate) << '|' << r.ReceiptType
      << '|' << r.ReceiptSubtype << '|' << r.ReceiptTypeDescription << '|' << r.ExternalReference
      << '|' << r.StoreCode << '|' << r.StoreAddress << '|' << r.StoreZipCode << '|' << r.StoreCity
      << '|' << r.TillCode << '|' << r.ReceiptNumber << '|' << date(r.ReceiptDateTime) << '|'
      << r.ReceiptZReportNumber << '|' << r.DeviceSerialNumber << '|' << r.InvoiceNumber << '|'
      << date(r.InvoiceDateTime) << '|' << r.TotalAmount << '|' << r.TipAmount << '|'
      << r.CountryCode << '|' << r.FiscalAreaCode << '|' << r.CompanyCode << '|' << r.CompanyTaxCode
      << '|' << r.OperatorCode << '|' << r.ReceiptBarcode << '|' << r.CurrencyCode << '|'
      << r.CustomerCode << '|' << r.CustomerCard << '|' << r.CustomerBusinessName << '|'
      << r.CustomerName << '|' << r.CustomerSurname << '|' << r.CustomerAddress << '|'
      << r.CustomerZipCode << '|' << r.CustomerCity << '|' << r.CustomerProvince << '|'
      << r.CustomerCountry << '|' << r.CustomerCountryDescription << '|' << r.CustomerTaxCode << '|'
      << r.CustomerFiscalCode << '|' << r.CustomerIdType << '|' << r.CustomerIdNumber << '|'
      << r.CustomerIdCountry << '|' << r.CustomerEmail << '|' << r.CustomerMobileNumber << '|'
      << date(r.CustomerDateOfBirth) << '|' << r.LotteryIdCode << '|' << r.ToBeInvoiced
      << r.SendByEmail << r.PrintReceipt << r.IsReprint << '|' << r.EmailReference << '|'
      << r.EmailRecipients << '\n';
  const zqOriginalReceipt& o = r.OriginalReceipt;
  out << "ref " << date(o.ReceiptDateTime) << '|' << o.ReceiptNumber << '|' << o.DeviceSerialNumber
      << '|' << o.ServerSerialNumber << '|' << o.EJNumber << '|' << o.EJClosingNumber << '|'
      << o.ExcludeFPCheck << '|' << o.ReferenceType << '|' << o.InvoiceNumber << '|'
      << date(o.InvoiceDateTime) << '\n';
  for (const auto& h : r.Headers) out << "header " << h << '\n';
  // Writes each custom attribute as " @name=value" in the order Entries gives and ends the record;
  // the capture by reference makes it write to the same stream.
  const auto attributes = [&](const kCustomAttributes& a) {
    for (const auto& [name, value] : a.Entries()) out << " @" << name << '=' << value;
    out << '\n';
  };
  for (const auto& line : r.Lines) {
    // The line type and GetAmount are written for every line, so kinds whose own fields are not
    // dumped still compare by type and computed amount.
    out << "line " << line->LineType << ' ' << line->GetAmount();
    if (const auto* p = dynamic_cast<const kReceiptLineProductSale*>(line.get())) {
      out << '|' << p->Code << '|' << p->Description << '|' << p->Quantity << '|' << p->UOM << '|'
          << p->Department << '|' << p->TaxCode << '|' << p->Price << '|' << p->Amount << '|'
          << p->FreeOfCharge << '|' << p->Attribute;
      if (const auto* w = dynamic_cast<const kReceiptLineWeightedProductSale*>(p))
        out << '|' << w->Tare;
    } else if (const auto* v = dynamic_cast<const kReceiptLinePricedItem*>(line.get())) {
      out << '|' << v->Code << '|' << v->Description << '|' << v->Price << '|' << v->Department
          << '|' << v->TaxCode << '|' << v->FreeOfCharge;
    } else if (const auto* s = dynamic_cast<const kReceiptLineSubtotal*>(line.get())) {
      out << '|' << s->Amount;
    } else if (const auto* t = dynamic_cast<const kReceiptLineText*>(line.get())) {
      out << '|' << t->Description;
    } else if (const auto* d = dynamic_cast<const kReceiptLineDiscountAmount*>(line.get())) {
      out << '|' << d->Description << '|' << d->Amount;
    } else if (const auto* dp = dynamic_cast<const kReceiptLineDiscountPercentage*>(line.get())) {
      out << '|' << dp->Description << '|' << dp->Percentage << '|' << dp->Amount;
    } else if (const auto* c = dynamic_cast<const kReceiptLineCollectAmount*>(line.get())) {
      out << '|' << c->Description << '|' << c->Department << '|' << c->TaxCode << '|' << c->Amount;
    }
    attributes(line->CustomAttributes);
  }
  for (const auto& t : r.Taxes) {
    out << "tax " << t->TaxType << '|' << t->TaxCode << '|' << t->TaxDescription << '|'
        << t->TaxRate << '|' << t->TaxableAmount << '|' << t->TaxAmount << '|' << t->TotalAmount;
    attributes(t->CustomAttributes);
  }
  for (const auto& p : r.PaymentLines) {
    out << "payment " << p->PaymentType << '|' << p->Description << '|' << p->Amount << '|'
        << p->Currency << '|' << p->Quantity << '|' << p->UnitPrice;
    attributes(p->CustomAttributes);
  }
  // Each list opens with a "messages" marker, so a message moved from trailer to leader, or one
  // list shorter and the other longer, changes the dump.
  for (const auto* list : {&r.TrailerMessages, &r.LeaderLines}) {
    out << "messages\n";
    for (const auto& m : *list) {
      // RawValue is compared rather than Value, because Value can normalise the text depending on
      // SupportSpecialChars (see TextRuleAndLookups).
      out << "message " << m->Alignment << '|' << m->RawValue();
      if (const auto* b = dynamic_cast<const kReceiptMessageBarcodeLine*>(m.get())) {
        out << "|barcode " << b->BarcodeType << '|' << b->HRI << '|' << b->QRCodeMinVersion;
      } else if (const auto* t = dynamic_cast<const kReceiptMessageTextLine*>(m.get())) {
        out << "|text " << t->Size;
      } else {
        out << "|image";
      }
      out << '\n';
    }
  }
  return out.str();
}

// What a written and read-back receipt cannot keep.
void ApplyFileFormatDifferences(kReceipt& r) {
  r.CustomerEmail.clear();  // written as CustomerEmail, read from CustomerIdEmail
  // The file always names a layout, as WrittenForm shows, and a receipt read with a Layout element
  // has DefaultLayout false.
  r.DefaultLayout = false;
  for (auto& line : r.Lines) {
    // WrittenForm shows Attribute written as 0 even for a Product line, so whatever the generator
    // drew, the read line holds rla_Service.
    if (auto* p = dynamic_cast<kReceiptLineProductSale*>(line.get())) p->Attribute = rla_Service;
    // Redeemed vouchers and gift cards do not read FreeOfCharge back, so theirs is false after
    // reading; the static_cast requires both line types to be kReceiptLinePricedItem.
    if (line->LineType == rlt_VoucherRedeem || line->LineType == rlt_GiftCardRedeem) {
      static_cast<kReceiptLinePricedItem&>(*line).FreeOfCharge = false;
    }
  }
  for (auto* list : {&r.TrailerMessages, &r.LeaderLines}) {
    for (auto& m : *list) {
      // An image line's value is not read back, so the expected one is emptied and only its
      // alignment is compared.
      if (dynamic_cast<kReceiptMessageImageLine*>(m.get())) m->SetValue("");
    }
  }
}

// For each of 300 seeds: serialise a generated receipt, read it as a request, rebuild the same
// receipt from the seed, apply the known losses, then compare dumps and the rewritten files.
TEST(kReceiptRoundTrip, GeneratedReceiptsSurviveTheirOwnFile) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const auto original = ReceiptGenerator(seed).Make();
    const std::string file = original->Serialize();
    std::unique_ptr<kReceipt> read;
    try {
      // A read error becomes a failure that prints the seed and the whole file; FAIL returns from
      // the test, so a null receipt is never dumped.
      read = test::ReadReceipt(file);
    } catch (const Exception& e) {
      FAIL() << "seed " << seed << ": " << e.what() << "\n" << file;
    }
    // Rebuilding from the seed gives a receipt equal to the original that can be changed without
    // touching the one that was written.
    auto expected = ReceiptGenerator(seed).Make();
    ApplyFileFormatDifferences(*expected);
    // ASSERT stops this seed's checks on a dump mismatch, so the Serialize comparison below runs
    // only on receipts whose content already agrees.
    ASSERT_EQ(Dump(*read), Dump(*expected)) << "seed " << seed << "\n" << file;
    // Writing the read-back receipt again gives the file of the expected receipt.
    EXPECT_EQ(read->Serialize(), expected->Serialize()) << "seed " << seed;
  }
}

// The request gives a TotalAmount of 12.50, an email under CustomerIdEmail and a Product
// attribute, and leaves dates, CustomerIdType, PrintReceipt and the reference out. The written
// text shows 12.5, CustomerEmail, Attribute 0, 1899-12-30 for the missing dates, empty elements
// for the missing id type and attributes, True and OriginalReceipt.
TEST(kReceiptRoundTrip, WrittenForm) {
  const auto r = test::ReadReceipt(test::ReceiptXml(
      "<CustomerIdEmail>a@b.it</CustomerIdEmail><TotalAmount>12.50</TotalAmount>",
      "<ProductSale><Amount>1</Amount><Attribute>product</Attribute></ProductSale>"));
  const std::string file = r->Serialize();
  // rfind starting at position 0 can only match at 0, so this checks that the file begins with the
  // declaration, CRLF and the Receipt tag.
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Receipt>", 0), 0u);
  for (const char* expected :
       {"<Layout>DocumentLayout</Layout>", "<BusinessDate>1899-12-30T00:00:00</BusinessDate>",
        "<Type>Sale</Type>", "<TotalAmount>12.5</TotalAmount>",
        "<CustomerEmail>a@b.it</CustomerEmail>",
        "<CustomerDateOfBirth>1899-12-30</CustomerDateOfBirth>", "<Attribute>0</Attribute>",
        "<CustomerIdType />", "<PrintReceipt>True</PrintReceipt>",
        "<ReferenceType>OriginalReceipt</ReferenceType>", "<CustomAttributes />"}) {
    EXPECT_NE(file.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace zqrp
