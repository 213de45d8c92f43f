#include <windows.h>
// after windows.h
#include <oleauto.h>

#include <limits>

#include "platform/BstrMemory.h"

namespace zqrp::platform {

char16_t* AllocateBstr(const char16_t* aText, std::size_t aLength) {
  if (aLength > (std::numeric_limits<std::uint32_t>::max() - 8) / 2) return nullptr;
  return reinterpret_cast<char16_t*>(
      SysAllocStringLen(reinterpret_cast<const wchar_t*>(aText), static_cast<UINT>(aLength)));
}

char16_t* AllocateBstrUnits(std::size_t aLength) {
  // SysAllocStringLen leaves the units of a null text as they are and sets the zero unit.
  return AllocateBstr(nullptr, aLength);
}

void FreeBstrMemory(char16_t* aText) {
  SysFreeString(reinterpret_cast<BSTR>(aText));
}

std::uint32_t BstrBytes(const char16_t* aText) {
  return SysStringByteLen(reinterpret_cast<BSTR>(const_cast<char16_t*>(aText)));
}

}  // namespace zqrp::platform
