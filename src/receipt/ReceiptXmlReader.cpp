/*
 * Builds a kReceipt from an XML document. Field tables pair element names with readers from
 * kFieldReaders and, as an optional third entry, an action for a missing element; ReadFields
 * applies one table to one element and target. Deserialize reads the receipt's own fields, the
 * original-receipt reference and the headers, then each line (created by CreateReceiptLine from
 * the element name and filled by ReadLine through the table for its type), the taxes, the payments
 * and the two message lists. A missing Receipt, Lines, Taxes or Payments element raises an
 * Exception.
 */
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "receipt/FieldReader.h"
#include "receipt/Receipt.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

using U = krptUtil;

// Shorthand for the string getter; aNode may be a plain node, as for the zip code fallback, or an
// indexed lookup.
std::string Str(const kXmlLookup& aNode, const char* aName) {
  return U::GetNodeValueAsString(aNode, aName);
}

// The entries of a CustomAttributes element: one per element, the name in lower case and the
// text of the first element of that name.
void ReadCustomAttributes(const pugi::xml_node& aAttributes, kCustomAttributes& aEntries) {
  const kXmlLookup attributes(aAttributes);
  for (const pugi::xml_node entry : aAttributes.children()) {
    // Non-element children such as text or comments produce no entry.
    if (entry.type() != pugi::node_element) continue;
    aEntries.Append(LowerCase(entry.name()), Str(attributes, entry.name()));
  }
}

std::string Text(const pugi::xml_node& aElement, const char* aName) {
  std::string text;
  U::ElementAsString(aElement, aName, text);
  return text;
}

template <typename T>
using F = kFieldReaders<T>;

template <typename T>
void CustomAttributes(T& aTarget, const pugi::xml_node& aElement, const char*) {
  ReadCustomAttributes(aElement, aTarget.CustomAttributes);
}

template <typename T>
void Attribute(T& aTarget, const pugi::xml_node& aElement, const char* aName) {
  aTarget.Attribute = U::DecodeLineAttribute(Text(aElement, aName));
}
template <typename T>
void NoAttribute(T& aTarget) {
  aTarget.Attribute = U::DecodeLineAttribute("");
}

// Product sales and returns; weighted sales add their tare.
template <typename T>
constexpr std::array<kField<T>, 11> ProductFields() {
  using P = kReceiptLineProductSale;
  // T is the target line class while the members belong to the product sale class, so the same
  // table serves weighted sales, which derive from it.
  return {{{"Code", F<T>::template String<&P::Code>},
           {"Description", F<T>::template String<&P::Description>},
           {"Quantity", F<T>::template Amount<&P::Quantity>},
           {"UOM", F<T>::template String<&P::UOM>},
           {"Department", F<T>::template String<&P::Department>},
           {"TaxCode", F<T>::template String<&P::TaxCode>},
           {"Price", F<T>::template Amount<&P::Price>},
           {"Amount", F<T>::template Amount<&P::Amount>},
           {"FreeOfCharge", F<T>::template Boolean<&P::FreeOfCharge>},
           {"Attribute", Attribute<T>, NoAttribute<T>},
           {"CustomAttributes", CustomAttributes<T>}}};
}
// Also used for returns, which ReadLine casts to the product sale class.
constexpr auto kProductFields = ProductFields<kReceiptLineProductSale>();

// The product table with Tare appended at index 11; the array size must stay one more than
// ProductFields.
constexpr auto kWeightedProductFields = [] {
  using W = kReceiptLineWeightedProductSale;
  std::array<kField<W>, 12> fields{};
  const auto product = ProductFields<W>();
  for (std::size_t i = 0; i < product.size(); ++i) fields[i] = product[i];
  fields[product.size()] = {"Tare", F<W>::Amount<&W::Tare>};
  return fields;
}();

// Vouchers and gift cards; redeemed ones are never free of charge.
using PI = kReceiptLinePricedItem;
// FreeOfCharge must stay the last entry: kRedeemedItemFields copies only the first six.
constexpr auto kPricedItemFields =
    std::to_array<kField<PI>>({{"Code", F<PI>::String<&PI::Code>},
                               {"Description", F<PI>::String<&PI::Description>},
                               {"Department", F<PI>::String<&PI::Department>},
                               {"TaxCode", F<PI>::String<&PI::TaxCode>},
                               {"Price", F<PI>::Amount<&PI::Price>},
                               {"CustomAttributes", CustomAttributes<PI>},
                               {"FreeOfCharge", F<PI>::Boolean<&PI::FreeOfCharge>}});
