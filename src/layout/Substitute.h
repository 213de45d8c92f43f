#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zqrp::layout {

// The variables a document is printed with, in the order they were first set. Names are kept
// lower-cased and read without regard to case; a variable is either absent or not empty.
// Lookups hash the name without regard to case and allocate nothing; a removed variable keeps
// its slot, so that setting it again reuses its storage.
class VariableList {
 public:
  // Sets aName to aValue; an empty value removes the variable.
  void Set(std::string_view aName, std::string_view aValue);
  // The value of aName; the empty text when absent.
  std::string_view Get(std::string_view aName) const;
  bool Contains(std::string_view aName) const { return !Get(aName).empty(); }
  void Remove(std::string_view aName);
  // Removes every variable; their slots stay for the next document.
  void Clear();
  bool Empty() const { return fLive == 0; }
  // (lower-cased name, value) pairs in the order the variables were set.
  std::vector<std::pair<std::string, std::string>> Entries() const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view aName) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct Slot {
    std::string value;  // empty: removed
    std::uint64_t order = 0;
  };

  std::unordered_map<std::string, Slot, NameHash, NameEqual> fEntries;
  std::uint64_t fNextOrder = 0;
  std::size_t fLive = 0;
};

// Replaces the placeholders "{{Name}}", "{{Name:start}}" and "{{Name:start:length}}" of aText
// by the values of aVariables. A placeholder is what the expression "{{[\s\S][^{]+}}" matches
// in the text as given (at least two characters between the braces, no "{" after the first);
// start is 1-based (default 1) and length 0 takes the rest; fields that are not numbers take
// their defaults. Each match then replaces every occurrence of its text in the result so far.
// Unknown names give the empty text; anything else stays as written.
std::string SubstituteVariables(std::string_view aText, const VariableList& aVariables);
// The same into aResult, whose storage is reused.
void SubstituteVariables(std::string_view aText, const VariableList& aVariables,
                         std::string& aResult);

}  // namespace zqrp::layout
