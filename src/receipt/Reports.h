#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

// A daily report without closure.
class kXReport {
 public:
  // Reads the XReport element; without it every field is left empty.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  std::string StoreCode, TillCode;
};

// The daily closure, with an optional text printed after it.
class kZReport {
 public:
  // Reads the ZReport element; without it every field is left empty.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  std::string StoreCode, TillCode;
  bool PrintText = false;
  std::string Layout;
  // The Text element split into lines.
  std::vector<std::string> Text;
};

// A print or export of the electronic journal, by date and number range.
class kEJReport {
 public:
  // Reads the EJReport element; raises "EJReport node not found" without it. Both dates are
  // required.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  zqEJReportType ReportType = ejrt_ZReport;
  zqEJReportDestination Destination = rd_Printer;
  DateTime StartDate, EndDate;
  std::int32_t StartNumber = 0, EndNumber = 0;
};

}  // namespace zqrp
