/*
 * Fills the X, Z and EJ report requests from an XML request document. Each Deserialize finds its
 * root element and then reads fields by name with the krptUtil readers. The EJ report's type and
 * destination go through table decoders, which raise on text they do not list.
 */
#include "receipt/Reports.h"

#include "base/TextFunctions.h"

#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// The text of the child aName as a decimal integer; 0 when absent or not a number.
std::int32_t ReadNumber(const pugi::xml_node& aParent, const char* aName) {
  // Unlike GetNodeValueAsInteger, bad text does not raise: " +5 " reads 5, while "5a", an absent
  // element and values beyond the int32 range read 0.
  std::int32_t value = 0;
  return krptUtil::TryTextToInteger(krptUtil::GetNodeValueAsString(aParent, aName), value) ? value
                                                                                           : 0;
}

}  // namespace

void kXReport::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node report = FindDocumentNode(aXmlDocument, "XReport");
  StoreCode = krptUtil::GetNodeValueAsString(report, "StoreCode");
  TillCode = krptUtil::GetNodeValueAsString(report, "TillCode");
}

void kZReport::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node report = FindDocumentNode(aXmlDocument, "ZReport");
  StoreCode = krptUtil::GetNodeValueAsString(report, "StoreCode");
  TillCode = krptUtil::GetNodeValueAsString(report, "TillCode");
  // Absent means false; an empty or non-boolean PrintText raises.
  PrintText = krptUtil::GetNodeValueAsBoolean(report, "PrintText", false);
  Layout = krptUtil::GetNodeValueAsString(report, "Layout");
  Text = SplitLines(krptUtil::GetNodeValueAsString(report, "Text"));
}

void kEJReport::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node report = RequireDocumentNode(aXmlDocument, "EJReport");
  // An absent ReportType gives empty text, which matches no table entry, so it raises instead of
  // keeping the ejrt_ZReport default; the same holds for ReportDestination.
  ReportType = krptUtil::DecodeEJReportType(krptUtil::GetNodeValueAsString(report, "ReportType"));
  Destination = krptUtil::DecodeEJReportDestination(
      krptUtil::GetNodeValueAsString(report, "ReportDestination"));
  StartDate = ParseIsoDateTime(krptUtil::GetNodeValueAsString(report, "StartDate"));
  EndDate = ParseIsoDateTime(krptUtil::GetNodeValueAsString(report, "EndDate"));
  StartNumber = ReadNumber(report, "StartNumber");
  EndNumber = ReadNumber(report, "EndNumber");
}

}  // namespace zqrp
