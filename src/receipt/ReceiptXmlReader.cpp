#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "receipt/Receipt.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

using U = krptUtil;

std::string Str(const kXmlLookup& aNode, const char* aName) {
  return U::GetNodeValueAsString(aNode, aName);
}
Currency Amount(const kXmlLookup& aNode, const char* aName) {
  return U::GetNodeValueAsCurrency(aNode, aName);
}

// The CustomAttributes child: one entry per element, the name in lower case and the text of
// the first element of that name.
void ReadCustomAttributes(const kXmlLookup& aNode, kCustomAttributes& aAttributes) {
  const pugi::xml_node attributes = aNode.child("CustomAttributes");
  for (const pugi::xml_node entry : attributes.children()) {
    if (entry.type() != pugi::node_element) continue;
    aAttributes.Append(LowerCase(entry.name()), Str(attributes, entry.name()));
  }
}

void ReadProduct(const kXmlLookup& n, kReceiptLineProductSale& line) {
  line.Code = Str(n, "Code");
  line.Description = Str(n, "Description");
  line.Quantity = Amount(n, "Quantity");
  line.UOM = Str(n, "UOM");
  line.Department = Str(n, "Department");
  line.TaxCode = Str(n, "TaxCode");
  line.Price = Amount(n, "Price");
  line.Amount = Amount(n, "Amount");
  line.FreeOfCharge = U::GetNodeValueAsBoolean(n, "FreeOfCharge", false);
  line.Attribute = U::DecodeLineAttribute(Str(n, "Attribute"));
}

void ReadPricedItem(const kXmlLookup& n, kReceiptLinePricedItem& line, bool aReadFreeOfCharge) {
  line.Code = Str(n, "Code");
  line.Description = Str(n, "Description");
  line.Department = Str(n, "Department");
  line.TaxCode = Str(n, "TaxCode");
  line.Price = Amount(n, "Price");
  // Redeemed vouchers and gift cards are never free of charge.
  if (aReadFreeOfCharge) line.FreeOfCharge = U::GetNodeValueAsBoolean(n, "FreeOfCharge", false);
}

void ReadLine(const kXmlLookup& n, kReceiptLine& aLine) {
  switch (aLine.LineType) {
    case rlt_ProductSale:
    case rlt_ProductReturn:
      ReadProduct(n, static_cast<kReceiptLineProductSale&>(aLine));
      break;
    case rlt_WeightedProductSale: {
      auto& line = static_cast<kReceiptLineWeightedProductSale&>(aLine);
      ReadProduct(n, line);
      line.Tare = Amount(n, "Tare");
      break;
    }
    case rlt_VoucherSale:
    case rlt_GiftCardSale:
      ReadPricedItem(n, static_cast<kReceiptLinePricedItem&>(aLine), true);
      break;
    case rlt_VoucherRedeem:
    case rlt_GiftCardRedeem:
      ReadPricedItem(n, static_cast<kReceiptLinePricedItem&>(aLine), false);
      break;
    case rlt_SubTotal:
      static_cast<kReceiptLineSubtotal&>(aLine).Amount = Amount(n, "Amount");
      break;
    case rlt_Text:
      static_cast<kReceiptLineText&>(aLine).Description = Str(n, "Description");
      break;
    case rlt_DiscountAmount:
    case rlt_DiscountAmountOnSubtotal:
    case rlt_MarkupAmount:
    case rlt_MarkupAmountOnSubtotal: {
      auto& line = static_cast<kReceiptLineDiscountAmount&>(aLine);
      line.Amount = Amount(n, "Amount");
      line.Description = Str(n, "Description");
      break;
    }
    case rlt_DiscountPercentage:
    case rlt_DiscountPercentageOnSubTotal:
    case rlt_MarkupPercentage:
    case rlt_MarkupPercentageOnSubTotal: {
      auto& line = static_cast<kReceiptLineDiscountPercentage&>(aLine);
      line.Percentage = Amount(n, "Percentage");
      line.Amount = Amount(n, "Amount");
      line.Description = Str(n, "Description");
      break;
    }
    case rlt_CollectAmount: {
      auto& line = static_cast<kReceiptLineCollectAmount&>(aLine);
      line.Description = Str(n, "Description");
      line.Department = Str(n, "Department");
      line.TaxCode = Str(n, "TaxCode");
      line.Amount = Amount(n, "Amount");
      break;
    }
  }
  ReadCustomAttributes(n, aLine.CustomAttributes);
}

