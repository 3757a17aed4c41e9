# Where the Linux install puts things, under GNUInstallDirs, and the same
# folders as seen from the installed quornel's own folder: quornel and the
# plug-in find their module, data and help relative to where they lie, so
# an installed tree still works once moved to another prefix.
include(GNUInstallDirs)
set(QUORNEL_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/quornel CACHE STRING
    "Where Quornel.so and the MIME database it reads are installed")
set(QUORNEL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quornel CACHE STRING
    "Where the help topics (Quornel.chm) and the demo's sample are installed")
foreach(dir QUORNEL_INSTALL_MODULE_DIR QUORNEL_INSTALL_DATA_DIR CMAKE_INSTALL_BINDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(WARNING "${dir} is absolute (${${dir}}): the installed tree cannot be moved")
  endif()
endforeach()
# Relative to an arbitrary prefix, as both folders are (else absolute: fixed).
file(RELATIVE_PATH QUORNEL_MODULE_DIR_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${QUORNEL_INSTALL_MODULE_DIR})
file(RELATIVE_PATH QUORNEL_DATA_DIR_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${QUORNEL_INSTALL_DATA_DIR})