// Redeemed items leave FreeOfCharge unread, so it keeps its false default and Redeemed() subtracts
// the full Price.
constexpr auto kRedeemedItemFields = [] {
  std::array<kField<PI>, 6> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = kPricedItemFields[i];
  return fields;
}();

using ST = kReceiptLineSubtotal;
// Amount is read, but kReceiptLineSubtotal::GetAmount still returns 0.
constexpr auto kSubtotalFields = std::to_array<kField<ST>>(
    {{"Amount", F<ST>::Amount<&ST::Amount>}, {"CustomAttributes", CustomAttributes<ST>}});

using TX = kReceiptLineText;
constexpr auto kTextFields = std::to_array<kField<TX>>(
    {{"Description", F<TX>::String<&TX::Description>}, {"CustomAttributes", CustomAttributes<TX>}});

// Discounts and markups by an amount, on an item or on the subtotal.
using DA = kReceiptLineDiscountAmount;
// Markup lines are filled through the same table, since their classes derive from the amount
// discount class.
constexpr auto kAmountAdjustmentFields =
    std::to_array<kField<DA>>({{"Amount", F<DA>::Amount<&DA::Amount>},
                               {"Description", F<DA>::String<&DA::Description>},
                               {"CustomAttributes", CustomAttributes<DA>}});

// Discounts and markups by a percentage, on an item or on the subtotal.
using DP = kReceiptLineDiscountPercentage;
// Both Percentage and Amount are read; only Amount feeds GetAmount.
constexpr auto kPercentageAdjustmentFields =
    std::to_array<kField<DP>>({{"Percentage", F<DP>::Amount<&DP::Percentage>},
                               {"Amount", F<DP>::Amount<&DP::Amount>},
                               {"Description", F<DP>::String<&DP::Description>},
                               {"CustomAttributes", CustomAttributes<DP>}});

using CA = kReceiptLineCollectAmount;
constexpr auto kCollectAmountFields =
    std::to_array<kField<CA>>({{"Description", F<CA>::String<&CA::Description>},
                               {"Department", F<CA>::String<&CA::Department>},
                               {"TaxCode", F<CA>::String<&CA::TaxCode>},
                               {"Amount", F<CA>::Amount<&CA::Amount>},
                               {"CustomAttributes", CustomAttributes<CA>}});

void ReadLine(const pugi::xml_node& n, kReceiptLine& aLine) {
  // Each static_cast relies on LineType matching the class CreateReceiptLine built, e.g.
  // rlt_MarkupAmountOnSubtotal is a kReceiptLineMarkupAmountOnSubTotal, which derives from DA.
  switch (aLine.LineType) {
    case rlt_ProductSale:
    case rlt_ProductReturn:
      ReadFields(n, kProductFields, static_cast<kReceiptLineProductSale&>(aLine));
      break;
    case rlt_WeightedProductSale:
      ReadFields(n, kWeightedProductFields, static_cast<kReceiptLineWeightedProductSale&>(aLine));
      break;
    case rlt_VoucherSale:
    case rlt_GiftCardSale:
      ReadFields(n, kPricedItemFields, static_cast<PI&>(aLine));
      break;
    case rlt_VoucherRedeem:
    case rlt_GiftCardRedeem:
      ReadFields(n, kRedeemedItemFields, static_cast<PI&>(aLine));
      break;
    case rlt_SubTotal:
      ReadFields(n, kSubtotalFields, static_cast<ST&>(aLine));
      break;
    case rlt_Text:
      ReadFields(n, kTextFields, static_cast<TX&>(aLine));
      break;
    case rlt_DiscountAmount:
    case rlt_DiscountAmountOnSubtotal:
    case rlt_MarkupAmount:
    case rlt_MarkupAmountOnSubtotal:
      ReadFields(n, kAmountAdjustmentFields, static_cast<DA&>(aLine));
      break;
    case rlt_DiscountPercentage:
    case rlt_DiscountPercentageOnSubTotal:
    case rlt_MarkupPercentage:
    case rlt_MarkupPercentageOnSubTotal:
      ReadFields(n, kPercentageAdjustmentFields, static_cast<DP&>(aLine));
      break;
    case rlt_CollectAmount:
      ReadFields(n, kCollectAmountFields, static_cast<CA&>(aLine));
      break;
  }
}

