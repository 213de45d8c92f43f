#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "receipt/Receipt.h"

namespace zqrp {

// Writes the PDF/A copy of a receipt: its text lines aLines in a monospaced 7-point font on pages
// 226 points wide (a 80 mm roll), each as tall as the lines need up to an A4 height, then more
// pages of that height. The title names the receipt: store, till, date-time as yyyymmddhhnnss and
// number, joined by "-". The file is replaced atomically. Answers true; raises Exception
// "Unable to write [file]: ..." on failure.
bool GeneratePDF(const std::vector<std::string>& aLines, const std::filesystem::path& aPDFFileName,
                 const kReceipt& aReceipt);

}  // namespace zqrp
