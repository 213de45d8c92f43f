#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "platform/MonoBitmap.h"

namespace zqrp::platform {

// A failure of the printing system, with its code (Linux: the IPP status of CUPS; Windows: the
// system error code) and its message.
class SpoolError : public Exception {
 public:
  SpoolError(int aStatus, const std::string& aMessage) : Exception(aMessage), fStatus(aStatus) {}
  int Status() const { return fStatus; }

 private:
  int fStatus;
};

// Sends aBytes as one RAW job named aTitle to the printer aPrinterName, the name passed to the
// printing system as given. Answers a description of the job for the log ("job 12 on Receipts
// at 127.0.0.1:631"); raises SpoolError with the system's code and message when the printer does
// not exist or the job fails. Linux: a queue of CUPS; Windows: a printer of the spooler.
std::string SubmitRawJob(const std::string& aPrinterName, const std::string& aTitle,
                         std::string_view aBytes, int aConnectTimeoutMs);

// As SubmitRawJob, for the printer found by name without regard to case; answers false with the
// reason in aError instead of raising.
bool PrintRawJob(const std::string& aPrinterName, const std::string& aTitle,
                 const std::string& aBytes, std::string& aError);

// What a printer offers a page, in its own pixels.
struct PrinterPage {
  int resolution = 0;      // pixels per inch across the page; 0 when the printer states none
  bool hasPage = false;    // false when the printer states no page (a raw queue of CUPS): the
                           // picture is then sent alone
  int printableWidth = 0;  // the printable area
  int printableHeight = 0;
  int offsetX = 0;  // where the printable area starts on the sheet
  int offsetY = 0;
};

// Where a page goes on the printable area: drawn aWidth x aHeight with its top-left corner at
// (aX, aY) of that area.
struct PagePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PagePlacement&) const = default;
};

// A printer of the system for one page job: found among the installed printers by name without
// regard to case, its page read, and one page printed on it (Linux: a PNG job of the printable
// area's size to a CUPS queue; Windows: the page stretched on the printer's device context).
class PagePrinter {
 public:
  // Reaches the printing system; raises SpoolError when it does not answer within
  // aConnectTimeoutMs.
  explicit PagePrinter(int aConnectTimeoutMs);
  ~PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // Finds the printer called aName without regard to case; false when there is none. Raises
  // SpoolError when the system fails.
  bool Find(const std::string& aName);
  // The printer found, as the system spells its name.
  const std::string& Name() const { return fName; }
  // Where the printing system is, for the log (" at 127.0.0.1:631"); empty when it is local.
  const std::string& Where() const { return fWhere; }
  // The page of the printer found; raises SpoolError.
  PrinterPage Page();
  // Prints aPage drawn as aPlacement on the printable area as one job titled aTitle; answers a
  // description of the job for the log. Raises SpoolError.
  std::string Print(const std::string& aTitle, const MonoBitmap& aPage,
                    const PagePlacement& aPlacement);

 private:
  struct System;
  std::unique_ptr<System> fSystem;
  std::string fName;
  std::string fWhere;
};

}  // namespace zqrp::platform
