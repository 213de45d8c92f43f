#pragma once

#include <cstdint>
#include <string_view>

#include "device/ReceiptPrinterHandler.h"

namespace zqrp {

// What each request export does with its request (the VERSION export is apart).
struct ExportInfo {
  const char* fName;
  zqReceiptHandlerDocumentTypes fDocumentTypes;  // documents parsed
  bool fMayCreateDevice;                         // OPEN and PAY
  bool fCodePageConversion;                      // the CP parameter re-reads the texts
  bool fGreekDeclaration;                        // on code page 1253 a declaration goes first
  bool fKeepRequest;                             // the request is kept in the device
};

// The request export of that exact name, or nullptr.
const ExportInfo* FindExport(std::string_view aName);

}  // namespace zqrp
