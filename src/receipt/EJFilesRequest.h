#pragma once

#include <pugixml.hpp>

#include <string>

#include "base/DateTime.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

// An export of electronic-journal files to a folder.
class kEJFilesRequest {
 public:
  // Reads the EJRequest element; raises "EJRequest node not found" without it. A missing or
  // empty date stays 0.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  zqEJFilesRequestType ReqType = ej_xml;
  DateTime StartDate, EndDate;
  std::string OutputDir;
};

}  // namespace zqrp
