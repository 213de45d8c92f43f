#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "receipt/krptUtil.h"

namespace zqrp {

// One child element a request object reads: its name, how its text is read into the object,
// and what the object gets when the element is absent (nothing when absent is null).
template <typename T>
struct kField {
  using Reader = void (*)(T& aTarget, const pugi::xml_node& aElement, const char* aName);
  using Default = void (*)(T& aTarget);
  const char* name;
  Reader read;
  Default absent = nullptr;
};

// Field names are short: compared in place rather than through a library call.
inline bool SameFieldName(const char* aField, const char* aName) {
  while (*aField == *aName) {
    if (*aField == '\0') return true;
    ++aField;
    ++aName;
  }
  return false;
}

// Reads the child elements of aElement into aTarget in one walk over them: each child whose
// name a field has is read by that field, the first child of a name only, as a lookup by name
// would find it; other children are left alone. Fields without a child get their default.
// The names of a list are distinct, and requests give their children mostly in the list's
// order: each child's field is looked for from the one after the last found, around the list.
template <typename T, std::size_t N>
void ReadFields(const pugi::xml_node& aElement, const std::array<kField<T>, N>& aFields,
                T& aTarget) {
  static_assert(N <= 64, "one bit a field");
  std::uint64_t seen = 0;
  std::size_t next = 0;
  for (pugi::xml_node child = aElement.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    std::size_t i = next;
    for (std::size_t tried = 0; tried < N; ++tried, i = i + 1 == N ? 0 : i + 1) {
      const char* field = aFields[i].name;
      if (!SameFieldName(field, name)) continue;
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (!(seen & bit)) {
        seen |= bit;
        aFields[i].read(aTarget, child, field);
      }
      next = i + 1 == N ? 0 : i + 1;
      break;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (aFields[i].absent && !(seen & (std::uint64_t{1} << i))) aFields[i].absent(aTarget);
  }
}

// Readers of the usual kinds into a member of T.
template <typename T>
struct kFieldReaders {
  template <auto Member>
  static void String(T& aTarget, const pugi::xml_node& aElement, const char* aName) {
    krptUtil::ElementAsString(aElement, aName, aTarget.*Member);
  }
  template <auto Member>
  static void Amount(T& aTarget, const pugi::xml_node& aElement, const char* aName) {
    aTarget.*Member = krptUtil::ElementAsCurrency(aElement, aName);
  }
  template <auto Member>
  static void Boolean(T& aTarget, const pugi::xml_node& aElement, const char* aName) {
    aTarget.*Member = krptUtil::ElementAsBoolean(aElement, aName);
  }
  template <auto Member>
  static void Date(T& aTarget, const pugi::xml_node& aElement, const char* aName) {
    aTarget.*Member = krptUtil::ElementAsDate(aElement, aName);
  }
  template <auto Member>
  static void DateTime(T& aTarget, const pugi::xml_node& aElement, const char* aName) {
    aTarget.*Member = krptUtil::ElementAsDateTime(aElement, aName);
  }
  // Sets a member to aValue when its element is absent.
  template <auto Member, auto Value>
  static void Set(T& aTarget) {
    aTarget.*Member = Value;
  }
};

}  // namespace zqrp
