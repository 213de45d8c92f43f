#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zqrp {

// Base64 of the standard alphabet (A-Z a-z 0-9 + /) with "=" padding, in one line.
std::string Base64Encode(std::span<const unsigned char> aBytes);
std::string Base64Encode(std::string_view aBytes);

// The bytes of a Base64 text as Base64Encode writes it: the standard alphabet, padded to a
// multiple of four characters, no other characters. Nothing for any other text.
std::optional<std::vector<unsigned char>> Base64Decode(std::string_view aText);

}  // namespace zqrp
