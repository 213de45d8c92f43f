// The documents the RT-server library answers: the signed receipt's information and the till
// reports.
#include "FuzzSupport.h"
#include "rtserver/RTServerEpson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp;
  const std::string text(fuzz::Text(aData, aSize));
  fuzz::Answer([&] { kRTServerReceiptInfo().DeSerialize(text); });
  fuzz::Answer([&] { kRTServerTillReportInfo().DeSerialize(text); });
  return 0;
}
