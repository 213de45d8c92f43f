// A receipt file of the e-mail queue, as the sender reads it: the receipt, then the request
// document posted with its PDF.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/Xml.h"
#include "generic/ReceiptMailQueue.h"
#include "receipt/Receipt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp;
  static const std::vector<std::string> kLines = {"NEGOZIO", "PANE 1,00", "TOTALE 1,00"};
  fuzz::Answer([&] {
    kReceipt receipt;
    receipt.Deserialize(*ParseXmlDocument(fuzz::Text(aData, aSize)));
    const std::string request = BuildEReceiptRequest(receipt, kLines);
    ParseXmlDocument(request);  // what is posted is XML
  });
  return 0;
}