using TL = kReceiptTaxLine;
// A missing Type element is decoded from empty text rather than left at the tt_VAT default.
constexpr auto kTaxFields =
    std::to_array<kField<TL>>({{"Type",
                                [](TL& aTax, const pugi::xml_node& aElement, const char* aName) {
                                  aTax.TaxType = U::DecodeTaxType(Text(aElement, aName));
                                },
                                [](TL& aTax) { aTax.TaxType = U::DecodeTaxType(""); }},
                               {"Code", F<TL>::String<&TL::TaxCode>},
                               {"Description", F<TL>::String<&TL::TaxDescription>},
                               {"Rate", F<TL>::Amount<&TL::TaxRate>},
                               {"TaxableAmount", F<TL>::Amount<&TL::TaxableAmount>},
                               {"TaxAmount", F<TL>::Amount<&TL::TaxAmount>},
                               {"TotalAmount", F<TL>::Amount<&TL::TotalAmount>},
                               {"CustomAttributes", CustomAttributes<TL>}});

using PL = kReceiptPaymentLine;
// Amounts, quantities and unit prices are read as Currency; the type is decoded like the tax type,
// empty text when absent.
constexpr auto kPaymentFields = std::to_array<kField<PL>>(
    {{"Type",
      [](PL& aPayment, const pugi::xml_node& aElement, const char* aName) {
        aPayment.PaymentType = U::DecodePaymentType(Text(aElement, aName));
      },
      [](PL& aPayment) { aPayment.PaymentType = U::DecodePaymentType(""); }},
     {"Description", F<PL>::String<&PL::Description>},
     {"Amount", F<PL>::Amount<&PL::Amount>},
     {"Currency", F<PL>::String<&PL::Currency>},
     {"Quantity", F<PL>::Amount<&PL::Quantity>},
     {"UnitPrice", F<PL>::Amount<&PL::UnitPrice>},
     {"CustomAttributes", CustomAttributes<PL>}});

