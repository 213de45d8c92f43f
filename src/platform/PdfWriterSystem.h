#pragma once

// What the PDF writer shares with the systems' font searches (PdfWriterPosix.cpp,
// PdfWriterWindows.cpp).
#include <filesystem>

namespace zqrp::platform {

// The file name of the documents' font, also the name of its copy among the built-in resources
// of a library that carries one.
inline constexpr const char* kPdfFontName = "LiberationMono-Regular.ttf";

// Raises Exception "PDF font file missing [path]".
[[noreturn]] void PdfFontMissing(const std::filesystem::path& aPath);

}  // namespace zqrp::platform
