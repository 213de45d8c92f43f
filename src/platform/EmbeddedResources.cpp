#include "platform/EmbeddedResources.h"

#include <cctype>

namespace zqrp::platform {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Stem(std::string_view aName) {
  const auto dot = aName.rfind('.');
  return dot == std::string_view::npos ? aName : aName.substr(0, dot);
}

}  // namespace

std::optional<std::string_view> FindResource(std::string_view aName) {
  if (aName.empty()) return std::nullopt;
  const EmbeddedResource* byStem = nullptr;
  for (const EmbeddedResource* r = kEmbeddedResources; r->name; ++r) {
    if (EqualsIgnoreCase(r->name, aName)) {
      return std::string_view(reinterpret_cast<const char*>(r->data), r->size);
    }
    if (!byStem && EqualsIgnoreCase(Stem(r->name), aName)) byStem = r;
  }
  if (byStem) return std::string_view(reinterpret_cast<const char*>(byStem->data), byStem->size);
  return std::nullopt;
}

}  // namespace zqrp::platform
