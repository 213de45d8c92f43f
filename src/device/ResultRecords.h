/*
 * Declares the plain result records that the exports fill, the payment enums they use, and
 * ResetResultRecord, which builds a record in its failed state. Every record carries Error,
 * ErrorText and LogFileName. _int_Vat and _int_Dept are rows inside the table records, not records
 * themselves.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"

namespace zqrp {

// Result records, one per export, filled by the device's operations (the exports write them as
// XML, api/Results.h). A fresh record is all empty, zero and False; ResetResult
// gives the state of a failed call (Error True).

struct _int_PRINTFR_result {
  DateTime ReceiptDateTime;
  std::string ReceiptNumber, EJNumber, EJClosingNumber, DeviceSerialNumber, ServerSerialNumber,
      InvoiceNumber;
  DateTime InvoiceDateTime;
  std::string ReceiptText, ReceiptImage;
  bool Error = false;
  std::string ErrorText, MessageText, LogFileName;
};

// REPRINTFR, DISPLAY, OPENDR, SET, CLOSE, SETVATTABLE and SETDEPTTABLE answer only these.
struct _int_short_result {
  // The seven short records derive from this without adding members, so each export keeps its own
  // type while sharing these three fields.
  bool Error = false;
  std::string ErrorText, LogFileName;
};
struct _int_REPRINTFR_result : _int_short_result {};
struct _int_DISPLAY_result : _int_short_result {};
struct _int_OPENDR_result : _int_short_result {};
struct _int_SET_result : _int_short_result {};
struct _int_CLOSE_result : _int_short_result {};
struct _int_SETVATTABLE_result : _int_short_result {};
struct _int_SETDEPTTABLE_result : _int_short_result {};

struct _int_PRINTNFR_result {
  DateTime NFReceiptDateTime;
  std::string NFReceiptNumber;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_PRINTXR_result {
  std::string XReportNumber;
  DateTime XReportDateTime;
  std::string EJNumber, EJClosingNumber, DeviceSerialNumber, ServerSerialNumber;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_PRINTZR_result {
  std::string ZReportNumber;
  DateTime ZReportDateTime;
  std::string EJNumber, EJClosingNumber, DeviceSerialNumber, ServerSerialNumber;
  std::int32_t RemainingFiscalMemory = 0;
  Currency GrandTotalAmount = 0, GrandTotalRefundsAmount = 0, GrandTotalVoidsAmount = 0,
           DayTotalAmount = 0, DayDiscountsAmount = 0, DayReturnsAmount = 0, DayRefundsAmount = 0,
           DayVoidsAmount = 0;
  std::int32_t DayReceiptsNumber = 0, DayRefundsNumber = 0;
  std::string Text;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_GETSTATUS_result {
  bool DayOpened = false;
  // The type is qualified because the member of the same name would otherwise change what DateTime
  // means inside the struct.
  zqrp::DateTime DateTime;
  bool PaperEnd = false, PaperNearEnd = false, CoverOpen = false, FiscalReceiptOpen = false,
       ReceiptOpen = false, TrainingMode = false;
  std::string FirmwareVersion, SerialNumber, FiscalMode;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_SETDATETIME_result {
  zqrp::DateTime DateTime;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_OPEN_result {
  std::int32_t Handle = 0;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_GETDRSTATUS_result {
  bool IsOpen = false;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_EJREPORT_result {
  std::string Text;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

// Holds one row of _int_GETVATTABLE_result::VATTable; Index and Rate start at 0.
struct _int_Vat {
  std::int32_t Index = 0;
  std::string Code, Description;
  Currency Rate = 0;
};

struct _int_GETVATTABLE_result {
  std::vector<_int_Vat> VATTable;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

// Holds one row of _int_GETDEPTTABLE_result::DeptTable. Every field except Index is a plain
// string, including VatCode and SalesType.
struct _int_Dept {
  std::int32_t Index = 0;
  std::string Code, Description, VatCode, SalesType, EACode, EADescription, EAVATMode;
};

struct _int_GETDEPTTABLE_result {
  std::vector<_int_Dept> DeptTable;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

// The enum is unscoped, so the values count from 0 in order: ptt_Chip is 0 and the default of a
// fresh PAY record, and ptt_Token is 8.
enum zqPaymentTransactionType {
  ptt_Chip,
  ptt_MagStripe,
  ptt_Manual,
  ptt_Cless,
  ptt_ClessMagStripe,
  ptt_ClessChip,
  ptt_RFID,
  ptt_Other,
  ptt_Token
};

// Bank, the first value, is the default of a fresh PAY record; Other, the last, is the reset
// value.
enum class zqPaymentNetwork {
  Bank,
  Cheque,
  Visa,
  Amex,
  Mastercard,
  JCB,
  CUP,
  Diners,
  Maestro,
  NHS,
  Edenred,
  Day,
  Sodexo,
  Pellegrini,
  BluTicket,
  Jakala,
  MIGLunch,
  AliPay,
  Discover,
  Doku,
  DragonPay,
  MolPay,
  VPay,
  AmazonPay,
  ApplePay,
  SamsungPay,
  Paypal,
  Yandex,
  QuiTicket,
  Repas,
  Ristomat,
  Agape,
  LunchTime,
  QuiWelfare,
  EP,
  CIR,
  Gemeaz,
  Satispay,
  Jiffy,
  Bitcoin,
  Tinaba,
  Scalapay,
  Nexi,
  Other
};

struct _int_PAY_result {
  std::string DeviceId;
  DateTime PaymentDateTime;
  std::string PaymentNumber;
  Currency PaymentAmount = 0;
  std::string PaymentCurrency, MaskedPAN, SerialNumber;
  zqPaymentTransactionType TransactionType = ptt_Chip;
  zqPaymentNetwork PaymentNetwork = zqPaymentNetwork::Bank;
  std::string AuthCode, TraceAuditId;
  Currency ExchangeRate = 0, PaymentAmountCurrency = 0;
  std::string PaymentCurrencyCurrency;
  Currency TippedAmount = 0, RemainingBalance = 0;
  std::int32_t InstalmentCount = 0, NumberOfItems = 0;
  Currency SingleItemAmount = 0;
  bool SignatureRequested = false;
  std::string CustomerCountryCode, CardToken, RefundReference, ReceiptText, CashierReceiptText,
      RawResponse, DigitalSignature, DigitalSignatureInput;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_GETLOTTERYRCPTSTATUS_result {
  bool CorrectlySent = false;
  std::string StatusCode, StatusDescription, ReferenceId;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

struct _int_GETEJFILES_result {
  std::int32_t FilesCount = 0;
  bool Error = false;
  std::string ErrorText, LogFileName;
};

// The reset state of a record: a fresh record with Error True (and, for PAY, the transaction
// type ptt_Other and the network Other).
template <typename Result>
Result ResetResultRecord() {
  // Brace initialisation gives each member its default initialiser; the members without one, such
  // as strings, vectors and DateTime, are value-initialised.
  Result result{};
  result.Error = true;
  // Only a record with a TransactionType member gets the payment values; among these records that
  // is only _int_PAY_result, and such a record must also have PaymentNetwork. For example,
  // ResetResultRecord<_int_OPEN_result>() returns Handle 0, empty texts and Error true.
  if constexpr (requires { result.TransactionType; }) {
    result.TransactionType = ptt_Other;
    result.PaymentNetwork = zqPaymentNetwork::Other;
  }
  return result;
}

}  // namespace zqrp
