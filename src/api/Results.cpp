#include "api/Results.h"

#include <algorithm>
#include <array>

#include "base/TextFunctions.h"
#include "base/Xml.h"

namespace zqrp {

namespace {

constexpr const char* kCrLf = "\r\n";

// A control character XML 1.0 cannot hold: every one below 0x20 but tab, line feed and carriage
// return.
bool IsForbiddenInXml(char aChar) {
  const auto byte = static_cast<unsigned char>(aChar);
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// Appends aValue escaped, its forbidden control characters shown as "?": a result stays a
// well-formed document whatever the request held (an error text quotes the request).
void AppendResultText(std::string& aOut, std::string_view aValue) {
  if (std::none_of(aValue.begin(), aValue.end(), IsForbiddenInXml)) {
    AppendEscapedXml(aOut, aValue);
    return;
  }
  std::string shown(aValue);
  std::replace_if(shown.begin(), shown.end(), IsForbiddenInXml, '?');
  AppendEscapedXml(aOut, shown);
}

// Builds a result text element by element; Break() puts CR LF before the next element. Every
// value is escaped: numbers, serial numbers and codes may come from a request or a peer too.
class ResultText {
 public:
  // Room for a whole result of the usual size: the text is not grown step by step.
  ResultText() { fOut.reserve(kUsualLength); }
  ResultText& Text(const char* aName, std::string_view aValue) {
    Open(aName);
    AppendResultText(fOut, aValue);
    return Close(aName);
  }
  ResultText& Bool(const char* aName, bool aValue) { return Text(aName, BooleanToText(aValue)); }
  ResultText& Int(const char* aName, std::int32_t aValue) {
    return Text(aName, std::to_string(aValue));
  }
  ResultText& Amount(const char* aName, Currency aValue) {
    return Text(aName, CurrencyToText(aValue));
  }
  ResultText& Date(const char* aName, DateTime aValue) {
    return Text(aName, FormatIsoDateTime(aValue));
  }
  ResultText& Raw(std::string_view aText) {
    fOut += aText;
    return *this;
  }
  ResultText& Break() {
    fOut += kCrLf;
    return *this;
  }
  // Error, ErrorText and LogFileName, each on its own line.
  template <typename Result>
  ResultText& Tail(const Result& aResult) {
    return Bool("Error", aResult.Error)
        .Break()
        .Text("ErrorText", aResult.ErrorText)
        .Break()
        .Text("LogFileName", aResult.LogFileName);
  }
  ResultText& Open(const char* aName) {
    fOut += '<';
    fOut += aName;
    fOut += '>';
    return *this;
  }
  ResultText& Close(const char* aName) {
    fOut += "</";
    fOut += aName;
    fOut += '>';
    return *this;
  }
  std::string Take() { return std::move(fOut); }

 private:
  static constexpr std::size_t kUsualLength = 512;
  std::string fOut;
};

}  // namespace

std::string FormatResult(const _int_PRINTFR_result& r) {
  ResultText t;
  t.Date("ReceiptDateTime", r.ReceiptDateTime).Break();
  t.Text("ReceiptNumber", r.ReceiptNumber).Break();
  t.Text("DeviceSerialNumber", r.DeviceSerialNumber).Break();
  t.Text("EJNumber", r.EJNumber).Break();
  t.Text("EJClosingNumber", r.EJClosingNumber).Break();
  t.Text("ServerSerialNumber", r.ServerSerialNumber).Break();
  t.Text("ReceiptText", r.ReceiptText).Break();
  t.Text("ReceiptImage", r.ReceiptImage).Break();
  t.Text("InvoiceNumber", r.InvoiceNumber).Break();
  t.Date("InvoiceDateTime", r.InvoiceDateTime).Break();
  t.Text("MessageText", r.MessageText).Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_short_result& r) {
  return ResultText().Tail(r).Take();
}

std::string FormatResult(const _int_PRINTNFR_result& r) {
  ResultText t;
  t.Date("NFReceiptDateTime", r.NFReceiptDateTime).Break();
  t.Text("NFReceiptNumber", r.NFReceiptNumber).Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_PRINTXR_result& r) {
  ResultText t;
  t.Date("XReportDateTime", r.XReportDateTime).Break();
  t.Text("XReportNumber", r.XReportNumber).Break();
  t.Text("DeviceSerialNumber", r.DeviceSerialNumber).Break();
  t.Text("ServerSerialNumber", r.ServerSerialNumber).Break();
  t.Text("EJNumber", r.EJNumber).Break();
  t.Text("EJClosingNumber", r.EJClosingNumber).Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_PRINTZR_result& r) {
  ResultText t;
  t.Date("ZReportDateTime", r.ZReportDateTime).Break();
  t.Text("ZReportNumber", r.ZReportNumber).Break();
  t.Text("DeviceSerialNumber", r.DeviceSerialNumber).Break();
  t.Text("ServerSerialNumber", r.ServerSerialNumber).Break();
  t.Text("EJNumber", r.EJNumber).Break();
  t.Text("EJClosingNumber", r.EJClosingNumber).Break();
  t.Amount("GrandTotalAmount", r.GrandTotalAmount);
  t.Amount("GrandTotalRefundsAmount", r.GrandTotalRefundsAmount);
  t.Amount("GrandTotalVoidsAmount", r.GrandTotalVoidsAmount);
  t.Amount("DayTotalAmount", r.DayTotalAmount);
  t.Amount("DayDiscountsAmount", r.DayDiscountsAmount);
  t.Amount("DayReturnsAmount", r.DayReturnsAmount);
  t.Amount("DayRefundsAmount", r.DayRefundsAmount);
  t.Amount("DayVoidsAmount", r.DayVoidsAmount);
  t.Int("DayReceiptsNumber", r.DayReceiptsNumber);
  t.Int("DayRefundsNumber", r.DayRefundsNumber);
  t.Open("Text");
  for (const std::string& line : SplitLines(r.Text)) t.Text("Line", line);
  t.Close("Text");
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_GETSTATUS_result& r) {
  ResultText t;
  t.Bool("DayOpened", r.DayOpened).Break();
  t.Date("DateTime", r.DateTime).Break();
  t.Bool("PaperEnd", r.PaperEnd).Break();
  t.Bool("PaperNearEnd", r.PaperNearEnd).Break();
  t.Bool("CoverOpen", r.CoverOpen).Break();
  t.Bool("FiscalReceiptOpen", r.FiscalReceiptOpen).Break();
  t.Bool("ReceiptOpen", r.ReceiptOpen).Break();
  t.Bool("TrainingMode", r.TrainingMode).Break();
  t.Text("FirmwareVersion", r.FirmwareVersion).Break();
  t.Text("SerialNumber", r.SerialNumber).Break();
  t.Text("FiscalMode", r.FiscalMode).Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_SETDATETIME_result& r) {
  return ResultText().Date("DateTime", r.DateTime).Break().Tail(r).Take();
}

std::string FormatResult(const _int_OPEN_result& r) {
  return ResultText().Int("Handle", r.Handle).Break().Tail(r).Take();
}

std::string FormatResult(const _int_GETDRSTATUS_result& r) {
  return ResultText().Bool("IsOpen", r.IsOpen).Break().Tail(r).Take();
}

std::string FormatResult(const _int_EJREPORT_result& r) {
  ResultText t;
  t.Open("Text");
  for (const std::string& line : SplitLines(r.Text)) t.Text("Line", line).Break();
  t.Close("Text").Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_GETVATTABLE_result& r) {
  ResultText t;
  t.Open("VATTable").Break();
  for (const _int_Vat& vat : r.VATTable) {
    t.Open("VAT").Break();
    t.Int("Index", vat.Index).Break();
    t.Text("Code", vat.Code).Break();
    t.Text("Description", vat.Description).Break();
    t.Amount("Rate", vat.Rate).Break();
    t.Close("VAT").Break();
  }
  t.Close("VATTable").Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_GETDEPTTABLE_result& r) {
  ResultText t;
  t.Open("DeptTable").Break();
  for (const _int_Dept& dept : r.DeptTable) {
    t.Open("Department").Break();
    t.Int("Index", dept.Index).Break();
    t.Text("Code", dept.Code).Break();
    t.Text("Description", dept.Description).Break();
    t.Text("VATCode", dept.VatCode).Break();
    t.Text("SalesType", dept.SalesType).Break();
    t.Text("EACode", dept.EACode).Break();
    t.Text("EADescription", dept.EADescription).Break();
    t.Text("EAVATMode", dept.EAVATMode).Break();
    t.Close("Department").Break();
  }
  t.Close("DeptTable").Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_PAY_result& r) {
  ResultText t;
  t.Text("DeviceId", r.DeviceId).Break();
  t.Date("PaymentDateTime", r.PaymentDateTime).Break();
  t.Text("PaymentNumber", r.PaymentNumber).Break();
  t.Amount("PaymentAmount", r.PaymentAmount).Break();
  t.Text("PaymentCurrency", r.PaymentCurrency).Break();
  t.Amount("ExchangeRate", r.ExchangeRate).Break();
  t.Amount("PaymentAmountCurrency", r.PaymentAmountCurrency).Break();
  t.Text("MaskedPAN", r.MaskedPAN).Break();
  t.Text("PaymentNetwork", EncodePaymentNetwork(r.PaymentNetwork)).Break();
  t.Text("TransactionType", EncodeTransactionType(r.TransactionType)).Break();
  t.Text("AuthCode", r.AuthCode).Break();
  t.Text("TraceAuditId", r.TraceAuditId).Break();
  t.Text("RawResponse", r.RawResponse).Break();
  t.Text("ReceiptText", r.ReceiptText).Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_GETLOTTERYRCPTSTATUS_result& r) {
  ResultText t;
  t.Bool("CorrectlySent", r.CorrectlySent).Break();
  t.Text("StatusCode", r.StatusCode).Break();
  t.Text("StatusDescription", r.StatusDescription).Break();
  t.Text("ReferenceId", r.ReferenceId).Break();
  return t.Tail(r).Take();
}

std::string FormatResult(const _int_GETEJFILES_result& r) {
  return ResultText().Int("FilesCount", r.FilesCount).Break().Tail(r).Take();
}

std::string EncodePaymentNetwork(zqPaymentNetwork aValue) {
  static constexpr std::array<const char*, 44> kTexts = {
      "bank",         "cheque",  "visa",      "amex",     "mastercard", "jcb",        "cup",
      "diners",       "maestro", "NHS",       "edenred",  "day",        "sodexo",     "pellegrini",
      "bluticket",    "jakala",  "miglunch",  "alipay",   "discover",   "doku",       "dragonpay",
      "molpay",       "vpay",    "amazonpay", "applepay", "samsungpay", "paypal",     "yandex",
      "quiticket",    "repas",   "ristomat",  "agape",    "lunchtime",  "quiwelfare", "ep",
      "cir",          "gemeaz",  "satispay",  "jiffy",    "bitcoin",    "tinaba",     "scalapay",
      "unrecognized", "other"};
  return kTexts[static_cast<std::size_t>(aValue)];
}

std::string EncodeTransactionType(zqPaymentTransactionType aValue) {
  static constexpr std::array<const char*, 9> kTexts = {
      "CHIP", "MAGSTRIPE", "MANUAL", "CLESS", "CLESSMAGSTRIPE", "CLESSCHIP", "", "OTHER", "TOKEN"};
  return kTexts[static_cast<std::size_t>(aValue)];
}

}  // namespace zqrp
