#pragma once

#include <cstddef>
#include <cstdint>

namespace zqrp::platform {

// The system's BSTR allocator: a 32-bit byte count, the UTF-16 units and a zero unit in one
// block, the pointer addressing the first unit. On Linux the block comes from malloc (plug-ins
// and callers free it with free() of the whole block); on Windows from OleAut32
// (SysAllocStringLen, SysFreeString), as every Windows program expects.
//
// A new BSTR of aLength units copied from aText; null when the size does not fit or memory runs
// out. For a null aText the units are zeroed here, and left as the system's SysAllocStringLen
// leaves them (not initialised) on Windows: no caller may rely on their value.
char16_t* AllocateBstr(const char16_t* aText, std::size_t aLength);
// A new BSTR of aLength units for the caller to fill (only the zero unit after them is set): no
// pass over units that are written next. Null as AllocateBstr.
char16_t* AllocateBstrUnits(std::size_t aLength);
void FreeBstrMemory(char16_t* aText);
// The byte count of a BSTR; 0 for a null one.
std::uint32_t BstrBytes(const char16_t* aText);

}  // namespace zqrp::platform
