# What `cmake --install` puts where (GNU layout, /usr/local by default), and the Debian package
# that `cpack -G DEB` makes of the same files under /usr.
include(GNUInstallDirs)

install(TARGETS korvep korvep-text2bin korvep-fon korvep-pack korvep-dump
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window device, which korvep loads from ../lib/korvep beside its bin folder.
install(TARGETS korvep-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvep)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The picture README shows, where README's link finds it.
install(FILES examples/europe-demo.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The licences of every part, and the Debian copyright file listing them (licenses/copyright).
install(DIRECTORY licenses/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Every example folder that exists, each as a whole.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvep/examples)

# The list of what this install put where, kept in the prefix itself, so that uninstalling
# removes exactly that whatever has run in the build folder since (cpack, or an install to
# another prefix, rewrites its install_manifest.txt). Last come korvep's own folders, deepest
# first, which `rm -d` removes only when nothing else is in them. The package leaves the list
# out (dpkg keeps its own), as it packs only the default component.
set(KORVEP_INSTALL_LIST ${CMAKE_INSTALL_DATADIR}/korvep/installed-files.txt)
configure_file(cmake/InstalledList.cmake.in InstalledList.cmake @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/InstalledList.cmake COMPONENT installed-list)

set(CPACK_PACKAGE_NAME korvep)
set(CPACK_PACKAGE_VENDOR korvep)
# The package's Maintainer: whoever makes it, as Debian's tools take it (DEBFULLNAME and
# DEBEMAIL), else the git identity of the source tree; -DKORVEP_MAINTAINER="Name <address>"
# sets it outright.
set(maintainer "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(name AND email)
      set(maintainer "${name} <${email}>")
    endif()
  endif()
endif()
if(NOT maintainer)
  set(maintainer "the korvep developers <korvep@localhost>")
endif()
set(KORVEP_MAINTAINER "${maintainer}" CACHE STRING "The Debian package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${KORVEP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVEP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive map plotter of numbered areas")
set(CPACK_PACKAGE_DESCRIPTION
    "korvep draws a map of numbered areas onto a graphics screen, over an optional\n\
labelled degree grid, and highlights the areas whose codes the operator types.\n\
The tools korvep-text2bin, korvep-fon, korvep-pack and korvep-dump make and\n\
check its map data files and its fonts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The runtime libraries the programs link, as dpkg-shlibdeps finds their packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Adobe Courier bitmaps that korvep-fon turns into the grid labels' courb.fon.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-100dpi)
# The package holds the default component only: every file above but the install's own list.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};korvep;Unspecified;/")
include(CPack)
