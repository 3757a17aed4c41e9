# Cross-compiling for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix).
#   cmake --preset windows-x64
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORNEL_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# The test programs run under Wine's 64-bit loader; Debian's wine64 package
# puts it outside PATH. tools/windows_tests.sh sets up a scratch prefix.
find_program(QUORNEL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QUORNEL_WINE64 NAMES wine64)
if(QUORNEL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORNEL_WINE64})
endif()
