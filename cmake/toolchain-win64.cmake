# Cross-building for 64-bit Windows (x86_64) with Debian's mingw-w64.
set(ZQRP_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
