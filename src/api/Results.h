#pragma once

#include <string>

#include "device/ResultRecords.h"

namespace zqrp {

// The result XML of each export: elements in their fixed order, CR LF between them.
std::string FormatResult(const _int_PRINTFR_result& aResult);
std::string FormatResult(const _int_short_result& aResult);
std::string FormatResult(const _int_PRINTNFR_result& aResult);
std::string FormatResult(const _int_PRINTXR_result& aResult);
std::string FormatResult(const _int_PRINTZR_result& aResult);
std::string FormatResult(const _int_GETSTATUS_result& aResult);
std::string FormatResult(const _int_SETDATETIME_result& aResult);
std::string FormatResult(const _int_OPEN_result& aResult);
std::string FormatResult(const _int_GETDRSTATUS_result& aResult);
std::string FormatResult(const _int_EJREPORT_result& aResult);
std::string FormatResult(const _int_GETVATTABLE_result& aResult);
std::string FormatResult(const _int_GETDEPTTABLE_result& aResult);
std::string FormatResult(const _int_PAY_result& aResult);
std::string FormatResult(const _int_GETLOTTERYRCPTSTATUS_result& aResult);
std::string FormatResult(const _int_GETEJFILES_result& aResult);

// Text forms of the payment enumerations in results.
std::string EncodePaymentNetwork(zqPaymentNetwork aValue);
std::string EncodeTransactionType(zqPaymentTransactionType aValue);

}  // namespace zqrp
