/*
 * Turns a kReceipt into the XML text of the receipt file. Serialize builds a pugixml document with
 * a declaration and a Receipt root, then fills it top-down through Writer. Writer is a small
 * handle on one element; each of its calls appends a named child and returns the same Writer, so
 * calls can be chained. The scalar receipt fields come first in a fixed order, followed by
 * References, Headers, Lines, Taxes, Payments, TrailerMessages and LeaderLines. Receipt lines are
 * dispatched to helpers by LineType and message lines by dynamic type, and children appear in the
 * output in the order of the calls.
 */
#include <sstream>

#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "receipt/Receipt.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Appends child elements with the value forms of the receipt file.
class Writer {
 public:
  // Holds a pugixml node handle, so copying a Writer copies the handle and both copies append to
  // the same element.
  explicit Writer(pugi::xml_node aNode) : fNode(aNode) {}
  // Every value goes through here. AddNode always appends the element and adds a text child only
  // for a non-empty value, so an empty string yields an empty element rather than no element.
  // Returns *this so chained calls keep their written order.
  Writer& Text(const char* aName, std::string_view aValue) {
    krptUtil::AddNode(fNode, aName, aValue);
    return *this;
  }
  // Amount, Bool, Int and Date differ only in how the value becomes text before Text appends it.
  Writer& Amount(const char* aName, Currency aValue) { return Text(aName, CurrencyToText(aValue)); }
  Writer& Bool(const char* aName, bool aValue) { return Text(aName, BooleanToText(aValue)); }
  Writer& Int(const char* aName, long long aValue) { return Text(aName, std::to_string(aValue)); }
  // Writes date and time; Serialize formats CustomerDateOfBirth with FormatIsoDate and passes it
  // to Text instead, so that field carries the date alone.
  Writer& Date(const char* aName, DateTime aValue) {
    return Text(aName, FormatIsoDateTime(aValue));
  }
  // Appends the child and returns a Writer on it, leaving this Writer on the parent; later calls
  // on the parent add siblings after the child.
  Writer Child(const char* aName) { return Writer(fNode.append_child(aName)); }
  pugi::xml_node Node() const { return fNode; }

 private:
  // The element that children are appended to; it is set once by the constructor.
  pugi::xml_node fNode;
};

// The CustomAttributes element is written even when there are no entries; an entry with an empty
// name is skipped, and each remaining value becomes a child named after its key.
void WriteCustomAttributes(Writer& aWriter, const kCustomAttributes& aAttributes) {
  Writer attributes = aWriter.Child("CustomAttributes");
  for (const auto& [name, value] : aAttributes.Entries()) {
    if (!name.empty()) attributes.Text(name.c_str(), value);
  }
}

// Shared by plain, returned and weighted product lines; aTare is non-null only for weighted sales,
// which puts Tare between Amount and FreeOfCharge.
void WriteProduct(Writer& w, const kReceiptLineProductSale& l, const Currency* aTare) {
  w.Text("Code", l.Code).Text("Description", l.Description).Amount("Quantity", l.Quantity);
  w.Text("UOM", l.UOM).Text("Department", l.Department).Text("TaxCode", l.TaxCode);
  w.Amount("Price", l.Price).Amount("Amount", l.Amount);
  if (aTare) w.Amount("Tare", *aTare);
  w.Bool("FreeOfCharge", l.FreeOfCharge).Int("Attribute", l.Attribute);
}

// aFreeOfCharge decides whether FreeOfCharge is written at all: WriteLine passes true for voucher
// sale, gift card sale and gift card redeem, and false for voucher redeem.
void WritePricedItem(Writer& w, const kReceiptLinePricedItem& l, bool aFreeOfCharge) {
  w.Text("Code", l.Code).Text("Description", l.Description).Text("Department", l.Department);
  w.Text("TaxCode", l.TaxCode).Amount("Price", l.Price);
  if (aFreeOfCharge) w.Bool("FreeOfCharge", l.FreeOfCharge);
}

