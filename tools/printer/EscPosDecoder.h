#pragma once

#include <string_view>
#include <vector>

#include "printer/Paper.h"

namespace zqrp::printer {

// Reads back the ESC/POS bytes of one print job, as a printer of 576 dots would print them.
// Text is taken in code page 858. Never fails: what it cannot read becomes a kNote item. Text
// left without line feed at the end is printed, with a note unless the job is plain text (no
// ESC or GS byte).
std::vector<PaperItem> DecodeEscPos(std::string_view aBytes);

}  // namespace zqrp::printer
