#pragma once

#include <pugixml.hpp>

#include "receipt/MessageLines.h"

namespace zqrp {

// Text lines for the customer display.
class kCustomerDisplay {
 public:
  // Reads the Display element; raises "Display node not found" without it.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  bool Clear = false;
  // Text lines without owner, in document order.
  kReceiptMessageLines Lines;
};

}  // namespace zqrp
