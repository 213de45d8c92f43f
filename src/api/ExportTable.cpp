#include "api/Exports.h"

#include <array>

namespace zqrp {

namespace {

// Name, documents, may create the device, CP conversion, Greek declaration, request kept.
constexpr std::array<ExportInfo, 21> kExports = {{
    {"PRINTFR", dt_Receipt, false, true, true, true},
    {"PRINTXR", dt_XReport, false, true, false, true},
    {"PRINTZR", dt_ZReport, false, true, true, true},
    {"PRINTNFR", dt_NFReceipt, false, true, true, false},
    {"DISPLAY", dt_Display, false, false, false, false},
    {"OPENDR", dt_Drawer, false, false, false, false},
    {"GETSTATUS", 0, false, false, false, true},
    {"SETDATETIME", 0, false, false, false, false},
    {"OPEN", 0, true, false, false, true},
    {"CLOSE", 0, false, false, false, false},
    {"GETDRSTATUS", dt_Drawer, false, false, false, false},
    {"SET", 0, false, false, false, false},
    {"EJREPORT", dt_EJReport, false, false, false, false},
    {"GETVATTABLE", 0, false, false, false, false},
    {"SETVATTABLE", dt_VatTable, false, false, false, false},
    {"GETDEPTTABLE", 0, false, false, false, false},
    {"SETDEPTTABLE", dt_DeptTable, false, false, false, false},
    {"PAY", dt_Pay, true, false, false, false},
    {"REPRINTFR", dt_ReceiptReference, false, true, true, true},
    {"GETLOTTERYRCPTSTATUS", dt_ReceiptReference, false, false, false, false},
    {"GETEJFILES", dt_EJFilesRequest, false, false, false, false},
}};

}  // namespace

const ExportInfo* FindExport(std::string_view aName) {
  for (const ExportInfo& info : kExports) {
    if (aName == info.fName) return &info;
  }
  return nullptr;
}

}  // namespace zqrp
