# The development kit of the Windows build: the import library of
# Quornel.dll, the TextUnits headers and a CMake package, so that a Windows
# C++ program links the interface the DLL exports. Installed only on request
# (it is not what a user copies into a host's plug-in folder):
#   cmake --install build/windows-x64 --component development --prefix <dir>
include(${CMAKE_SOURCE_DIR}/cmake/TextUnitsHeaders.cmake)
include(CMakePackageConfigHelpers)

set(QUORNEL_DLL_DESTINATION ".")
set(QUORNEL_IMPORT_LIBRARY "$<TARGET_LINKER_FILE_NAME:Quornel>")
install(FILES $<TARGET_LINKER_FILE:Quornel> DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
quornel_textunits_headers(QUORNEL_PUBLIC_HEADERS)
foreach(header IN LISTS QUORNEL_PUBLIC_HEADERS)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION include/${dir} COMPONENT development EXCLUDE_FROM_ALL)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TextUnitsConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/TextUnitsConfig.cmake.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/TextUnitsConfig.cmake
     INPUT ${CMAKE_BINARY_DIR}/package/TextUnitsConfig.cmake.configured)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/TextUnitsConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/TextUnitsConfig.cmake
              ${CMAKE_BINARY_DIR}/package/TextUnitsConfigVersion.cmake
        DESTINATION lib/cmake/TextUnits COMPONENT development EXCLUDE_FROM_ALL)
install(TARGETS Quornel RUNTIME DESTINATION ${QUORNEL_DLL_DESTINATION} COMPONENT development EXCLUDE_FROM_ALL)
