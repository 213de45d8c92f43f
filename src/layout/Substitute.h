#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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
  VariableList() = default;
  // Copies and moves start with no remembered lookups (they point into a list's own entries).
  // (A moved list's entries keep their addresses, so its set slots go with them.)
  VariableList(const VariableList& aOther)
      : fEntries(aOther.fEntries), fNextOrder(aOther.fNextOrder), fLive(aOther.fLive) {
    FindSetSlots();
  }
  VariableList(VariableList&& aOther) noexcept
      : fEntries(std::move(aOther.fEntries)),
        fSetSlots(std::move(aOther.fSetSlots)),
        fNextOrder(aOther.fNextOrder),
        fLive(aOther.fLive) {
    aOther.Forget();
  }
  VariableList& operator=(const VariableList& aOther) {
    if (this != &aOther) {
      fEntries = aOther.fEntries;
      fNextOrder = aOther.fNextOrder;
      fLive = aOther.fLive;
      fRecent = {};
      FindSetSlots();
    }
    return *this;
  }
  VariableList& operator=(VariableList&& aOther) noexcept {
    if (this != &aOther) {
      fEntries = std::move(aOther.fEntries);
      fSetSlots = std::move(aOther.fSetSlots);
      fNextOrder = aOther.fNextOrder;
      fLive = aOther.fLive;
      fRecent = {};
      aOther.Forget();
    }
    return *this;
  }
  ~VariableList() = default;

  // A variable found once, then set, read and removed without looking its name up: for the
  // names a driver sets for every line. Valid while the list is neither assigned to nor moved.
  class Handle {
   public:
    Handle() = default;

   private:
    friend class VariableList;
    explicit Handle(void* aEntry) : fEntry(aEntry) {}
    void* fEntry = nullptr;
  };
  Handle Resolve(std::string_view aName) const { return Handle(Find(aName)); }

  // Sets aName to aValue; an empty value removes the variable.
  void Set(std::string_view aName, std::string_view aValue);
  void Set(Handle aName, std::string_view aValue) { SetSlot(SlotOf(aName), aValue); }
  std::string_view Get(Handle aName) const { return SlotOf(aName).value; }
  void Remove(Handle aName) { RemoveSlot(SlotOf(aName)); }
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

  using Entry = std::pair<const std::string, Slot>;
  static Slot& SlotOf(Handle aName) { return static_cast<Entry*>(aName.fEntry)->second; }
  void SetSlot(Slot& aSlot, std::string_view aValue) {
    if (aValue.empty()) {
      RemoveSlot(aSlot);
      return;
    }
    if (aSlot.value.empty()) {
      aSlot.order = ++fNextOrder;
      ++fLive;
      // A variable set and removed on every line is listed again each time: the list is
      // rebuilt from the live slots before it outgrows the entries.
      if (fSetSlots.size() > 2 * fEntries.size()) FindSetSlots();
      fSetSlots.push_back(&aSlot);
    }
    aSlot.value.assign(aValue);
  }
  // The slots holding a value.
  void FindSetSlots() {
    fSetSlots.clear();
    for (auto& entry : fEntries) {
      if (!entry.second.value.empty()) fSetSlots.push_back(&entry.second);
    }
  }
  void RemoveSlot(Slot& aSlot) {
    if (aSlot.value.empty()) return;
    aSlot.value.clear();
    --fLive;
  }
  // Names are mostly literals of the code that sets and reads them: the entries last found for
  // a text's address and length are remembered (and checked byte for byte), which spares the
  // hashing. Entries are never erased, so the pointers stay valid.
  struct Recent {
    const char* data = nullptr;
    std::size_t size = 0;
    Entry* entry = nullptr;
  };
  // Empties a list whose entries were moved away.
  void Forget() {
    fEntries.clear();
    fSetSlots.clear();
    fRecent = {};
    fLive = 0;
  }
  // The entry of aName; an empty one is added when there is none. The remembered lookups are
  // looked for in kProbes neighbouring places, so that two names whose places coincide do not
  // keep pushing each other out.
  static constexpr std::size_t kProbes = 4;
  Entry* Find(std::string_view aName) const {
    const auto address = reinterpret_cast<std::uintptr_t>(aName.data());
    const auto first = static_cast<std::size_t>(
        ((address ^ aName.size()) * 0x9E3779B97F4A7C15ull) >> 55);  // below 512
    for (std::size_t probe = 0; probe < kProbes; ++probe) {
      const Recent& recent = fRecent[(first + probe) % fRecent.size()];
      if (!recent.entry) break;  // an empty place: the name is not remembered
      if (recent.data == aName.data() && recent.size == aName.size() &&
          SameBytes(recent.entry->first.data(), aName.data(), aName.size())) {
        return recent.entry;
      }
    }
    return FindAndRemember(aName, first);
  }
  Entry* FindAndRemember(std::string_view aName, std::size_t aFirst) const;
  // Byte-for-byte equality, eight bytes at a time (names are short).
  static bool SameBytes(const char* a, const char* b, std::size_t aSize) {
    std::size_t i = 0;
    for (; i + 8 <= aSize; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    for (; i < aSize; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  mutable std::unordered_map<std::string, Slot, NameHash, NameEqual> fEntries;
  // The slots set since the last Clear (some may have been removed since): Clear empties these
  // rather than every slot of the list.
  std::vector<Slot*> fSetSlots;
  mutable std::array<Recent, 512> fRecent{};
  mutable std::size_t fEvict = 0;  // which of the places a full neighbourhood gives up next
  std::uint64_t fNextOrder = 0;
  std::size_t fLive = 0;
};

// Replaces the placeholders "{{Name}}", "{{Name:start}}" and "{{Name:start:length}}" of aText
// by the values of aVariables. A placeholder is what the expression "{{[\s\S][^{]+}}" matches
// in the text as given (at least two characters between the braces, no "{" after the first);
// start is 1-based (default 1) and length 0 takes the rest; fields that are not numbers take
// their defaults. Each match then replaces every occurrence of its text in the result so far.
// Unknown names give the empty text; anything else stays as written. Raises Exception when the
// result grows beyond 1 MB (values that hold placeholders multiply it).
std::string SubstituteVariables(std::string_view aText, const VariableList& aVariables);
// The same into aResult, whose storage is reused.
void SubstituteVariables(std::string_view aText, const VariableList& aVariables,
                         std::string& aResult);
// The same without a copy where none is needed: aText itself when it has no placeholder, the
// variable's value when it is one placeholder and nothing else, else the result composed in
// aStorage. Valid while the variables, aText and aStorage stay as they are.
std::string_view SubstituteVariablesView(std::string_view aText, const VariableList& aVariables,
                                         std::string& aStorage);

}  // namespace zqrp::layout
