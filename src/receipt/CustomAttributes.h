#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zqrp {

// Free name=value attributes of a receipt line, tax line or payment line, in insertion order;
// names compare without regard to case.
class kCustomAttributes {
 public:
  using Entry = std::pair<std::string, std::string>;

  // The value of the first entry named aName; empty when there is none.
  std::string Get(std::string_view aName) const;
  bool Exists(std::string_view aName) const;
  // Sets the first entry named aName (the name kept as passed) or appends one; an empty value
  // removes the entry.
  void Set(std::string_view aName, std::string_view aValue);
  // Appends an entry as read from a request, duplicates included.
  void Append(std::string aName, std::string aValue) {
    fEntries.emplace_back(std::move(aName), std::move(aValue));
  }

  const std::vector<Entry>& Entries() const { return fEntries; }
  bool Empty() const { return fEntries.empty(); }
  friend bool operator==(const kCustomAttributes&, const kCustomAttributes&) = default;

 private:
  const Entry* Find(std::string_view aName) const;
  std::vector<Entry> fEntries;
};

}  // namespace zqrp
