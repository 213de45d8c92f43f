#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/TextFunctions.h"

namespace zqrp {

// A dictionary that owns its entries and keeps them in insertion order. Keys are compared
// exactly; FindNoCase lower-cases the requested name first (the keys are stored lower-cased).
template <class T>
class kLayoutDictionary {
 public:
  using Items = std::vector<std::unique_ptr<T>>;

  kLayoutDictionary() = default;
  kLayoutDictionary(const kLayoutDictionary&) = delete;
  kLayoutDictionary& operator=(const kLayoutDictionary&) = delete;
  kLayoutDictionary(kLayoutDictionary&&) noexcept = default;
  kLayoutDictionary& operator=(kLayoutDictionary&&) noexcept = default;

  // Adds aItem under aKey; false (and aItem dropped) when the key is present.
  bool Add(std::string aKey, std::unique_ptr<T> aItem) {
    const auto [position, added] = fIndex.try_emplace(std::move(aKey), aItem.get());
    if (!added) return false;
    fItems.push_back(std::move(aItem));
    return true;
  }

  T* Find(std::string_view aKey) const {
    const auto position = fIndex.find(aKey);
    return position == fIndex.end() ? nullptr : position->second;
  }

  T* FindNoCase(std::string_view aName) const {
    for (const char c : aName) {
      if (c >= 'A' && c <= 'Z') return Find(LowerCase(aName));
    }
    return Find(aName);
  }

  void Clear() {
    fIndex.clear();
    fItems.clear();
  }

  std::size_t Count() const { return fItems.size(); }
  bool Empty() const { return fItems.empty(); }
  const Items& InOrder() const { return fItems; }
  typename Items::const_iterator begin() const { return fItems.begin(); }
  typename Items::const_iterator end() const { return fItems.end(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view aKey) const noexcept {
      return std::hash<std::string_view>{}(aKey);
    }
  };

  Items fItems;
  std::unordered_map<std::string, T*, Hash, std::equal_to<>> fIndex;
};

}  // namespace zqrp
