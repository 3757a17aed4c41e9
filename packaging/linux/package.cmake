# The Linux packages, from what cmake --install puts in place:
#   (cd build/default && cpack -G DEB)                          quornel_<version>_<arch>.deb
#   (cd build/default && cpack --config CPackSourceConfig.cmake)  quornel-<version>-Source.tar.gz
# Included by the top-level CMakeLists.txt when not WIN32 (Windows has
# packaging/windows/package.cmake).
set(CPACK_PACKAGE_NAME quornel)
set(CPACK_PACKAGE_VENDOR "Quornel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unicode correction filters for Japanese text")
set(CPACK_PACKAGE_DESCRIPTION
    "quornel filters Japanese text through the Quornel plug-in: CP932 and JIS X 0208/0213 \
mapping fixes, NFC/NFD and Shift_JIS fixes; it also checks files for text that will break. \
The package carries the plug-in Quornel.so and the TextUnits headers, pkg-config file and \
CMake package for programs that link it.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quornel)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quornel_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quornel developers <maintainers@users.noreply.c-seed-ad765c57.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the dependencies it sees linked (ICU, ncurses, ...);
# libgit2, which quornel loads when check first walks a folder, is named
# here. The .deb
# installs under /usr, CPack's default for DEB; the source tarball keeps the
# source tree's own layout.

include(${CMAKE_SOURCE_DIR}/cmake/Libgit2.cmake)
if(QUORNEL_LIBGIT2_PACKAGE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUORNEL_LIBGIT2_PACKAGE}")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME quornel-${PROJECT_VERSION}-Source)
set(CPACK_SOURCE_IGNORE_FILES "^${CMAKE_SOURCE_DIR}/build/" "/\\\\.git/" "/\\\\.git$" "/__pycache__/")
include(CPack)
