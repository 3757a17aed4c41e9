# The test programs on Windows: cross-compiled with mingw-w64 and run under
# the toolchain's CMAKE_CROSSCOMPILING_EMULATOR (Wine) here, or as they are on
# Windows. tools/windows_tests.sh builds and runs them in a scratch Wine prefix.

# No Debian package holds GoogleTest built for Windows: it is built here from
# the sources the package googletest installs.
set(QUORNEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built with the cross compiler for the Windows tests")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUORNEL_GOOGLETEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)

set(QUORNEL_TEST_COMMON_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/common/guard_page_windows.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/common/under_wine_windows.cpp)
# Our main: gtest_main's, with standard output in binary mode (see the file).
set(QUORNEL_TEST_MAIN "")
list(APPEND QUORNEL_TEST_COMMON_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/common/windows_main.cpp)
# The system is a Japanese Windows (ANSI code page 932): under Wine, the
# locale of the Unix side sets it (tools/windows_tests.sh makes ja_JP.UTF-8
# available through LOCPATH). WINEDEBUG=-all keeps Wine's own messages out of
# the test output.
set(QUORNEL_TEST_ENVIRONMENT "LC_ALL=ja_JP.UTF-8;WINEDEBUG=-all")
# Each program is asked for its tests when CTest runs, not at build time, so
# a build starts no Wine.
set(QUORNEL_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST)
# No test here takes more than a few seconds; a hung one (a dialog nobody
# closes) should not hold the run for long.
set(QUORNEL_TEST_TIMEOUT 60)

# Test files that do not build for Windows, by directory, each for its
# reason. What builds but cannot hold on Windows skips at run time instead,
# saying why.
set(QUORNEL_LINUX_ONLY_TESTS_platform
    atomic_file_permissions_test.cpp  # POSIX permission bits
    character_names_test.cpp     # the web build's name table, with ICU's names as the reference
    chinese_codecs_test.cpp      # the web build's GB18030 and HZ, with ICU's converters as the reference
    code_page_stream_test.cpp    # the POSIX backend's stream converters, which the host uses
    help_viewer_test.cpp         # the help viewer stand-in (topic files, the terminal's display)
    lcmap_icu_test.cpp           # ICU's collator as the reference order
    mlang_seam_test.cpp          # the POSIX backend's built-in modules: presence seam, counters
    module_files_test.cpp        # the POSIX backend's loader behind LoadLibraryW (libm.so.6)
    normaliz_seam_test.cpp       # the same
    registry_test.cpp            # the MIME database file and its reader
    settings_test.cpp            # the settings the POSIX backend derives from the locale
    unicode_forms_test.cpp       # the POSIX backend's normalization internals
    unicode_properties_test.cpp  # the engine's properties, which the Windows build (no engine) lacks
    utf8_icu_test.cpp            # ICU's UTF-8 converters as the reference
    utf8_rules_icu_test.cpp      # ICU's UTF-8 reading as the reference
    version_test.cpp             # the emulated version (QUORNEL_WINDOWS_VERSION)
)
set(QUORNEL_LINUX_ONLY_TESTS_textunits
    charset_names_test.cpp       # the MIME database file, reloaded through a seam
    conversion_service_seam_test.cpp  # the built-in mlang.dll's presence seam and counters
    normalization_conformance_test.cpp  # ICU's character ages choose the cases; presence seam
    normalization_test.cpp       # the built-in normaliz.dll's presence seam and counters
)
set(QUORNEL_LINUX_ONLY_TESTS_plugin
    terminal_presenter_test.cpp  # the dialog on a terminal (ncursesw); on Windows it is a window
)

function(quornel_remove_linux_only_tests sources_var dir)
  set(sources ${${sources_var}})
  foreach(file ${QUORNEL_LINUX_ONLY_TESTS_${dir}})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${file})
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

# The generated locale and width-form tables the POSIX backend maps with are
# data alone: on Windows lcmap_test holds the system's own calls to them.
function(quornel_windows_platform_tables name)
  file(GLOB tables ${CMAKE_SOURCE_DIR}/tables/locales/*.cpp ${CMAKE_SOURCE_DIR}/tables/width_forms/*.cpp)
  target_sources(${name} PRIVATE ${tables})
endfunction()

function(quornel_windows_test_program name)
  # The programs need no DLL beside the system's own (as Quornel.dll), and lie
  # beside Quornel.dll, which plugin_tests loads.
  target_link_options(${name} PRIVATE ${QUORNEL_WINDOWS_STATIC_RUNTIME_LINK_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()
