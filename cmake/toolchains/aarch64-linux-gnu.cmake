# Cross-compiling for 64-bit Arm Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu) against the multiarch arm64 libraries
# (libicu-dev:arm64, libgtest-dev:arm64, libncurses-dev:arm64 in
# /usr/lib/aarch64-linux-gnu). Programs built here run under qemu-user:
# CMake prefixes the emulator to the test commands and to the test discovery
# that runs at build time. tools/cross_test_aarch64.sh sets all of it up.
#   cmake --preset aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and CMake packages come from the cross toolchain's own
# tree or from the multiarch arm64 ones (/usr/lib/aarch64-linux-gnu, found
# under the root "/" through CMAKE_LIBRARY_ARCHITECTURE); build tools from the
# build machine. The build machine's own library directories are never searched.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu
                      /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config (FindCurses asks it for ncursesw's flags) reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# qemu-user runs what was built. The loader and the C library must come from
# one package: libicu-dev:arm64 brings the multiarch libc6:arm64, whose loader
# /lib/ld-linux-aarch64.so.1 the programs name and which finds the arm64
# libraries in /usr/lib/aarch64-linux-gnu, so the prefix is "/" (no path
# remapping, as the binfmt handler of qemu-user-binfmt runs them). With
# -L /usr/aarch64-linux-gnu qemu would take the cross package's older loader
# but still the multiarch libc.so.6, a mismatched pair. A machine with only the
# cross libc (no multiarch arm64 packages) sets QUORNEL_QEMU_LD_PREFIX to
# /usr/aarch64-linux-gnu.
if(EXISTS /usr/lib/aarch64-linux-gnu/libc.so.6)
  set(_quornel_ld_prefix /)
else()
  set(_quornel_ld_prefix /usr/aarch64-linux-gnu)
endif()
set(QUORNEL_QEMU_LD_PREFIX ${_quornel_ld_prefix} CACHE PATH "qemu-aarch64 -L: where the arm64 loader and libraries lie")
find_program(QUORNEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORNEL_QEMU_AARCH64} -L ${QUORNEL_QEMU_LD_PREFIX})
