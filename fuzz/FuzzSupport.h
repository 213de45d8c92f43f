#pragma once

// Shared by the fuzz targets: the input as text, and the failures a parser may answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Exception.h"

namespace zqrp::fuzz {

inline std::string_view Text(const std::uint8_t* aData, std::size_t aSize) {
  return {reinterpret_cast<const char*>(aData), aSize};
}

// Runs aCall; the library's own failure (zqrp::Exception) is an answer, anything else escapes
// and is reported by the fuzzer.
template <typename Call>
void Answer(Call&& aCall) {
  try {
    aCall();
  } catch (const Exception&) {
  }
}

}  // namespace zqrp::fuzz
