// The virtual printer's reading of ESC/POS bytes.
#include "FuzzSupport.h"
#include "printer/EscPosDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  zqrp::fuzz::Answer([&] { zqrp::printer::DecodeEscPos(zqrp::fuzz::Text(aData, aSize)); });
  return 0;
}
