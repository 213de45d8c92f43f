#include "layout/Substitute.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/Exception.h"
#include "base/TextFunctions.h"

namespace zqrp::layout {

namespace {

// A decimal field ("7", "-2", " 3"); aDefault when it is not a number.
int FieldNumber(std::string_view aText, int aDefault) {
  std::size_t pos = 0;
  while (pos < aText.size() && aText[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < aText.size() && (aText[pos] == '+' || aText[pos] == '-')) {
    negative = aText[pos++] == '-';
  }
  if (pos == aText.size()) return aDefault;
  long long value = 0;
  for (; pos < aText.size(); ++pos) {
    const char c = aText[pos];
    if (c < '0' || c > '9') return aDefault;
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return aDefault;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return aDefault;
  return static_cast<int>(value);
}

// Byte offset of the character aIndex (0-based) of a UTF-8 text; its size when beyond.
std::size_t CharacterOffset(std::string_view aUtf8, long long aIndex) {
  long long seen = 0;
  for (std::size_t i = 0; i < aUtf8.size(); ++i) {
    if ((static_cast<unsigned char>(aUtf8[i]) & 0xC0) != 0x80) {
      if (seen == aIndex) return i;
      ++seen;
    }
  }
  return aUtf8.size();
}

// The value a placeholder's inner text "name[:start[:length]]" stands for.
std::string_view PlaceholderValue(std::string_view aInner, const VariableList& aVariables) {
  const std::size_t firstColon = aInner.find(':');
  std::string_view value = aVariables.Get(aInner.substr(0, firstColon));
  if (firstColon == std::string_view::npos) return value;
  const std::string_view rest = aInner.substr(firstColon + 1);
  const std::size_t secondColon = rest.find(':');
  const int start = FieldNumber(rest.substr(0, secondColon), 1);
  int length = 0;
  if (secondColon != std::string_view::npos) {
    const std::string_view lengthField = rest.substr(secondColon + 1);
    length = FieldNumber(lengthField.substr(0, lengthField.find(':')), 0);
  }
  if (start <= 1 && length <= 0) return value;
  const long long first = start < 1 ? 0 : static_cast<long long>(start) - 1;
  const std::size_t from = CharacterOffset(value, first);
  value = value.substr(from);
  if (length > 0) value = value.substr(0, CharacterOffset(value, length));
  return value;
}

// The longest text placeholders may make.
constexpr std::size_t kMaxFilledText = std::size_t{1} << 20;

// Replaces every occurrence of aFrom in aText by aTo, left to right.
void ReplaceEvery(std::string& aText, std::string_view aFrom, std::string_view aTo,
                  std::string& aScratch) {
  std::size_t pos = aText.find(aFrom);
  if (pos == std::string::npos) return;
  aScratch.clear();
  std::size_t done = 0;
  while (pos != std::string::npos) {
    aScratch.append(aText, done, pos - done);
    aScratch.append(aTo);
    done = pos + aFrom.size();
    pos = aText.find(aFrom, done);
  }
  aScratch.append(aText, done, std::string::npos);
  aText.swap(aScratch);
}

// The end of the placeholder that starts with "{{" at aPos, or npos when none starts there:
// one character of any kind, then the longest run without "{" that is followed by "}}".
std::size_t PlaceholderEnd(std::string_view aText, std::size_t aPos) {
  if (aPos + 3 >= aText.size()) return std::string_view::npos;
  std::size_t stop = aText.find('{', aPos + 3);
  if (stop == std::string_view::npos) stop = aText.size();
  // The closing "}}" starts at k with aPos + 4 <= k and k + 2 <= stop.
  for (std::size_t k = stop; k >= aPos + 6; --k) {
    if (aText[k - 2] == '}' && aText[k - 1] == '}') return k;
  }
  return std::string_view::npos;
}

}  // namespace

namespace {

constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;

// Eight bytes of a name from aOffset (fewer at its end, the rest zero).
std::uint64_t Word(std::string_view aName, std::size_t aOffset) {
  std::uint64_t word = 0;
  std::memcpy(&word, aName.data() + aOffset, std::min<std::size_t>(8, aName.size() - aOffset));
  return word;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Words with bit 5 of every byte set: ASCII letters of either case give the same hash.
std::size_t VariableList::NameHash::operator()(std::string_view aName) const {
  std::uint64_t hash = 14695981039346656037ull ^ aName.size();
  for (std::size_t offset = 0; offset < aName.size(); offset += 8) {
    hash = (hash ^ (Word(aName, offset) | kCaseBits)) * 1099511628211ull;
    hash ^= hash >> 29;
  }
  return static_cast<std::size_t>(hash);
}

// Eight bytes at a time; bytes that differ must be the same letter in the other case.
bool VariableList::NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t offset = 0; offset < a.size(); offset += 8) {
    const std::uint64_t x = Word(a, offset);
    const std::uint64_t y = Word(b, offset);
    if (x == y) continue;
    if ((x ^ y) & ~kCaseBits) return false;
    const std::size_t end = std::min(a.size(), offset + 8);
    for (std::size_t i = offset; i < end; ++i) {
      if (a[i] != b[i] && !(IsLetter(a[i]) && IsLetter(b[i]))) return false;
    }
  }
  return true;
}

VariableList::Entry* VariableList::FindAndRemember(std::string_view aName,
                                                   std::size_t aFirst) const {
  auto found = fEntries.find(aName);
  if (found == fEntries.end()) {
    // Names read or removed before they are set get an empty entry too, so that they are
    // remembered like the others. The name is kept as first written: later lookups usually
    // spell it the same way.
    found = fEntries.emplace(std::string(aName), Slot{}).first;
  }
  // The first empty place of the neighbourhood, or else one of its places in turn.
  Recent* place = nullptr;
  for (std::size_t probe = 0; probe < kProbes && !place; ++probe) {
    Recent& recent = fRecent[(aFirst + probe) % fRecent.size()];
    if (!recent.entry) place = &recent;
  }
  if (!place) place = &fRecent[(aFirst + fEvict++ % kProbes) % fRecent.size()];
  *place = {aName.data(), aName.size(), &*found};
  return &*found;
}

void VariableList::Set(std::string_view aName, std::string_view aValue) {
  SetSlot(Find(aName)->second, aValue);
}

std::string_view VariableList::Get(std::string_view aName) const {
  return Find(aName)->second.value;
}

void VariableList::Clear() {
  // A document sets about the same variables as the one before it: keeping their slots saves
  // allocating them again. Names that were set once are few (the layout's and the driver's).
  for (Slot* slot : fSetSlots) slot->value.clear();
  fSetSlots.clear();
  fLive = 0;
}

void VariableList::Remove(std::string_view aName) {
  RemoveSlot(Find(aName)->second);
}

std::vector<std::pair<std::string, std::string>> VariableList::Entries() const {
  std::vector<const std::pair<const std::string, Slot>*> live;
  for (const auto& entry : fEntries) {
    if (!entry.second.value.empty()) live.push_back(&entry);
  }
  std::sort(live.begin(), live.end(),
            [](const auto* a, const auto* b) { return a->second.order < b->second.order; });
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(live.size());
  for (const auto* entry : live) entries.emplace_back(LowerCase(entry->first), entry->second.value);
  return entries;
}

std::string_view SubstituteVariablesView(std::string_view aText, const VariableList& aVariables,
                                         std::string& aStorage) {
  const std::size_t pos = aText.find("{{");
  if (pos == std::string_view::npos) return aText;
  if (pos == 0 && PlaceholderEnd(aText, 0) == aText.size()) {
    return PlaceholderValue(aText.substr(2, aText.size() - 4), aVariables);
  }
  SubstituteVariables(aText, aVariables, aStorage);
  return aStorage;
}

std::string SubstituteVariables(std::string_view aText, const VariableList& aVariables) {
  std::string result;
  SubstituteVariables(aText, aVariables, result);
  return result;
}

void SubstituteVariables(std::string_view aText, const VariableList& aVariables,
                         std::string& aResult) {
  std::size_t pos = aText.find("{{");
  if (pos == 0 && PlaceholderEnd(aText, 0) == aText.size()) {
    // The usual item: one placeholder and nothing else, which becomes the value.
    aResult.assign(PlaceholderValue(aText.substr(2, aText.size() - 4), aVariables));
    return;
  }
  aResult.assign(aText);
  if (pos == std::string_view::npos) return;
  std::string& result = aResult;
  std::string scratch;
  while (pos != std::string_view::npos) {
    const std::size_t end = PlaceholderEnd(aText, pos);
    if (end == std::string_view::npos) {
      pos = aText.find("{{", pos + 1);
      continue;
    }
    const std::string_view match = aText.substr(pos, end - pos);
    const std::string_view value = PlaceholderValue(match.substr(2, match.size() - 4), aVariables);
    ReplaceEvery(result, match, value, scratch);
    // Values that hold placeholders are filled in turn: each pass can multiply the text, and
    // values come from requests. A text no receipt needs stops it.
    if (result.size() > kMaxFilledText) {
      throw Exception("A text of more than " + std::to_string(kMaxFilledText / (1 << 20)) +
                      " MB after its placeholders were filled");
    }
    pos = aText.find("{{", end);
  }
}

}  // namespace zqrp::layout
