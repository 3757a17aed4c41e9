# What the two mingw-w64 toolchains share; each of them sets
# QUORNEL_MINGW_TRIPLET (x86_64-w64-mingw32 or i686-w64-mingw32) and includes
# this file. Debian's packages g++-mingw-w64-x86-64-posix and
# g++-mingw-w64-i686-posix bring the compilers: the posix thread model ones,
# whose libstdc++ has std::thread and std::mutex on winpthreads.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUORNEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORNEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORNEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${QUORNEL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${QUORNEL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

# Headers and import libraries from the mingw-w64 tree only; build tools
# (python3 for the generators, for instance) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORNEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The plug-in DLL must load in a host that ships none of the compiler's
# runtime DLLs (libgcc_s_*.dll, libstdc++-6.dll, libwinpthread-1.dll), so the
# final module links all three in statically: -static makes the link take the
# static archive of every library that has one (the system's own DLLs come
# through import archives either way). Taking winpthread whole instead would
# bring its version resource in, which clashes with the module's own. The
# DLL's target applies these with target_link_options; the static libraries
# need none of it.
set(QUORNEL_WINDOWS_STATIC_RUNTIME_LINK_OPTIONS -static -static-libgcc -static-libstdc++)
