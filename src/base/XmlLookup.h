#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>

namespace zqrp {

// An element whose child elements are looked up by name. A plain lookup compares the name with
// every child; an indexed one (Indexed) hashes the names of the children once, so that reading
// many values of one element does not compare every name again for each value. Either way the
// first child element of the name is found.
class kXmlLookup {
 public:
  kXmlLookup(const pugi::xml_node& aElement) : fElement(aElement) {}  // NOLINT: implicit on purpose

  static kXmlLookup Indexed(const pugi::xml_node& aElement);

  pugi::xml_node child(const char* aName) const;
  const pugi::xml_node& element() const { return fElement; }

 private:
  struct Entry {
    std::uint32_t hash;
    pugi::xml_node_struct* node;
  };
  static constexpr std::size_t kMaxIndexed = 48;

  pugi::xml_node fElement;
  bool fIndexed = false;
  std::size_t fCount = 0;
  std::array<Entry, kMaxIndexed> fEntries;
};

}  // namespace zqrp
