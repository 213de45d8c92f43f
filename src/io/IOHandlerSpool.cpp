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
// The code recorded with a failure that is not the print server's.
constexpr std::int32_t kOtherErrorCode = 999;
constexpr int kHundredthsMmPerInch = 2540;

// Each byte as the character of the same code (Latin-1), in UTF-8, for the log.
std::string BytesToText(std::string_view aBytes) {
  std::string text;
  text.reserve(aBytes.size());
  for (const char c : aBytes) platform::AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// Hundredths of a millimetre in dots of aResolution per inch, rounded down as a page's device
// size is.
int Dots(std::int64_t aHundredthsMm, int aResolution) {
  return static_cast<int>(aHundredthsMm * aResolution / kHundredthsMmPerInch);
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
    platform::PrintServer server(fConnectTimeout);
    const int job = server.SubmitJob(fPrinterName, kRawTitle, platform::kSpoolFormatRaw, aBytes);
    Debug(let_info, "Job " + std::to_string(job) + " on " + fPrinterName + " at " +
                        server.Address() + ": " + std::to_string(aBytes.size()) + " bytes");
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
    platform::PrintServer server(fConnectTimeout);
    const std::string queue = server.FindQueue(fPrinterName);
    if (queue.empty()) throw Exception(where + "Printer " + fPrinterName + " not found");
    const platform::PrintQueuePage page = server.QueuePage(queue);
    const int resolution = page.resolution > 0 ? page.resolution : kDefaultResolution;
    Debug(let_info, "Printer=" + queue + " at " + server.Address());
    Debug(let_info, "Resolution=" + std::to_string(resolution) +
                        (page.resolution > 0 ? " dpi" : " dpi (not stated by the printer)"));

    int printableWidth = 0;
    int printableHeight = 0;
    if (page.hasMedia) {
      printableWidth =
          Dots(std::int64_t{page.mediaWidth} - page.leftMargin - page.rightMargin, resolution);
      printableHeight =
          Dots(std::int64_t{page.mediaLength} - page.topMargin - page.bottomMargin, resolution);
      if (printableWidth <= 0 || printableHeight <= 0) {
        throw Exception(where + "Printer " + queue + " has no printable area");
      }
      Debug(let_info, "Printable area=" + Size(printableWidth, printableHeight) + " at " +
                          std::to_string(Dots(page.leftMargin, resolution)) + "," +
                          std::to_string(Dots(page.topMargin, resolution)));
    } else {
      Debug(let_info, "Printable area=none stated: the page alone is sent");
    }
    const zqSpoolPlacement placement =
        PlacePage(fBitmap->Width(), fBitmap->Height(), resolution, printableWidth, printableHeight);
    if (placement.fWidth <= 0 || placement.fHeight <= 0) {
      throw Exception(where + "The page is too small to print on " + queue);
    }
    Debug(let_info, "Page=" + Size(fBitmap->Width(), fBitmap->Height()) + " drawn " +
                        Size(placement.fWidth, placement.fHeight) + " at " +
                        std::to_string(placement.fX) + "," + std::to_string(placement.fY));

    const bool unscaled =
        placement.fWidth == fBitmap->Width() && placement.fHeight == fBitmap->Height();
    std::vector<std::uint8_t> png;
    if (page.hasMedia) {
      platform::MonoBitmap picture(printableWidth, printableHeight);
      if (unscaled) {
        picture.Paste(*fBitmap, placement.fX, placement.fY);
      } else {
        picture.Paste(fBitmap->Scaled(placement.fWidth, placement.fHeight), placement.fX,
                      placement.fY);
      }
      png = picture.ToPng();
    } else {
      png = unscaled ? fBitmap->ToPng()
                     : fBitmap->Scaled(placement.fWidth, placement.fHeight).ToPng();
    }
    const int job =
        server.SubmitJob(queue, kNormalTitle, platform::kSpoolFormatPng,
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    Debug(let_info, "Job " + std::to_string(job) + " on " + queue + ": " +
                        std::to_string(png.size()) + " bytes of PNG");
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
  placement.fWidth = static_cast<int>(std::int64_t{aPageWidth} * numerator / denominator);
  placement.fHeight = static_cast<int>(std::int64_t{aPageHeight} * numerator / denominator);
  if (bounded) {
    placement.fX = (aPrintableWidth - placement.fWidth) / 2;
    placement.fY = (aPrintableHeight - placement.fHeight) / 2;
  }
  return placement;
}

}  // namespace zqrp
