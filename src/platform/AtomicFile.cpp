#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/AtomicFilePlacing.h"
#include "platform/Utf8Path.h"

namespace zqrp::platform {

namespace {

// "<file>.<digits>.<digits>.<16 hex digits>.tmp", as PlaceFile names its temporary files.
bool IsTemporaryFileName(std::string_view aName) {
  constexpr std::string_view kSuffix = ".tmp";
  if (aName.size() <= kSuffix.size() || !aName.ends_with(kSuffix)) return false;
  aName.remove_suffix(kSuffix.size());
  const auto part = [&aName](auto aAllowed, std::size_t aMinimum, std::size_t aMaximum) {
    const auto dot = aName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view text = aName.substr(dot + 1);
    aName = aName.substr(0, dot);
    return text.size() >= aMinimum && text.size() <= aMaximum &&
           std::all_of(text.begin(), text.end(), aAllowed);
  };
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return part(hex, 16, 16) && part(digit, 1, 10) && part(digit, 1, 10) && !aName.empty();
}

}  // namespace

int RemoveAbandonedTemporaryFiles(const std::filesystem::path& aFolder, std::chrono::seconds aAge) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(aFolder, error), end; !error && it != end; it.increment(error)) {
    if (!IsTemporaryFileName(platform::PathText(it->path().filename()))) continue;
    std::error_code ignored;
    const auto changed = fs::last_write_time(it->path(), ignored);
    if (ignored || now - changed < aAge || !it->is_regular_file(ignored)) continue;
    if (fs::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

void TemporaryFileSweeper::Written(const std::filesystem::path& aFolder) {
  const auto now = std::chrono::steady_clock::now();
  auto [next, first] = fNextSweep.try_emplace(aFolder, now);
  if (!first && now < next->second) return;
  next->second = now + fInterval;
  RemoveAbandonedTemporaryFiles(aFolder);
}

std::filesystem::path TemporaryFileName(const std::filesystem::path& aPath,
                                        unsigned long aProcessId, std::uint64_t aTag) {
  static std::atomic<unsigned> sequence{0};
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(aTag));
  std::filesystem::path temporary = aPath;
  temporary +=
      "." + std::to_string(aProcessId) + "." + std::to_string(++sequence) + "." + tag + ".tmp";
  return temporary;
}

void WriteFileAtomically(const std::filesystem::path& aPath, std::string_view aContents) {
  PlaceFile(aPath, aContents, true, FileDurability::kContentsAndName);
}

bool WriteNewFileAtomically(const std::filesystem::path& aPath, std::string_view aContents,
                            FileDurability aDurability) {
  return PlaceFile(aPath, aContents, false, aDurability);
}

}  // namespace zqrp::platform
