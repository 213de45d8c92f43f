#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>

namespace zqrp {

// An element whose child elements are looked up by name. A plain lookup walks the children
// through pugixml; an indexed one (Indexed) keeps the children's names in an array, compared
// directly when they are few and by their hashes, computed once, when they are many, so that
// reading many values of one element stays cheap. Either way the first child element of the
// name is found.
class kXmlLookup {
 public:
  kXmlLookup(const pugi::xml_node& aElement) : fElement(aElement) {}  // NOLINT: implicit on purpose

  static kXmlLookup Indexed(const pugi::xml_node& aElement);

  pugi::xml_node child(const char* aName) const;
  const pugi::xml_node& element() const { return fElement; }

 private:
  struct Entry {
    std::uint32_t hash;
    const char* name;
    pugi::xml_node_struct* node;
  };
  // Up to this many children are compared by name directly, without hashing the name sought.
  static constexpr std::size_t kDirectScan = 12;
  static constexpr std::size_t kMaxIndexed = 48;

  pugi::xml_node fElement;
  bool fIndexed = false;
  std::size_t fCount = 0;
  std::array<Entry, kMaxIndexed> fEntries;
};

}  // namespace zqrp