// The values of the receipt element itself.
using R = kReceipt;
// PrintReceipt is the only boolean with a missing-element action, setting it true; the others get
// none from this table.
constexpr auto kReceiptFields = std::to_array<kField<R>>({
    {"Layout", F<R>::String<&R::Layout>},
    {"DateTime", F<R>::DateTime<&R::ReceiptDateTime>},
    // Without a business date, the receipt's own date is the business date.
    {"BusinessDate", F<R>::DateTime<&R::BusinessDate>,
     [](R& aReceipt) { aReceipt.BusinessDate = aReceipt.ReceiptDateTime; }},
    {"Type",
     [](R& aReceipt, const pugi::xml_node& aElement, const char* aName) {
       aReceipt.ReceiptType = U::DecodeReceiptType(Text(aElement, aName));
     },
     [](R& aReceipt) { aReceipt.ReceiptType = U::DecodeReceiptType(""); }},
    {"SubType", F<R>::String<&R::ReceiptSubtype>},
    {"ReceiptTypeDescription", F<R>::String<&R::ReceiptTypeDescription>},
    {"ExternalReference", F<R>::String<&R::ExternalReference>},
    {"StoreCode", F<R>::String<&R::StoreCode>},
    {"StoreAddress", F<R>::String<&R::StoreAddress>},
    {"StoreZipCode", F<R>::String<&R::StoreZipCode>},
    {"StoreCity", F<R>::String<&R::StoreCity>},
    {"TillCode", F<R>::String<&R::TillCode>},
    {"Number", F<R>::String<&R::ReceiptNumber>},
    {"ZReportNumber", F<R>::String<&R::ReceiptZReportNumber>},
    {"DeviceSerialNumber", F<R>::String<&R::DeviceSerialNumber>},
    {"InvoiceNumber", F<R>::String<&R::InvoiceNumber>},
    {"InvoiceDateTime", F<R>::DateTime<&R::InvoiceDateTime>},
    {"TotalAmount", F<R>::Amount<&R::TotalAmount>},
    {"TipAmount", F<R>::Amount<&R::TipAmount>},
    {"CountryCode", F<R>::String<&R::CountryCode>},
    {"FiscalAreaCode", F<R>::String<&R::FiscalAreaCode>},
    {"CompanyCode", F<R>::String<&R::CompanyCode>},
    {"CompanyTaxCode", F<R>::String<&R::CompanyTaxCode>},
    {"OperatorCode", F<R>::String<&R::OperatorCode>},
    {"ReceiptBarcode", F<R>::String<&R::ReceiptBarcode>},
    {"CurrencyCode", F<R>::String<&R::CurrencyCode>},
    {"CustomerCode", F<R>::String<&R::CustomerCode>},
    {"CustomerCard", F<R>::String<&R::CustomerCard>},
    {"CustomerBusinessName", F<R>::String<&R::CustomerBusinessName>},
    {"CustomerName", F<R>::String<&R::CustomerName>},
    {"CustomerSurname", F<R>::String<&R::CustomerSurname>},
    {"CustomerAddress", F<R>::String<&R::CustomerAddress>},
    {"CustomerZIPCode", F<R>::String<&R::CustomerZipCode>},
    {"CustomerCity", F<R>::String<&R::CustomerCity>},
    {"CustomerProvince", F<R>::String<&R::CustomerProvince>},
    {"CustomerCountry", F<R>::String<&R::CustomerCountry>},
    {"CustomerCountryDescription", F<R>::String<&R::CustomerCountryDescription>},
    {"CustomerTaxCode", F<R>::String<&R::CustomerTaxCode>},
    {"CustomerFiscalCode", F<R>::String<&R::CustomerFiscalCode>},
    {"CustomerIdType",
     [](R& aReceipt, const pugi::xml_node& aElement, const char* aName) {
       aReceipt.CustomerIdType = U::DecodeCustomerIdType(Text(aElement, aName));
     },
     [](R& aReceipt) { aReceipt.CustomerIdType = U::DecodeCustomerIdType(""); }},
    {"CustomerIdNumber", F<R>::String<&R::CustomerIdNumber>},
    {"CustomerIdCountry", F<R>::String<&R::CustomerIdCountry>},
    {"CustomerIdEmail", F<R>::String<&R::CustomerEmail>},
    {"CustomerMobileNumber", F<R>::String<&R::CustomerMobileNumber>},
    {"CustomerDateOfBirth", F<R>::Date<&R::CustomerDateOfBirth>},
    {"LotteryIdCode", F<R>::String<&R::LotteryIdCode>},
    {"ToBeInvoiced", F<R>::Boolean<&R::ToBeInvoiced>},
    {"SendByEmail", F<R>::Boolean<&R::SendByEmail>},
    {"EmailReference", F<R>::String<&R::EmailReference>},
    {"EmailRecipients", F<R>::String<&R::EmailRecipients>},
    {"PrintReceipt", F<R>::Boolean<&R::PrintReceipt>, F<R>::Set<&R::PrintReceipt, true>},
    {"IsReprint", F<R>::Boolean<&R::IsReprint>},
});

// Barcode, Text and Image children of a message list; other elements are skipped.
void ReadMessages(kReceipt& aReceipt, const pugi::xml_node& aList, kReceiptMessageLines& aLines) {
  // A missing list is a null node with no children, so the target list stays unchanged.
  for (const pugi::xml_node element : aList.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = element.name();
    // Each message element gets its own indexed lookup for its Value, Type and other children.
    const kXmlLookup n = kXmlLookup::Indexed(element);
    if (name == "Barcode") {
      auto line = std::make_unique<kReceiptMessageBarcodeLine>(&aReceipt);
      line->SetValue(Str(n, "Value"));
      line->BarcodeType = U::DecodeBarcodeType(Str(n, "Type"));
      // true is the value HRI takes when not given.
      line->HRI = U::GetNodeValueAsBoolean(n, "HRI", true);
      // Values below 1 become 1, e.g. 0 reads as version 1.
      line->QRCodeMinVersion = std::max(1, U::GetNodeValueAsInteger(n, "QRCodeMinVersion"));
      aLines.push_back(std::move(line));
    } else if (name == "Text") {
      auto line = std::make_unique<kReceiptMessageTextLine>(&aReceipt);
      line->SetValue(Str(n, "Value"));
      line->Size = U::GetNodeValueAsInteger(n, "Size");
      line->Alignment = U::DecodeAlignment(Str(n, "Alignment"));
      aLines.push_back(std::move(line));
    } else if (name == "Image") {
      auto line = std::make_unique<kReceiptMessageImageLine>(&aReceipt);
      // Image lines take only their alignment here.
      line->Alignment = U::DecodeAlignment(Str(n, "Alignment"));
      aLines.push_back(std::move(line));
    }
  }
}

}  // namespace

