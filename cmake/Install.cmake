# What `cmake --install` puts where (GNU layout, /usr/local by default), and the Debian package
# that `cpack -G DEB` makes of the same files under /usr.
include(GNUInstallDirs)

install(TARGETS korvep korvep-text2bin korvep-fon korvep-pack korvep-dump
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window device, which korvep loads from ../lib/korvep beside its bin folder.
install(TARGETS korvep-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvep)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(CPACK_PACKAGE_CONTACT "korvep developers <korvep@localhost>")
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
