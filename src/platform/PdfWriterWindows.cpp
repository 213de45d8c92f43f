// The PDF writer's font file on Windows.
#include <windows.h>

#include "platform/PdfWriter.h"
#include "platform/PdfWriterSystem.h"

namespace zqrp::platform {

// A library without its copy of the font looks for the file in the Windows fonts folder.
std::filesystem::path PdfFontFile() {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  const std::filesystem::path file =
      std::filesystem::path(std::wstring(windows, length < MAX_PATH ? length : 0)) / L"Fonts" /
      kPdfFontName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) PdfFontMissing(file);
  return file;
}

}  // namespace zqrp::platform
