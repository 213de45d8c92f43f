#pragma once

#include <string_view>
#include <vector>

#include "printer/Paper.h"

namespace zqrp::printer {

// Reads back the Toshiba 4610 bytes of one print job, as a printer of 576 dots would print them.
// Text is taken in code page 858, or in 1253 after the Greek code table (ESC t 0x14) until
// another table or ESC @. CR prints the line, and so does LF except right after a CR (CR LF is
// one line end). A raster's own CR LF prints nothing more. A stored logo (GS / 0 k1) shows as
// <logo K1 0>. Never fails: what it cannot read becomes a kNote item. Text left without CR at
// the end is printed, with a note unless the job is plain text (no ESC or GS byte).
std::vector<PaperItem> DecodeToshiba4610(std::string_view aBytes);

}  // namespace zqrp::printer
