# The Windows package: a folder (cmake --install) and a zip (cpack) holding
# what a user copies into the host application's folders: Quornel.dll,
# Quornel.chm and README.txt, which says where each one goes.
#
# Included by the top-level CMakeLists.txt on WIN32 once the target Quornel
# (the plug-in DLL) exists. The help file comes from the target quornel_chm
# (resources/chm/) when chmcmd was found; without it the package has no help.
#
#   cmake --install build/windows-x64 --prefix dist/Quornel
#   (cd build/windows-x64 && cpack)      # Quornel-<version>-win64.zip

# The DLL alone (RUNTIME): a host loads it by path, and the import library
# a MinGW build also makes is of no use to anyone copying the plug-in.
install(TARGETS Quornel RUNTIME DESTINATION .)

set(QUORNEL_CHM_FILE ${CMAKE_BINARY_DIR}/chm/Quornel.chm)
install(FILES ${QUORNEL_CHM_FILE} DESTINATION . OPTIONAL)
install(CODE "
  if(NOT EXISTS \"${QUORNEL_CHM_FILE}\")
    message(WARNING \"Quornel.chm was not built (chmcmd, Debian: fp-utils, not found): \"
                    \"the package has no help file\")
  endif()")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quornel)
set(CPACK_PACKAGE_VENDOR "Quornel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_PACKAGE_FILE_NAME Quornel-${PROJECT_VERSION}-win64)
else()
  set(CPACK_PACKAGE_FILE_NAME Quornel-${PROJECT_VERSION}-win32)
endif()
# One folder inside the zip, named like the zip, so that extracting it
# leaves the three files together.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Without the debugging information of a RelWithDebInfo build (most of the
# DLL's size), as cmake --install --strip does for the folder.
set(CPACK_STRIP_FILES ON)
include(CPack)
