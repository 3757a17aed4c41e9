# The header-only libraries the engine, the language server and the command
# line use (nlohmann-json3-dev, libtomlplusplus-dev, libcli11-dev), for the
# mingw-w64 build, which finds nothing outside the mingw-w64 tree. Each is
# linked into a folder of our own, so that the build machine's other headers
# (its C library's) stay out of the Windows build, and found through a small
# package configuration written here.
set(QUORNEL_HEADER_ONLY ${CMAKE_BINARY_DIR}/header_only)
file(MAKE_DIRECTORY ${QUORNEL_HEADER_ONLY}/include)
foreach(entry nlohmann:nlohmann/json.hpp toml++:toml++/toml.h CLI:CLI/CLI.hpp)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 folder)
  list(GET entry 1 header)
  find_path(QUORNEL_HOST_${folder}_INCLUDE ${header} PATHS /usr/include /usr/local/include
            NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
  if(NOT EXISTS ${QUORNEL_HEADER_ONLY}/include/${folder})
    file(CREATE_LINK ${QUORNEL_HOST_${folder}_INCLUDE}/${folder} ${QUORNEL_HEADER_ONLY}/include/${folder} SYMBOLIC)
  endif()
endforeach()
set(QUORNEL_TOMLPP_INCLUDE ${QUORNEL_HEADER_ONLY}/include CACHE PATH "toml++'s headers" FORCE)
foreach(package nlohmann_json:nlohmann_json::nlohmann_json:3.0 CLI11:CLI11::CLI11:2.0)
  string(REPLACE ":" ";" package "${package}")
  list(GET package 0 name)
  list(GET package 3 version)
  set(target "${name}::${name}")
  set(dir ${QUORNEL_HEADER_ONLY}/cmake/${name})
  file(WRITE ${dir}/${name}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${QUORNEL_HEADER_ONLY}/include)\n"
       "endif()\n")
  file(WRITE ${dir}/${name}ConfigVersion.cmake
       "set(PACKAGE_VERSION ${version})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(${name}_DIR ${dir} CACHE PATH "${name}'s package configuration" FORCE)
endforeach()