void kReceipt::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node root = aXmlDocument.document_element();
  // The Receipt element may be the document element itself or a direct child of it.
  const pugi::xml_node receipt =
      std::string_view(root.name()) == "Receipt" ? root : root.child("Receipt");
  if (!receipt) throw Exception("Receipt node not found");
  // All receipt-level values come from kReceiptFields, including the missing-element actions for
  // BusinessDate, Type, CustomerIdType and PrintReceipt.
  ReadFields(receipt, kReceiptFields, *this);
  // DefaultLayout must be set before the substitution below; afterwards Layout is never empty, so
  // the flag would always read false.
  DefaultLayout = Layout.empty();
  if (DefaultLayout) Layout = "DocumentLayout";
  // Fallback spelling for the zip code when the CustomerZIPCode element gave nothing.
  if (CustomerZipCode.empty()) CustomerZipCode = Str(receipt, "CustomerZipCode");

  // child() on a missing References gives a null node, so the chained call yields null and the
  // block is skipped, leaving OriginalReceipt at its defaults.
  if (const pugi::xml_node reference = receipt.child("References").child("OriginalReceipt")) {
    const kXmlLookup o = kXmlLookup::Indexed(reference);
    OriginalReceipt.ReceiptDateTime = U::GetNodeValueAsDateTime(o, "ReceiptDateTime");
    OriginalReceipt.ReceiptNumber = Str(o, "ReceiptNumber");
    OriginalReceipt.DeviceSerialNumber = Str(o, "DeviceSerialNumber");
    OriginalReceipt.ServerSerialNumber = Str(o, "ServerSerialNumber");
    OriginalReceipt.EJNumber = Str(o, "EJNumber");
    OriginalReceipt.EJClosingNumber = Str(o, "EJClosingNumber");
    // ExcludeFPCheck is false when missing.
    OriginalReceipt.ExcludeFPCheck = U::GetNodeValueAsBoolean(o, "ExcludeFPCheck", false);
    OriginalReceipt.ReferenceType = U::DecodeReferenceType(Str(o, "ReferenceType"));
    OriginalReceipt.InvoiceNumber = Str(o, "InvoiceNumber");
    OriginalReceipt.InvoiceDateTime = U::GetNodeValueAsDateTime(o, "InvoiceDateTime");
  }

  for (const pugi::xml_node header : receipt.child("Headers").children()) {
    // Each element child adds its text as one header line, in document order.
    if (header.type() == pugi::node_element) Headers.push_back(U::GetElementText(header));
  }

  const pugi::xml_node lines = receipt.child("Lines");
  // Lines, Taxes and Payments are required even when empty; a missing one stops reading with an
  // Exception, keeping whatever was read before it.
  if (!lines) throw Exception("Unable to find Lines node ");
  for (const pugi::xml_node n : lines.children()) {
    if (n.type() != pugi::node_element) continue;
    // The element name selects the line type and so the class; ReadLine then fills it by the table
    // for that type.
    auto line = CreateReceiptLine(this, U::DecodeLineType(n.name()));
    ReadLine(n, *line);
    Lines.push_back(std::move(line));
  }

  const pugi::xml_node taxes = receipt.child("Taxes");
  if (!taxes) throw Exception("Unable to find Taxes node ");
  // Only Tax children count; other elements under Taxes are ignored, and an empty Taxes element is
  // accepted.
  for (const pugi::xml_node element : taxes.children("Tax")) {
    auto tax = std::make_unique<kReceiptTaxLine>(this);
    ReadFields(element, kTaxFields, *tax);
    Taxes.push_back(std::move(tax));
  }

  const pugi::xml_node payments = receipt.child("Payments");
  if (!payments) throw Exception("Unable to find Payments node ");
  // Payments work the same way, with Payment children.
  for (const pugi::xml_node element : payments.children("Payment")) {
    auto payment = std::make_unique<kReceiptPaymentLine>(this);
    ReadFields(element, kPaymentFields, *payment);
    PaymentLines.push_back(std::move(payment));
  }

  // Both message lists are optional.
  ReadMessages(*this, receipt.child("TrailerMessages"), TrailerMessages);
  ReadMessages(*this, receipt.child("LeaderLines"), LeaderLines);
}

}  // namespace zqrp
