#include "base/XmlLookup.h"

#include <cstring>

namespace zqrp {

namespace {

std::uint32_t Hash(const char* aName) {
  std::uint32_t hash = 2166136261u;
  for (; *aName; ++aName) hash = (hash ^ static_cast<unsigned char>(*aName)) * 16777619u;
  return hash;
}

}  // namespace

kXmlLookup kXmlLookup::Indexed(const pugi::xml_node& aElement) {
  kXmlLookup lookup(aElement);
  for (pugi::xml_node child = aElement.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (lookup.fCount == kMaxIndexed) return kXmlLookup(aElement);  // too many: plain lookups
    // Entries stay in document order, so the first match of a name is its first element.
    lookup.fEntries[lookup.fCount++] = {0, child.name(), child.internal_object()};
  }
  // Few children are compared by name directly; more are hashed once here.
  if (lookup.fCount > kDirectScan) {
    for (std::size_t i = 0; i < lookup.fCount; ++i) {
      lookup.fEntries[i].hash = Hash(lookup.fEntries[i].name);
    }
  }
  lookup.fIndexed = true;
  return lookup;
}

pugi::xml_node kXmlLookup::child(const char* aName) const {
  if (!fIndexed) return fElement.child(aName);
  if (fCount <= kDirectScan) {
    for (std::size_t i = 0; i < fCount; ++i) {
      const char* name = fEntries[i].name;
      if (name[0] == aName[0] && std::strcmp(name, aName) == 0) {
        return pugi::xml_node(fEntries[i].node);
      }
    }
    return {};
  }
  const std::uint32_t hash = Hash(aName);
  for (std::size_t i = 0; i < fCount; ++i) {
    if (fEntries[i].hash == hash && std::strcmp(fEntries[i].name, aName) == 0) {
      return pugi::xml_node(fEntries[i].node);
    }
  }
  return {};
}

}  // namespace zqrp
