/*
 * Encodes bytes as padded standard Base64 and decodes strictly. Decoding rejects a length that is
 * not a multiple of four, characters outside the alphabet (including '=' anywhere but the final
 * padding) and non-zero leftover bits. The decode table is built at compile time from the
 * alphabet.
 */
#include "base/Base64.h"

#include <array>
#include <cstdint>

namespace zqrp {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::span<const unsigned char> aBytes) {
  // The output is pre-filled with '=' at its final size, so padding needs no extra step: 4 bytes
  // give 8 characters, the last two '='.
  std::string out((aBytes.size() + 2) / 3 * 4, kPad);
  const std::size_t whole = aBytes.size() / 3 * 3;
  char* dst = out.data();
  for (std::size_t i = 0; i < whole; i += 3) {
    const std::uint32_t v =
        (std::uint32_t{aBytes[i]} << 16) | (std::uint32_t{aBytes[i + 1]} << 8) | aBytes[i + 2];
    *dst++ = kAlphabet[v >> 18];
    *dst++ = kAlphabet[(v >> 12) & 0x3F];
    *dst++ = kAlphabet[(v >> 6) & 0x3F];
    *dst++ = kAlphabet[v & 0x3F];
  }
  // One leftover byte writes two digits and keeps "=="; two leftover bytes write three digits and
  // keep one "=".
  const std::size_t rest = aBytes.size() - whole;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{aBytes[whole]} << 16;
    if (rest == 2) v |= std::uint32_t{aBytes[whole + 1]} << 8;
    *dst++ = kAlphabet[v >> 18];
    *dst++ = kAlphabet[(v >> 12) & 0x3F];
    if (rest == 2) *dst = kAlphabet[(v >> 6) & 0x3F];
  }
  return out;
}

std::string Base64Encode(std::string_view aBytes) {
  return Base64Encode(
      std::span(reinterpret_cast<const unsigned char*>(aBytes.data()), aBytes.size()));
}

std::optional<std::vector<unsigned char>> Base64Decode(std::string_view aText) {
  if (aText.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text here has at least four characters, so the index size - 2 is valid.
  if (!aText.empty() && aText.back() == kPad) padding = aText[aText.size() - 2] == kPad ? 2 : 1;
  std::vector<unsigned char> out;
  out.reserve(aText.size() / 4 * 3 - padding);
  for (std::size_t i = 0; i < aText.size(); i += 4) {
    const bool last = i + 4 == aText.size();
    // Only the final group may carry padding; a '=' in an earlier group hits kInvalid.
    const std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t d = 0;
      if (k < digits) {
        d = kDecodeTable[static_cast<unsigned char>(aText[i + k])];
        if (d == kInvalid) return std::nullopt;
      }
      // Padded positions shift in zeros so the bytes keep their places in the 24-bit group.
      v = (v << 6) | d;
    }
    out.push_back(static_cast<unsigned char>(v >> 16));
    if (digits > 2) out.push_back(static_cast<unsigned char>(v >> 8));
    if (digits > 3) out.push_back(static_cast<unsigned char>(v));
    // The bits a padded group leaves over are zero in the encoded form.
    if ((digits == 2 && (v & 0xFFFF) != 0) || (digits == 3 && (v & 0xFF) != 0)) {
      return std::nullopt;
    }
  }
  // An empty text decodes to an empty vector, not to nothing.
  return out;
}

}  // namespace zqrp
