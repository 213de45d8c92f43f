// A stand-in RT-server library for tests: it checks the receipt document it is given and
// answers from the script named by ZQRP_STANDIN_RT (keys: opentill, sign, ndoc, zrep, headers,
// signature, closetill, xreport, record; "fail" makes a call fail, "garbage" answers malformed
// XML, sign "refuse" fails with an empty answer, as failing libraries do).
#include <string>

#include "StandInReceiptCheck.h"
#include "StandInSupport.h"

namespace {

using standin::CheckReceipt;
using standin::Get;

}  // namespace

extern "C" {

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL OPENTILL(BSTR aBaseAddress, int32_t aPort, BSTR aUserName,
                                                 BSTR aPassword, BSTR aTillId,
                                                 BSTR* aErrorMessage) {
  const auto script = standin::Script("ZQRP_STANDIN_RT");
  standin::Record(script, "OPENTILL " + standin::Narrow(aBaseAddress) + " " +
                              std::to_string(aPort) + " " + standin::Narrow(aUserName) + " " +
                              standin::Narrow(aPassword) + " " + standin::Narrow(aTillId));
  *aErrorMessage = standin::Wide("till error");
  return Get(script, "opentill") == "fail" ? 1 : 0;
}

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL SIGNRECEIPT(BSTR aXmlReceipt, BSTR* aXmlReceiptInfo,
                                                    BSTR* aErrorMessage) {
  const auto script = standin::Script("ZQRP_STANDIN_RT");
  const std::string document = standin::Narrow(aXmlReceipt);
  const std::string commands = CheckReceipt(document);
  standin::Record(script, "SIGNRECEIPT ", commands);
  standin::Record(script, "DOCUMENT ", document);
  const std::string mode = Get(script, "sign", "ok");
  std::string headers;
  if (Get(script, "headers", "none") != "none") {
    headers = "<Headers>";
    std::string list = Get(script, "headers");
    std::size_t start = 0;
    while (start <= list.size()) {
      auto end = list.find('|', start);
      if (end == std::string::npos) end = list.size();
      headers += "<Line>" + list.substr(start, end - start) + "</Line>";
      start = end + 1;
    }
    headers += "</Headers>";
  }
  *aXmlReceiptInfo = standin::Wide(
      mode == "refuse"    ? ""
      : mode == "garbage" ? "<ReceiptInfo><VATTotal>1"
                          : "<ReceiptInfo><VATTotal>2.2</VATTotal><ServerSerialNumber>99SEY000111</"
                            "ServerSerialNumber>"
                            "<TillId>99MEY012345</TillId><Signature>" +
                                Get(script, "signature", "SIG") + "</Signature><nDoc>" +
                                Get(script, "ndoc", "42") + "</nDoc><zRep>" +
                                Get(script, "zrep", "7") + "</zRep>" + headers + "</ReceiptInfo>");
  const bool refused = mode == "fail" || mode == "refuse";
  *aErrorMessage = standin::Wide(refused ? "signing refused" : "");
  if (mode == "refuse") return 3;
  return refused || commands.find(',') == std::string::npos ? 1 : 0;
}

static int16_t TillReport(const char* aCall, const char* aKey, BSTR* aInfo, BSTR* aErrorMessage) {
  const auto script = standin::Script("ZQRP_STANDIN_RT");
  standin::Record(script, aCall);
  *aInfo = standin::Wide(
      "<TillReport><TillSerialNumber>99MEY012345</TillSerialNumber><ServerSerialNumber>"
      "99SEY000111</ServerSerialNumber><nRecNumber>12</nRecNumber><zRepNumber>8</zRepNumber>"
      "<zRepDateTime>2025-03-07T22:05:00</zRepDateTime><DailyTotal>1234.5</DailyTotal>"
      "<DailySales>1300</DailySales><DailyVoids>15.5</DailyVoids><DailyRefunds>50</DailyRefunds>"
      "</TillReport>");
  const bool fail = Get(script, aKey) == "fail";
  *aErrorMessage = standin::Wide(fail ? std::string(aCall) + " refused" : "");
  return fail ? 2 : 0;
}

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL CLOSETILL(BSTR* aXmlReceiptInfo, BSTR* aErrorMessage) {
  return TillReport("CLOSETILL", "closetill", aXmlReceiptInfo, aErrorMessage);
}

#ifndef STANDIN_WITHOUT_XREPORT
STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL XREPORT(BSTR* aXReportInfo, BSTR* aErrorMessage) {
  return TillReport("XREPORT", "xreport", aXReportInfo, aErrorMessage);
}
#endif

}  // extern "C"
