# Cross-compiling for 32-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-i686-posix).
#   cmake --preset windows-x86
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUORNEL_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# The test programs run under Wine (Debian's wine command, which picks the
# 32-bit loader of wine32:i386). tools/windows_tests.sh sets up a scratch prefix.
find_program(QUORNEL_WINE NAMES wine)
if(QUORNEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORNEL_WINE})
endif()
