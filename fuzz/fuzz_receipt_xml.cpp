// A receipt read, written back and read again must be the same receipt: the second writing
// equals the first.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "base/Xml.h"
#include "receipt/Receipt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp;
  fuzz::Answer([&] {
    kReceipt first;
    first.Deserialize(*ParseXmlDocument(fuzz::Text(aData, aSize)));
    const std::string written = first.Serialize();
    kReceipt second;
    second.Deserialize(*ParseXmlDocument(written));
    if (second.Serialize() != written) std::abort();
  });
  return 0;
}