// Barcode, Text and Image children of a message list; other elements are skipped.
void ReadMessages(kReceipt& aReceipt, const pugi::xml_node& aList, kReceiptMessageLines& aLines) {
  for (const pugi::xml_node element : aList.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = element.name();
    const kXmlLookup n = kXmlLookup::Indexed(element);
    if (name == "Barcode") {
      auto line = std::make_unique<kReceiptMessageBarcodeLine>(&aReceipt);
      line->SetValue(Str(n, "Value"));
      line->BarcodeType = U::DecodeBarcodeType(Str(n, "Type"));
      line->HRI = U::GetNodeValueAsBoolean(n, "HRI", true);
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
      line->Alignment = U::DecodeAlignment(Str(n, "Alignment"));
      aLines.push_back(std::move(line));
    }
  }
}

}  // namespace

void kReceipt::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node root = aXmlDocument.document_element();
  const pugi::xml_node receipt =
      std::string_view(root.name()) == "Receipt" ? root : root.child("Receipt");
  if (!receipt) throw Exception("Receipt node not found");
  const kXmlLookup r = kXmlLookup::Indexed(receipt);

  Layout = Str(r, "Layout");
  DefaultLayout = Layout.empty();
  if (DefaultLayout) Layout = "DocumentLayout";
  BusinessDate =
      U::GetNodeValueAsDateTime(r, r.child("BusinessDate") ? "BusinessDate" : "DateTime");
  ReceiptType = U::DecodeReceiptType(Str(r, "Type"));
  ReceiptSubtype = Str(r, "SubType");
  ReceiptTypeDescription = Str(r, "ReceiptTypeDescription");
  ExternalReference = Str(r, "ExternalReference");
  StoreCode = Str(r, "StoreCode");
  StoreAddress = Str(r, "StoreAddress");
  StoreZipCode = Str(r, "StoreZipCode");
  StoreCity = Str(r, "StoreCity");
  TillCode = Str(r, "TillCode");
  ReceiptNumber = Str(r, "Number");
  ReceiptDateTime = U::GetNodeValueAsDateTime(r, "DateTime");
  ReceiptZReportNumber = Str(r, "ZReportNumber");
  DeviceSerialNumber = Str(r, "DeviceSerialNumber");
  InvoiceNumber = Str(r, "InvoiceNumber");
  InvoiceDateTime = U::GetNodeValueAsDateTime(r, "InvoiceDateTime");
  TotalAmount = Amount(r, "TotalAmount");
  TipAmount = Amount(r, "TipAmount");
  CountryCode = Str(r, "CountryCode");
  FiscalAreaCode = Str(r, "FiscalAreaCode");
  CompanyCode = Str(r, "CompanyCode");
  CompanyTaxCode = Str(r, "CompanyTaxCode");
  OperatorCode = Str(r, "OperatorCode");
  ReceiptBarcode = Str(r, "ReceiptBarcode");
  CurrencyCode = Str(r, "CurrencyCode");
  CustomerCode = Str(r, "CustomerCode");
  CustomerCard = Str(r, "CustomerCard");
  CustomerBusinessName = Str(r, "CustomerBusinessName");
  CustomerName = Str(r, "CustomerName");
  CustomerSurname = Str(r, "CustomerSurname");
  CustomerAddress = Str(r, "CustomerAddress");
  CustomerZipCode = Str(r, "CustomerZIPCode");
  if (CustomerZipCode.empty()) CustomerZipCode = Str(r, "CustomerZipCode");
  CustomerCity = Str(r, "CustomerCity");
  CustomerProvince = Str(r, "CustomerProvince");
  CustomerCountry = Str(r, "CustomerCountry");
  CustomerCountryDescription = Str(r, "CustomerCountryDescription");
  CustomerTaxCode = Str(r, "CustomerTaxCode");
  CustomerFiscalCode = Str(r, "CustomerFiscalCode");
  CustomerIdType = U::DecodeCustomerIdType(Str(r, "CustomerIdType"));
  CustomerIdNumber = Str(r, "CustomerIdNumber");
  CustomerIdCountry = Str(r, "CustomerIdCountry");
  CustomerEmail = Str(r, "CustomerIdEmail");
  CustomerMobileNumber = Str(r, "CustomerMobileNumber");
  CustomerDateOfBirth = U::GetNodeValueAsDate(r, "CustomerDateOfBirth");
  LotteryIdCode = Str(r, "LotteryIdCode");
  ToBeInvoiced = U::GetNodeValueAsBoolean(r, "ToBeInvoiced", false);
  SendByEmail = U::GetNodeValueAsBoolean(r, "SendByEmail", false);
  EmailReference = Str(r, "EmailReference");
  EmailRecipients = Str(r, "EmailRecipients");
  PrintReceipt = U::GetNodeValueAsBoolean(r, "PrintReceipt", true);
  IsReprint = U::GetNodeValueAsBoolean(r, "IsReprint", false);

  if (const pugi::xml_node reference = r.child("References").child("OriginalReceipt")) {
    const kXmlLookup o = kXmlLookup::Indexed(reference);
    OriginalReceipt.ReceiptDateTime = U::GetNodeValueAsDateTime(o, "ReceiptDateTime");
    OriginalReceipt.ReceiptNumber = Str(o, "ReceiptNumber");
    OriginalReceipt.DeviceSerialNumber = Str(o, "DeviceSerialNumber");
    OriginalReceipt.ServerSerialNumber = Str(o, "ServerSerialNumber");
    OriginalReceipt.EJNumber = Str(o, "EJNumber");
    OriginalReceipt.EJClosingNumber = Str(o, "EJClosingNumber");
    OriginalReceipt.ExcludeFPCheck = U::GetNodeValueAsBoolean(o, "ExcludeFPCheck", false);
    OriginalReceipt.ReferenceType = U::DecodeReferenceType(Str(o, "ReferenceType"));
    OriginalReceipt.InvoiceNumber = Str(o, "InvoiceNumber");
    OriginalReceipt.InvoiceDateTime = U::GetNodeValueAsDateTime(o, "InvoiceDateTime");
  }

  for (const pugi::xml_node header : r.child("Headers").children()) {
    if (header.type() == pugi::node_element) Headers.push_back(U::GetElementText(header));
  }

  const pugi::xml_node lines = r.child("Lines");
  if (!lines) throw Exception("Unable to find Lines node ");
  for (const pugi::xml_node n : lines.children()) {
    if (n.type() != pugi::node_element) continue;
    auto line = CreateReceiptLine(this, U::DecodeLineType(n.name()));
    ReadLine(kXmlLookup::Indexed(n), *line);
    Lines.push_back(std::move(line));
  }

  const pugi::xml_node taxes = r.child("Taxes");
  if (!taxes) throw Exception("Unable to find Taxes node ");
  for (const pugi::xml_node element : taxes.children("Tax")) {
    const kXmlLookup n = kXmlLookup::Indexed(element);
    auto tax = std::make_unique<kReceiptTaxLine>(this);
    tax->TaxType = U::DecodeTaxType(Str(n, "Type"));
    tax->TaxCode = Str(n, "Code");
    tax->TaxDescription = Str(n, "Description");
    tax->TaxRate = Amount(n, "Rate");
    tax->TaxableAmount = Amount(n, "TaxableAmount");
    tax->TaxAmount = Amount(n, "TaxAmount");
    tax->TotalAmount = Amount(n, "TotalAmount");
    ReadCustomAttributes(n, tax->CustomAttributes);
    Taxes.push_back(std::move(tax));
  }

  const pugi::xml_node payments = r.child("Payments");
  if (!payments) throw Exception("Unable to find Payments node ");
  for (const pugi::xml_node element : payments.children("Payment")) {
    const kXmlLookup n = kXmlLookup::Indexed(element);
    auto payment = std::make_unique<kReceiptPaymentLine>(this);
    payment->PaymentType = U::DecodePaymentType(Str(n, "Type"));
    payment->Description = Str(n, "Description");
    payment->Amount = Amount(n, "Amount");
    payment->Currency = Str(n, "Currency");
    payment->Quantity = Amount(n, "Quantity");
    payment->UnitPrice = Amount(n, "UnitPrice");
    ReadCustomAttributes(n, payment->CustomAttributes);
    PaymentLines.push_back(std::move(payment));
  }

  ReadMessages(*this, r.child("TrailerMessages"), TrailerMessages);
  ReadMessages(*this, r.child("LeaderLines"), LeaderLines);
}

}  // namespace zqrp
