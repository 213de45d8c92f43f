# Cross-building for 32-bit Windows (i686) with Debian's mingw-w64.
set(ZQRP_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