// The element name comes from EncodeLineType, which uses the same table DecodeLineType reads, so
// line element names are lower case. Each case static_casts to the class for its type, so LineType
// must match the object's real class. A type with no case gets the bare element plus
// CustomAttributes.
void WriteLine(Writer& aLines, const kReceiptLine& aLine) {
  Writer w = aLines.Child(krptUtil::EncodeLineType(aLine.LineType).c_str());
  switch (aLine.LineType) {
    case rlt_ProductSale:
    case rlt_ProductReturn:
      // Returns share the product layout, without Tare.
      WriteProduct(w, static_cast<const kReceiptLineProductSale&>(aLine), nullptr);
      break;
    case rlt_WeightedProductSale: {
      const auto& line = static_cast<const kReceiptLineWeightedProductSale&>(aLine);
      // Passing the address of Tare is what adds the Tare element for weighted lines.
      WriteProduct(w, line, &line.Tare);
      break;
    }
    case rlt_VoucherSale:
    case rlt_GiftCardSale:
    case rlt_GiftCardRedeem:
      WritePricedItem(w, static_cast<const kReceiptLinePricedItem&>(aLine), true);
      break;
    case rlt_VoucherRedeem:
      WritePricedItem(w, static_cast<const kReceiptLinePricedItem&>(aLine), false);
      break;
    case rlt_SubTotal:
      w.Amount("Amount", static_cast<const kReceiptLineSubtotal&>(aLine).Amount);
      break;
    case rlt_Text:
      w.Text("Description", static_cast<const kReceiptLineText&>(aLine).Description);
      break;
    // Amount discounts and markups, on a line or on the subtotal, share one layout, so all four
    // cast to kReceiptLineDiscountAmount.
    case rlt_DiscountAmount:
    case rlt_DiscountAmountOnSubtotal:
    case rlt_MarkupAmount:
    case rlt_MarkupAmountOnSubtotal: {
      const auto& line = static_cast<const kReceiptLineDiscountAmount&>(aLine);
      w.Amount("Amount", line.Amount).Text("Description", line.Description);
      break;
    }
    case rlt_DiscountPercentage:
    case rlt_DiscountPercentageOnSubTotal:
    case rlt_MarkupPercentage:
    case rlt_MarkupPercentageOnSubTotal: {
      const auto& line = static_cast<const kReceiptLineDiscountPercentage&>(aLine);
      // Percentage is written in the currency text form, the same as an amount.
      w.Amount("Percentage", line.Percentage).Amount("Amount", line.Amount);
      w.Text("Description", line.Description);
      break;
    }
    case rlt_CollectAmount: {
      const auto& line = static_cast<const kReceiptLineCollectAmount&>(aLine);
      w.Text("Description", line.Description).Text("Department", line.Department);
      w.Text("TaxCode", line.TaxCode).Amount("Amount", line.Amount);
      break;
    }
  }
  // Runs after the type-specific fields for every line, including types without a case.
  WriteCustomAttributes(w, aLine.CustomAttributes);
}

// Takes the list Writer by value, since it is only a handle, so the caller's Child result can be
// passed straight in. Each message is tested as a barcode first, then as text; anything else is
// written as Image with only its Alignment. An la_none alignment gives an empty Alignment element,
// because EncodeAlignment then returns an empty string.
void WriteMessages(Writer aList, const kReceiptMessageLines& aLines) {
  for (const auto& message : aLines) {
    if (const auto* barcode = dynamic_cast<const kReceiptMessageBarcodeLine*>(message.get())) {
      Writer w = aList.Child("Barcode");
      w.Text("Value", barcode->RawValue())
          .Text("Type", krptUtil::EncodeBarcodeType(barcode->BarcodeType));
      w.Bool("HRI", barcode->HRI).Int("QRCodeMinVersion", barcode->QRCodeMinVersion);
    } else if (const auto* text = dynamic_cast<const kReceiptMessageTextLine*>(message.get())) {
      Writer w = aList.Child("Text");
      w.Text("Value", text->RawValue()).Int("Size", text->Size);
      w.Text("Alignment", krptUtil::EncodeAlignment(text->Alignment));
    } else {
      aList.Child("Image").Text("Alignment", krptUtil::EncodeAlignment(message->Alignment));
    }
  }
}

}  // namespace

