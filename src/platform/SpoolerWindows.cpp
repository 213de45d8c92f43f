// The print spooler of Windows: raw jobs through winspool (OpenPrinterW, StartDocPrinterW with
// the data type "RAW", WritePrinter), pages drawn on the printer's device context (CreateDCW,
// StartDocW, StretchDIBits of the 1-bit page).
#include <windows.h>
// winspool.h needs windows.h first.
#include <winspool.h>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "platform/GdiDrawing.h"
#include "platform/Spooler.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

namespace {

[[noreturn]] void RaiseSystemError(DWORD aCode) {
  if (aCode == ERROR_SUCCESS) aCode = ERROR_GEN_FAILURE;  // a failure the system did not explain
  throw SpoolError(static_cast<int>(aCode), SystemErrorText(static_cast<int>(aCode)));
}

[[noreturn]] void RaiseLastError() {
  RaiseSystemError(GetLastError());
}

struct PrinterClose {
  void operator()(HANDLE aPrinter) const { ClosePrinter(aPrinter); }
};
using PrinterHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, PrinterClose>;

// The names of the installed printers, local and connected.
std::vector<std::wstring> InstalledPrinters() {
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  std::vector<BYTE> buffer;
  // The list may grow between the two calls: ask again with the size then needed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (EnumPrintersW(kFlags, nullptr, 4, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                      &count)) {
      std::vector<std::wstring> names;
      const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        if (printers[i].pPrinterName) names.emplace_back(printers[i].pPrinterName);
      }
      return names;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) RaiseLastError();
    buffer.resize(needed);
  }
  RaiseLastError();
}

// The page in the form of a device-independent bitmap: rows from the top, each padded to four
// bytes, bit 1 black.
struct PageDib {
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  std::vector<std::uint8_t> bits;

  explicit PageDib(const MonoBitmap& aPage) {
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = aPage.Width();
    info.header.biHeight = -aPage.Height();  // top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 2;
    info.colours[0] = {255, 255, 255, 0};
    info.colours[1] = {0, 0, 0, 0};
    const std::size_t stride = (static_cast<std::size_t>(aPage.Width()) + 31) / 32 * 4;
    const std::size_t rowBytes = static_cast<std::size_t>(aPage.Stride());
    bits.assign(stride * static_cast<std::size_t>(aPage.Height()), 0);
    for (int row = 0; row < aPage.Height(); ++row) {
      const auto from = aPage.Data().begin() + static_cast<std::ptrdiff_t>(row * rowBytes);
      std::copy(from, from + static_cast<std::ptrdiff_t>(std::min(rowBytes, stride)),
                bits.begin() + static_cast<std::ptrdiff_t>(row * stride));
    }
  }
};

// StretchDIBits answers the rows it drew, 0 or GDI_ERROR when it failed.
bool Drawn(int aRows) {
  return aRows != 0 && aRows != static_cast<int>(GDI_ERROR);
}

}  // namespace

std::string SubmitRawJob(const std::string& aPrinterName, const std::string& aTitle,
                         std::string_view aBytes, int) {
  if (aBytes.size() > std::numeric_limits<DWORD>::max()) RaiseSystemError(ERROR_NOT_ENOUGH_MEMORY);
  std::wstring name = WideText(aPrinterName);
  HANDLE opened = nullptr;
  if (!OpenPrinterW(name.data(), &opened, nullptr)) RaiseLastError();
  const PrinterHandle printer(opened);
  std::wstring title = WideText(aTitle);
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W document{title.data(), nullptr, dataType};
  const DWORD job = StartDocPrinterW(printer.get(), 1, reinterpret_cast<BYTE*>(&document));
  if (job == 0) RaiseLastError();
  DWORD error = ERROR_SUCCESS;
  if (!StartPagePrinter(printer.get())) {
    error = GetLastError();
  } else {
    DWORD written = 0;
    if (!WritePrinter(printer.get(), const_cast<char*>(aBytes.data()),
                      static_cast<DWORD>(aBytes.size()), &written)) {
      error = GetLastError();
    } else if (written != aBytes.size()) {
      error = ERROR_WRITE_FAULT;
    }
    // The page and the document end also when the write failed.
    EndPagePrinter(printer.get());
  }
  if (!EndDocPrinter(printer.get()) && error == ERROR_SUCCESS) error = GetLastError();
  if (error != ERROR_SUCCESS) RaiseSystemError(error);
  return "Job " + std::to_string(job) + " on " + aPrinterName;
}

bool PrintRawJob(const std::string& aPrinterName, const std::string& aTitle,
                 const std::string& aBytes, std::string& aError) {
  try {
    SubmitRawJob(aPrinterName, aTitle, aBytes, 0);
    return true;
  } catch (const SpoolError& error) {
    aError = error.what();
    return false;
  }
}

struct PagePrinter::System {
  std::wstring name;
  GdiDcPtr dc;  // the printer's device context, once its page was read
};

PagePrinter::PagePrinter(int) : fSystem(std::make_unique<System>()) {}

PagePrinter::~PagePrinter() = default;

bool PagePrinter::Find(const std::string& aName) {
  const std::wstring wanted = WideText(aName);
  for (const std::wstring& name : InstalledPrinters()) {
    if (CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), wanted.c_str(),
                             static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
      fSystem->name = name;
      fName = NarrowText(name.c_str(), name.size());
      return true;
    }
  }
  return false;
}

PrinterPage PagePrinter::Page() {
  if (!fSystem->dc) {
    fSystem->dc.reset(CreateDCW(L"WINSPOOL", fSystem->name.c_str(), nullptr, nullptr));
    if (!fSystem->dc) RaiseLastError();
  }
  HDC dc = fSystem->dc.get();
  PrinterPage page;
  page.resolution = GetDeviceCaps(dc, LOGPIXELSX);
  page.hasPage = true;
  page.printableWidth = GetDeviceCaps(dc, HORZRES);
  page.printableHeight = GetDeviceCaps(dc, VERTRES);
  page.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  page.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  return page;
}

std::string PagePrinter::Print(const std::string& aTitle, const MonoBitmap& aPage,
                               const PagePlacement& aPlacement) {
  if (!fSystem->dc) Page();
  HDC dc = fSystem->dc.get();
  const PageDib dib(aPage);
  const std::wstring title = WideText(aTitle);
  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = title.c_str();
  const int job = StartDocW(dc, &document);
  if (job <= 0) RaiseLastError();
  // The device context's origin is the corner of the printable area.
  if (StartPage(dc) <= 0 ||
      !Drawn(StretchDIBits(dc, aPlacement.x, aPlacement.y, aPlacement.width, aPlacement.height, 0,
                           0, aPage.Width(), aPage.Height(), dib.bits.data(),
                           reinterpret_cast<const BITMAPINFO*>(&dib.info), DIB_RGB_COLORS,
                           SRCCOPY)) ||
      EndPage(dc) <= 0) {
    const DWORD error = GetLastError();
    AbortDoc(dc);
    RaiseSystemError(error);
  }
  if (EndDoc(dc) <= 0) RaiseLastError();
  return "Job " + std::to_string(job) + " on " + fName + ": a page of " +
         std::to_string(aPlacement.width) + "x" + std::to_string(aPlacement.height) + " pixels";
}

}  // namespace zqrp::platform
