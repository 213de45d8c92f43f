/*
 * Looks up, reads and changes the name=value entries of an attribute list by a linear search that
 * matches names with SameText, so when names repeat, the first matching entry wins.
 */
#include "receipt/CustomAttributes.h"

#include <algorithm>

#include "base/TextFunctions.h"

namespace zqrp {

const kCustomAttributes::Entry* kCustomAttributes::Find(std::string_view aName) const {
  const auto it = std::find_if(fEntries.begin(), fEntries.end(),
                               [&](const Entry& e) { return SameText(e.first, aName); });
  return it == fEntries.end() ? nullptr : &*it;
}

std::string kCustomAttributes::Get(std::string_view aName) const {
  const Entry* entry = Find(aName);
  return entry ? entry->second : std::string();
}

bool kCustomAttributes::Exists(std::string_view aName) const {
  return Find(aName) != nullptr;
}

void kCustomAttributes::Set(std::string_view aName, std::string_view aValue) {
  const auto it = std::find_if(fEntries.begin(), fEntries.end(),
                               [&](const Entry& e) { return SameText(e.first, aName); });
  // An empty value deletes instead of storing, so Exists then turns false. Only the first match is
  // erased: a later duplicate added by Append stays and becomes the one Get returns.
  if (aValue.empty()) {
    if (it != fEntries.end()) fEntries.erase(it);
  } else if (it != fEntries.end()) {
    it->second = aValue;
  } else {
    fEntries.emplace_back(std::string(aName), std::string(aValue));
  }
}

}  // namespace zqrp
