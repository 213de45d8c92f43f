#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zqrp::layout {

// The variables a document is printed with, in the order they were first set. Names are kept
// lower-cased and read without regard to case; a variable is either absent or not empty.
class VariableList {
 public:
  // Sets aName to aValue; an empty value removes the variable.
  void Set(std::string_view aName, std::string_view aValue);
  // The value of aName; the empty text when absent.
  std::string_view Get(std::string_view aName) const;
  bool Contains(std::string_view aName) const;
  void Remove(std::string_view aName);
  void Clear() { fEntries.clear(); }
  bool Empty() const { return fEntries.empty(); }
  // (lower-cased name, value) pairs in order.
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return fEntries; }

 private:
  std::vector<std::pair<std::string, std::string>>::const_iterator Find(
      std::string_view aName) const;

  std::vector<std::pair<std::string, std::string>> fEntries;
};

// Replaces the placeholders "{{Name}}", "{{Name:start}}" and "{{Name:start:length}}" of aText
// by the values of aVariables. A placeholder is what the expression "{{[\s\S][^{]+}}" matches
// in the text as given (at least two characters between the braces, no "{" after the first);
// start is 1-based (default 1) and length 0 takes the rest; fields that are not numbers take
// their defaults. Each match then replaces every occurrence of its text in the result so far.
// Unknown names give the empty text; anything else stays as written.
std::string SubstituteVariables(std::string_view aText, const VariableList& aVariables);

}  // namespace zqrp::layout
