#pragma once

#include <pugixml.hpp>

#include <cstdint>

namespace zqrp {

// Opening of a cash drawer.
class kDrawer {
 public:
  // Reads the Drawer element; raises "Drawer node not found" without it.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  std::int32_t Number = 0;
};

}  // namespace zqrp
