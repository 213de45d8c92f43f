#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zqrp::platform {

// One file of resources/, compiled into the library.
struct EmbeddedResource {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// The table the build generates; it ends with an entry whose name is null.
extern const EmbeddedResource kEmbeddedResources[];

// A built-in resource by file name, compared without regard to case; a name without extension
// also matches a file of that stem ("DOCUMENTLAYOUT" finds "DocumentLayout.xml").
std::optional<std::string_view> FindResource(std::string_view aName);

}  // namespace zqrp::platform
