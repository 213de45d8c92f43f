#pragma once

#include <array>

namespace zqrp::platform {

// The character of each byte of a single-byte code page, as the system converts it; a byte the
// page leaves undefined stands for the code point of its own value, as Windows does. Raises
// Exception "Code page N is not available".
std::array<char32_t, 256> CodePageCharacters(int aCodePage);
// The system's ANSI code page: GetACP on Windows; 1252 on Linux, which has none.
int SystemAnsiCodePage();

}  // namespace zqrp::platform
