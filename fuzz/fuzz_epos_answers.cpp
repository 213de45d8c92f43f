// What an ePOS-Print printer answers, and the error code it names.
#include "FuzzSupport.h"
#include "printdrivers/EPosResponse.h"
#include "printdrivers/PrintDriverePos.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp;
  fuzz::Answer([&] {
    const kEPosResponse response = ReadEPosResponse(fuzz::Text(aData, aSize));
    kPrintDriverePos::DecodeError(response.fCode);
  });
  return 0;
}
