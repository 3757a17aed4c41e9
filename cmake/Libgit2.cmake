# libgit2, which check uses to read git's ignore rules: its headers at build
# time, and its soname (QUORNEL_LIBGIT2_SONAME) for loading it at run time
# when a folder is first walked, and the Debian package that holds it
# (QUORNEL_LIBGIT2_PACKAGE, empty where dpkg does not know the file).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBGIT2 REQUIRED libgit2)
find_library(QUORNEL_LIBGIT2_LIBRARY NAMES git2 HINTS ${LIBGIT2_LIBRARY_DIRS} REQUIRED)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${QUORNEL_LIBGIT2_LIBRARY} OUTPUT_VARIABLE QUORNEL_LIBGIT2_HEADERS)
string(REGEX MATCH "SONAME +([^ \n]+)" QUORNEL_LIBGIT2_MATCH "${QUORNEL_LIBGIT2_HEADERS}")
set(QUORNEL_LIBGIT2_SONAME "${CMAKE_MATCH_1}")
if(NOT QUORNEL_LIBGIT2_SONAME)
  message(FATAL_ERROR "no SONAME found in ${QUORNEL_LIBGIT2_LIBRARY}")
endif()
get_filename_component(QUORNEL_LIBGIT2_DIR ${QUORNEL_LIBGIT2_LIBRARY} DIRECTORY)
get_filename_component(QUORNEL_LIBGIT2_RUNTIME ${QUORNEL_LIBGIT2_DIR}/${QUORNEL_LIBGIT2_SONAME} REALPATH)
execute_process(COMMAND dpkg-query -S ${QUORNEL_LIBGIT2_RUNTIME} OUTPUT_VARIABLE QUORNEL_LIBGIT2_OWNER
                ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[^:]+" QUORNEL_LIBGIT2_PACKAGE "${QUORNEL_LIBGIT2_OWNER}")
