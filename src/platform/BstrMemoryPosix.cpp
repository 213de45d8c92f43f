/*
 * Builds BSTR blocks with malloc: a 32-bit byte count sits just before the units, followed by the
 * units and a zero unit. Every function finds the block's start by stepping back over that count.
 */
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/BstrMemory.h"

namespace zqrp::platform {

char16_t* AllocateBstrUnits(std::size_t aLength) {
  // The limit keeps the byte count, the header and the terminator within 32 bits, so the stored
  // count never wraps.
  if (aLength > (std::numeric_limits<std::uint32_t>::max() - 8) / 2) return nullptr;
  const std::size_t bytes = aLength * 2;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + 2));
  if (!block) return nullptr;
  // The count leaves out the terminator: 3 units store 6.
  const auto count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &count, sizeof count);
  auto* text = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
  text[aLength] = u'\0';
  return text;
}

char16_t* AllocateBstr(const char16_t* aText, std::size_t aLength) {
  char16_t* const text = AllocateBstrUnits(aLength);
  if (!text) return nullptr;
  if (aText) {
    std::memcpy(text, aText, aLength * 2);
  } else {
    std::memset(text, 0, aLength * 2);
  }
  return text;
}

void FreeBstrMemory(char16_t* aText) {
  // Frees from the malloc'd start, four bytes before the text; a null text is ignored.
  if (aText) std::free(reinterpret_cast<unsigned char*>(aText) - sizeof(std::uint32_t));
}

std::uint32_t BstrBytes(const char16_t* aText) {
  if (!aText) return 0;
  std::uint32_t count = 0;
  std::memcpy(&count, reinterpret_cast<const unsigned char*>(aText) - sizeof count, sizeof count);
  return count;
}

}  // namespace zqrp::platform
