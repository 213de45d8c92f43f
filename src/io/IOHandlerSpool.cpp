#include "io/IOHandlerSpool.h"

#include <cstdint>
#include <exception>
#include <string_view>

#include "base/Exception.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/Spooler.h"

namespace zqrp {

namespace {

constexpr const char* kRawTitle = "Velto Receipt";
constexpr const char* kNormalTitle = "Tillora Spool Output";
// Pages are drawn for this many dots per inch.
constexpr int kPageResolution = 300;
// A resolution the queue does not state is taken as the page's.
constexpr int kDefaultResolution = 300;
// The code recorded with a failure that is not the printing system's.
constexpr std::int32_t kOtherErrorCode = 999;

// Each byte as the character of the same code (Latin-1), in UTF-8, for the log.
std::string BytesToText(std::string_view aBytes) {
  std::string text;
  text.reserve(aBytes.size());
  for (const char c : aBytes) platform::AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

std::string Size(int aWidth, int aHeight) {
  return std::to_string(aWidth) + "x" + std::to_string(aHeight);
}

}  // namespace

kIOHandler_Spool::kIOHandler_Spool(const kConnection& aConnection, const std::string& aDirectory,
                                   const std::string& aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName), fPrinterName(aConnection.fPrinterName) {}

kIOHandler_Spool::~kIOHandler_Spool() = default;

bool kIOHandler_Spool::Connect() {
  return kIOHandler::Connect();
}

bool kIOHandler_Spool::Write(const std::string& aMessage) {
  return fOutputType == zqSpoolOutputType::Raw ? WriteRaw(aMessage) : WriteNormal();
}

bool kIOHandler_Spool::WriteBytes(const std::string& aBytes) {
  WriteLog(let_info, "Write", BytesToText(aBytes));
  return SendRaw(aBytes);
}

std::string kIOHandler_Spool::ReadAll() {
  throw Exception("ReadAll Unsupported");
}

bool kIOHandler_Spool::InputBufferContainsData() {
  throw Exception("InputBufferContainsData Unsupported");
}

bool kIOHandler_Spool::WriteRaw(const std::string& aMessage) {
  WriteLog(let_info, "Write", aMessage);
  std::string bytes;
  try {
    const int codePage = fCodePage > 0 ? fCodePage : platform::Settings::Current().ansiCodePage;
    bytes = platform::EncodeToCodePage(aMessage, codePage);
  } catch (const std::exception& error) {
    SetCustomError(kOtherErrorCode, error.what());
    WriteLog(let_error, "Write Error", error.what());
    return false;
  }
  return SendRaw(bytes);
}

bool kIOHandler_Spool::SendRaw(const std::string& aBytes) {
  // A receipt that did not print never answers success: the failure is also recorded, so the
  // device reports it whatever the caller does with the result.
  std::int32_t code = kOtherErrorCode;
  std::string message;
  try {
    if (fPrinterName.empty()) throw Exception("No printer name given for the Spool connection");
    // CUPS refuses an empty document; there is nothing to print.
    if (aBytes.empty()) {
      Debug(let_info, "Nothing to print on " + fPrinterName);
      return true;
    }
    const std::string job =
        platform::SubmitRawJob(fPrinterName, kRawTitle, aBytes, fConnectTimeout);
    Debug(let_info, job + ": " + std::to_string(aBytes.size()) + " bytes");
    return true;
  } catch (const platform::SpoolError& error) {
    code = error.Status();
    message = error.what();
  } catch (const std::exception& error) {
    message = error.what();
  }
  SetCustomError(code, message);
  WriteLog(let_error, "Write Error", message);
  return false;
}

bool kIOHandler_Spool::WriteNormal() {
  const std::string where = "kIOHandler_Spool.WriteNormal: ";
  if (fPrinterName.empty()) throw Exception("No printer name given for the Spool connection");
  if (!fBitmap || fBitmap->Empty()) throw Exception(where + "No page to print");
  try {
    platform::PagePrinter printer(fConnectTimeout);
    if (!printer.Find(fPrinterName)) {
      throw Exception(where + "Printer " + fPrinterName + " not found");
    }
    const std::string& name = printer.Name();
    const platform::PrinterPage page = printer.Page();
    const int resolution = page.resolution > 0 ? page.resolution : kDefaultResolution;
    Debug(let_info, "Printer=" + name + printer.Where());
    Debug(let_info, "Resolution=" + std::to_string(resolution) +
                        (page.resolution > 0 ? " dpi" : " dpi (not stated by the printer)"));
    if (page.hasPage) {
      if (page.printableWidth <= 0 || page.printableHeight <= 0) {
        throw Exception(where + "Printer " + name + " has no printable area");
      }
      Debug(let_info, "Printable area=" + Size(page.printableWidth, page.printableHeight) + " at " +
                          std::to_string(page.offsetX) + "," + std::to_string(page.offsetY));
    } else {
      Debug(let_info, "Printable area=none stated: the page alone is sent");
    }
    const zqSpoolPlacement placement =
        PlacePage(fBitmap->Width(), fBitmap->Height(), resolution,
                  page.hasPage ? page.printableWidth : 0, page.hasPage ? page.printableHeight : 0);
    if (placement.width <= 0 || placement.height <= 0) {
      throw Exception(where + "The page is too small to print on " + name);
    }
    Debug(let_info, "Page=" + Size(fBitmap->Width(), fBitmap->Height()) + " drawn " +
                        Size(placement.width, placement.height) + " at " +
                        std::to_string(placement.x) + "," + std::to_string(placement.y));
    const std::string job = printer.Print(kNormalTitle, *fBitmap, placement);
    Debug(let_info, job);
    return true;
  } catch (const Exception& error) {
    WriteLog(let_error, "Write Error", error.what());
    throw;
  }
}

zqSpoolPlacement kIOHandler_Spool::PlacePage(int aPageWidth, int aPageHeight, int aResolution,
                                             int aPrintableWidth, int aPrintableHeight) {
  // The scale as the exact fraction numerator / denominator, so that no size depends on the
  // rounding of floating point.
  std::int64_t numerator = 1;
  std::int64_t denominator = 1;
  if (aResolution != kPageResolution) {
    numerator = aResolution;
    denominator = kPageResolution;
  }
  const bool bounded = aPrintableWidth > 0 && aPrintableHeight > 0;
  if (bounded) {
    if (std::int64_t{aPrintableWidth} * denominator < std::int64_t{aPageWidth} * numerator) {
      numerator = aPrintableWidth;
      denominator = aPageWidth;
    }
    if (std::int64_t{aPrintableHeight} * denominator < std::int64_t{aPageHeight} * numerator) {
      numerator = aPrintableHeight;
      denominator = aPageHeight;
    }
  }
  zqSpoolPlacement placement;
  placement.width = static_cast<int>(std::int64_t{aPageWidth} * numerator / denominator);
  placement.height = static_cast<int>(std::int64_t{aPageHeight} * numerator / denominator);
  if (bounded) {
    placement.x = (aPrintableWidth - placement.width) / 2;
    placement.y = (aPrintableHeight - placement.height) / 2;
  }
  return placement;
}

}  // namespace zqrp
