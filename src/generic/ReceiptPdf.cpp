#include "generic/ReceiptPdf.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/PdfWriter.h"
#include "platform/Utf8Path.h"

namespace zqrp {

namespace {

constexpr const char* kCompany = "Corvane srl";
constexpr double kPageWidth = 226;
constexpr double kA4Height = 842;
constexpr double kFontSize = 7;
constexpr double kLeftMargin = 5;
constexpr double kLineStep = 10;
// The first baseline is this far below the top of a page; the last at least this far above its
// bottom.
constexpr double kTopMargin = 10;
constexpr double kBottomMargin = 10;

// The whole PDF file of the receipt.
std::string MakePdf(const std::vector<std::string>& aLines, const kReceipt& aReceipt) {
  platform::PdfWriter pdf;
  const std::string title = aReceipt.StoreCode + "-" + aReceipt.TillCode + "-" +
                            FormatDatePicture(aReceipt.ReceiptDateTime, "yyyymmddhhnnss",
                                              platform::RegionalSettings::Classic()) +
                            "-" + aReceipt.ReceiptNumber;
  pdf.SetInfo(title, kCompany, kCompany, platform::CurrentLocalTime());

  const double height = std::min(static_cast<double>(aLines.size()) * kLineStep + 20, kA4Height);
  pdf.AddPage(kPageWidth, height);
  pdf.SetFont(kFontSize);
  double offset = kTopMargin;
  for (std::size_t i = 0; i < aLines.size(); ++i) {
    pdf.TextAt(kLeftMargin, height - offset, aLines[i]);
    offset += kLineStep;
    // A full page is followed by another only when a line is left for it.
    if (offset > height - kBottomMargin && i + 1 < aLines.size()) {
      pdf.AddPage(kPageWidth, height);
      pdf.SetFont(kFontSize);
      offset = kTopMargin;
    }
  }
  return pdf.SaveToMemory();
}

}  // namespace

bool GeneratePDF(const std::vector<std::string>& aLines, const std::filesystem::path& aPDFFileName,
                 const kReceipt& aReceipt) {
  std::string bytes;
  try {
    bytes = MakePdf(aLines, aReceipt);
  } catch (const Exception& e) {
    throw Exception("Unable to write [" + platform::PathText(aPDFFileName) + "]: " + e.what());
  }
  platform::WriteFileAtomically(aPDFFileName, bytes);
  return true;
}

}  // namespace zqrp