// The document lives only for this call; SerializeXmlDocument turns it into the returned text.
std::string kReceipt::Serialize() const {
  pugi::xml_document document;
  // The declaration is appended before the root so it is written first.
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  Writer w(document.append_child("Receipt"));
  // Every scalar field below is written on each call, even when empty, so the output always holds
  // the full set in this order.
  w.Text("Layout", Layout).Date("BusinessDate", BusinessDate);
  w.Text("Type", krptUtil::EncodeReceiptType(ReceiptType)).Text("SubType", ReceiptSubtype);
  w.Text("ReceiptTypeDescription", ReceiptTypeDescription);
  w.Text("ExternalReference", ExternalReference).Text("StoreCode", StoreCode);
  w.Text("StoreAddress", StoreAddress).Text("StoreZipCode", StoreZipCode);
  w.Text("StoreCity", StoreCity).Text("TillCode", TillCode).Text("Number", ReceiptNumber);
  w.Date("DateTime", ReceiptDateTime).Text("ZReportNumber", ReceiptZReportNumber);
  w.Text("DeviceSerialNumber", DeviceSerialNumber).Text("InvoiceNumber", InvoiceNumber);
  w.Date("InvoiceDateTime", InvoiceDateTime).Amount("TotalAmount", TotalAmount);
  w.Amount("TipAmount", TipAmount).Text("CountryCode", CountryCode);
  w.Text("FiscalAreaCode", FiscalAreaCode).Text("CompanyCode", CompanyCode);
  w.Text("CompanyTaxCode", CompanyTaxCode).Text("OperatorCode", OperatorCode);
  w.Text("ReceiptBarcode", ReceiptBarcode).Text("CurrencyCode", CurrencyCode);
  w.Text("CustomerCode", CustomerCode).Text("CustomerCard", CustomerCard);
  w.Text("CustomerBusinessName", CustomerBusinessName).Text("CustomerName", CustomerName);
  w.Text("CustomerSurname", CustomerSurname).Text("CustomerAddress", CustomerAddress);
  w.Text("CustomerZIPCode", CustomerZipCode).Text("CustomerCity", CustomerCity);
  w.Text("CustomerProvince", CustomerProvince).Text("CustomerCountry", CustomerCountry);
  w.Text("CustomerCountryDescription", CustomerCountryDescription);
  w.Text("CustomerTaxCode", CustomerTaxCode).Text("CustomerFiscalCode", CustomerFiscalCode);
  w.Text("CustomerIdType", krptUtil::EncodeCustomerIdType(CustomerIdType));
  w.Text("CustomerIdNumber", CustomerIdNumber).Text("CustomerIdCountry", CustomerIdCountry);
  // Date-only form, unlike the fields written with Date, which also carry a time.
  w.Text("CustomerDateOfBirth", FormatIsoDate(CustomerDateOfBirth));
  w.Text("CustomerEmail", CustomerEmail).Text("CustomerMobileNumber", CustomerMobileNumber);
  w.Text("LotteryIdCode", LotteryIdCode).Bool("ToBeInvoiced", ToBeInvoiced);
  w.Bool("SendByEmail", SendByEmail).Text("EmailReference", EmailReference);
  w.Text("EmailRecipients", EmailRecipients).Bool("PrintReceipt", PrintReceipt);
  w.Bool("IsReprint", IsReprint);

  // References and its OriginalReceipt child are written on every receipt, whether or not
  // OriginalReceipt is filled.
  Writer o = w.Child("References").Child("OriginalReceipt");
  const zqOriginalReceipt& original = OriginalReceipt;
  o.Date("ReceiptDateTime", original.ReceiptDateTime).Text("ReceiptNumber", original.ReceiptNumber);
  o.Text("DeviceSerialNumber", original.DeviceSerialNumber);
  o.Text("ServerSerialNumber", original.ServerSerialNumber).Text("EJNumber", original.EJNumber);
  o.Text("EJClosingNumber", original.EJClosingNumber)
      .Bool("ExcludeFPCheck", original.ExcludeFPCheck);
  o.Text("ReferenceType", krptUtil::EncodeReferenceType(original.ReferenceType));
  o.Text("InvoiceNumber", original.InvoiceNumber).Date("InvoiceDateTime", original.InvoiceDateTime);

  Writer headers = w.Child("Headers");
  // One HeaderLine per entry, in order; an empty entry gives an empty element.
  for (const std::string& header : Headers) headers.Text("HeaderLine", header);

  Writer lines = w.Child("Lines");
  // Each pointer in Lines is dereferenced, so none may be null.
  for (const auto& line : Lines) WriteLine(lines, *line);

  Writer taxes = w.Child("Taxes");
  // Each tax gets its own Tax element with fields in a fixed order, closed by CustomAttributes
  // like lines and payments.
  for (const auto& tax : Taxes) {
    Writer t = taxes.Child("Tax");
    t.Text("Type", krptUtil::EncodeTaxType(tax->TaxType)).Text("Code", tax->TaxCode);
    t.Text("Description", tax->TaxDescription).Amount("Rate", tax->TaxRate);
    t.Amount("TaxableAmount", tax->TaxableAmount).Amount("TaxAmount", tax->TaxAmount);
    t.Amount("TotalAmount", tax->TotalAmount);
    WriteCustomAttributes(t, tax->CustomAttributes);
  }

  Writer payments = w.Child("Payments");
  for (const auto& payment : PaymentLines) {
    Writer p = payments.Child("Payment");
    p.Text("Type", krptUtil::EncodePaymentType(payment->PaymentType));
    p.Text("Description", payment->Description).Amount("Amount", payment->Amount);
    p.Text("Currency", payment->Currency).Amount("Quantity", payment->Quantity);
    p.Amount("UnitPrice", payment->UnitPrice);
    WriteCustomAttributes(p, payment->CustomAttributes);
  }

  // Both lists use the same message layout; the container element is written even when its list is
  // empty.
  WriteMessages(w.Child("TrailerMessages"), TrailerMessages);
  WriteMessages(w.Child("LeaderLines"), LeaderLines);
  return SerializeXmlDocument(document);
}

}  // namespace zqrp
