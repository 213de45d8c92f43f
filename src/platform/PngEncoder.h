#pragma once

// PNG files made with libpng, on every system, for the platform's pictures.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zqrp::platform {

struct PngFormat {
  int width = 0;
  int height = 0;
  int bitDepth = 8;
  int colorType = 0;             // a PNG_COLOR_TYPE_* value of libpng
  int compressionLevel = -1;     // zlib's level; -1 its default
  bool unfiltered = false;       // no row filters instead of libpng's choice
  bool whiteBackground = false;  // a bKGD chunk of white
};

// Encodes the rows aRow fills (row y into a buffer of the row's bytes), or nullopt with
// aOutOfMemory set when libpng cannot start, unset when it fails while encoding.
std::optional<std::vector<std::uint8_t>> EncodePng(
    const PngFormat& aFormat, const std::function<void(int, std::uint8_t*)>& aRow,
    bool& aOutOfMemory);

}  // namespace zqrp::platform
