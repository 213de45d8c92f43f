#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "receipt/MessageLines.h"
#include "receipt/ReceiptLines.h"

namespace zqrp {

// The receipt that a refund or a void refers to.
struct zqOriginalReceipt {
  DateTime ReceiptDateTime;
  std::string ReceiptNumber, DeviceSerialNumber, ServerSerialNumber, EJNumber, EJClosingNumber;
  bool ExcludeFPCheck = false;
  zqReceiptReferenceType ReferenceType = rrt_OriginalReceipt;
  std::string InvoiceNumber;
  DateTime InvoiceDateTime;
};

// A fiscal receipt: header data, lines, tax summary, payments and message lines.
class kReceipt {
 public:
  kReceipt() = default;
  kReceipt(const kReceipt&) = delete;
  kReceipt& operator=(const kReceipt&) = delete;

  // Fills the receipt from the Receipt element of a request (the document element itself or
  // its first child of that name). Raises Exception with the reader's message on bad input.
  void Deserialize(const pugi::xml_document& aXmlDocument);
  // The receipt as a stand-alone XML document (the e-mail queue file).
  std::string Serialize() const;

  // Sum of the lines' contributions.
  Currency GetCalculatedAmount() const;
  // Rate of the first tax entry with this code; 0 when there is none.
  Currency GetTaxRate(std::string_view aTaxCode) const;
  // aAmount without the VAT of aTaxCode (unchanged when no VAT entry has that code).
  Currency GetNetAmount(Currency aAmount, std::string_view aTaxCode) const;
  // Fills the net amounts of every line: own adjustments, subtotal adjustments distributed
  // over the items before them, and the difference to TotalAmount on the last item line.
  void CalcLinesNetAmount();

  Currency TotalTaxableAmount() const;
  Currency TotalTaxAmount() const;
  // Quantities of product sales, returns and weighted sales.
  Currency TotalQuantity() const;

  bool SupportSpecialChars = false;
  std::string Layout;
  bool DefaultLayout = false;
  DateTime BusinessDate;
  std::string ReceiptNumber;
  DateTime ReceiptDateTime;
  std::string ReceiptZReportNumber;
  std::string DeviceSerialNumber;
  zqReceiptType ReceiptType = rt_Sale;
  std::string ReceiptTypeDescription, ReceiptSubtype, InvoiceNumber;
  DateTime InvoiceDateTime;
  std::string ExternalReference;
  zqOriginalReceipt OriginalReceipt;
  std::string CountryCode, FiscalAreaCode, CompanyCode, CompanyTaxCode, StoreCode, StoreAddress,
      StoreZipCode, StoreCity, TillCode, OperatorCode, ReceiptBarcode, CurrencyCode;
  Currency TotalAmount = 0;
  Currency TipAmount = 0;
  std::string CustomerCode, CustomerCard, CustomerBusinessName, CustomerName, CustomerSurname,
      CustomerAddress, CustomerZipCode, CustomerCity, CustomerProvince, CustomerCountry,
      CustomerCountryDescription;
  DateTime CustomerDateOfBirth;
  std::string CustomerTaxCode, CustomerFiscalCode;
  zqReceiptCustomerIdType CustomerIdType = cid_NA;
  std::string CustomerIdNumber, CustomerIdCountry, CustomerEmail, CustomerMobileNumber;
  std::string LotteryIdCode;
  kReceiptMessageLines LeaderLines;
  kReceiptLines Lines;
  kReceiptPaymentLines PaymentLines;
  kReceiptTaxLines Taxes;
  kReceiptMessageLines TrailerMessages;
  bool ToBeInvoiced = false;
  bool SendByEmail = false;
  std::string EmailReference, EmailRecipients;
  bool PrintReceipt = false;
  bool IsReprint = false;
  std::vector<std::string> Headers;

 private:
  // Spreads the subtotal adjustment at aIndex over the item lines before it, given the running
  // total aTotal of those lines.
  void DistributeSubtotalAdjustment(std::size_t aIndex, Currency aTotal);
};

}  // namespace zqrp
