// The PDF writer's font file on Linux.
#include "platform/PdfWriter.h"
#include "platform/PdfWriterSystem.h"

namespace zqrp::platform {

namespace {

// Searched in this order, and the first regular file wins, so the liberation2 copy is preferred
// when both are installed.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
};

}  // namespace

std::filesystem::path PdfFontFile() {
  for (const char* file : kFontFiles) {
    std::error_code ec;
    // The error_code form makes a path that cannot be examined count as absent instead of raising.
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  // When no candidate exists, the message names the first one.
  PdfFontMissing(kFontFiles[0]);
}

}  // namespace zqrp::platform
