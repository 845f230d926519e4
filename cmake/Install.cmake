# Install rules and the Debian package.
#
#   cmake --install build --prefix /some/prefix     bin/brawler, share/brawler (the data),
#                                                   the desktop entry and the icon
#   (cd build && cpack)                             build/brawler_<version>_amd64.deb
#
# The game finds its data next to the executable: ../share/brawler when installed, the
# "assets" link in the build folder when run from a build.
include(GNUInstallDirs)

set(BRAWLER_VERSION 0.1.0)

# A build runs from its own tree: build/assets points (relatively) at the sources' data.
file(RELATIVE_PATH _brawler_assets_link ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/assets)
if(NOT EXISTS ${CMAKE_BINARY_DIR}/assets)
  file(CREATE_LINK ${_brawler_assets_link} ${CMAKE_BINARY_DIR}/assets SYMBOLIC)
endif()

install(TARGETS brawler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET brawler-roomd)
  install(TARGETS brawler-roomd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brawler)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/brawler.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/brawler.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brawler)
set(CPACK_PACKAGE_VERSION ${BRAWLER_VERSION})
set(CPACK_PACKAGE_CONTACT "Brawler developers <brawler@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A 3D arena brawler")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brawler_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, from what the binaries link
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(CPack)
