// A stand-in fiscal-processor library for tests: it rewrites receipts (a text line is added in
// front of the lines), answers X/Z counters and a status, and fails on demand, from the script
// named by ZQRP_STANDIN_PROCESSOR (keys: receipt, reprint, xreport, zreport, status, record;
// "fail" makes a call fail). Built without PROCESSRECEIPT and PROCESSXREPORT as a minimal variant.
#include "StandInSupport.h"

namespace {

const char* const kCounters =
    "<Counters><GrandTotalAmount>10000</GrandTotalAmount><DayTotalAmount>123.45</DayTotalAmount>"
    "<DayReturnsAmount>3.5</DayReturnsAmount><DayReceiptsNumber>4</DayReceiptsNumber>"
    "<ReportNumber>12</ReportNumber><ReportDateTime>2025-03-07T21:00:00</ReportDateTime>"
    "<Text>REPORT\nLINE 2</Text></Counters>";

int16_t Answer(const char* aCall, const char* aKey, BSTR aXmlIn, BSTR* aXmlOut, BSTR* aError,
               const std::string& aOutput) {
  const auto script = standin::Script("ZQRP_STANDIN_PROCESSOR");
  standin::Record(script,
                  std::string(aCall) + " " + std::to_string(standin::Narrow(aXmlIn).size()));
  const bool fail = standin::Get(script, aKey) == "fail";
  *aXmlOut = standin::Wide(aOutput);
  *aError = standin::Wide(fail ? std::string(aCall) + " refused" : "");
  return fail ? 1 : 0;
}

std::string Rewrite(const std::string& aXml) {
  std::string xml = aXml;
  const auto lines = xml.find("<Lines>");
  if (lines != std::string::npos) {
    xml.insert(lines + 7, "<Text><Description>PROCESSED</Description></Text>");
  }
  return xml;
}

}  // namespace

extern "C" {

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL OPEN(BSTR aXmlIn, int32_t* aHandle, BSTR* aError) {
  const auto script = standin::Script("ZQRP_STANDIN_PROCESSOR");
  standin::Record(script, "OPEN " + std::to_string(standin::Narrow(aXmlIn).size()));
  *aHandle = 77;
  *aError = standin::Wide("");
  return 0;
}

#ifndef STANDIN_MINIMAL
STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL PROCESSRECEIPT(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aError) {
  return Answer("PROCESSRECEIPT", "receipt", aXmlIn, aXmlOut, aError,
                Rewrite(standin::Narrow(aXmlIn)));
}

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL PROCESSXREPORT(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aError) {
  return Answer("PROCESSXREPORT", "xreport", aXmlIn, aXmlOut, aError, kCounters);
}
#endif

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL PROCESSREPRINTRECEIPT(BSTR aXmlIn, BSTR* aXmlOut,
                                                              BSTR* aError) {
  return Answer("PROCESSREPRINTRECEIPT", "reprint", aXmlIn, aXmlOut, aError,
                Rewrite(standin::Narrow(aXmlIn)));
}

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL PROCESSZREPORT(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aError) {
  return Answer("PROCESSZREPORT", "zreport", aXmlIn, aXmlOut, aError, kCounters);
}

STANDIN_EXPORT int16_t ZQRP_PLUGIN_CALL PROCESSGETSTATUS(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aError) {
  return Answer("PROCESSGETSTATUS", "status", aXmlIn, aXmlOut, aError,
                "<Status><DayOpened>true</DayOpened><FiscalMode>PROCESSOR</FiscalMode>"
                "<SerialNumber>PSN1</SerialNumber></Status>");
}

}  // extern "C"
